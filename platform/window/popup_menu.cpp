/*
 * Searches, edits and prints a menu held as a tree of items. Lookup, removal and printing recurse
 * through the submenus, while insertion works on the top level alone. Enable and Check go through
 * Find and do nothing for an id that is not there.
 */
#include "platform/window/popup_menu.h"

namespace vxm {
namespace {

// One template serves the const and the plain Find. An item is tested before its submenu, so the
// first match in shown order wins; id 0 never matches, as separators and submenus share it. The
// pointer leads into the vector, and inserting or removing items can invalidate it.
template <typename Items>
auto FindIn(Items& items, uint32_t id) -> decltype(&items[0]) {
  for (auto& item : items) {
    if (item.id == id && id != 0) return &item;
    if (auto* inner = FindIn(item.submenu, id)) return inner;
  }
  return nullptr;
}

void Describe(const std::vector<PopupMenuItem>& items, const std::string& indent, std::string* out) {
  for (const PopupMenuItem& item : items) {
    *out += indent;
    if (item.separator) {
      *out += "-\n";
      continue;
    }
    *out += item.IsSubmenu() ? PlainCaption(item.caption) + " >" : std::to_string(item.id) + " " + PlainCaption(item.caption);
    if (item.grayed) *out += " (grayed)";
    if (item.checked) *out += " (checked)";
    *out += "\n";
    Describe(item.submenu, indent + "  ", out);
  }
}

void RemoveFrom(std::vector<PopupMenuItem>* items, uint32_t first, uint32_t last) {
  for (size_t i = 0; i < items->size();) {
    PopupMenuItem& item = (*items)[i];
    // Both ends of the range are included, and id 0 is kept even when first is 0. A removed item
    // takes its submenu along.
    if (item.id >= first && item.id <= last && item.id != 0) {
      items->erase(items->begin() + long(i));
      // The next item has moved into place i, so i must not advance: removing 10 to 11 from 10,
      // 11, 20 erases twice at 0, then keeps 20.
      continue;
    }
    RemoveFrom(&item.submenu, first, last);
    ++i;
  }
}

}  // namespace

PopupMenuItem* PopupMenu::Find(uint32_t id) { return FindIn(items, id); }
const PopupMenuItem* PopupMenu::Find(uint32_t id) const { return FindIn(items, id); }

void PopupMenu::Enable(uint32_t id, bool enabled) {
  if (PopupMenuItem* item = Find(id)) item->grayed = !enabled;
}

void PopupMenu::Check(uint32_t id, bool checked) {
  if (PopupMenuItem* item = Find(id)) item->checked = checked;
}

void PopupMenu::InsertSeparator(size_t position) {
  PopupMenuItem separator;
  separator.separator = true;
  Insert(position, separator);
}

void PopupMenu::Insert(size_t position, PopupMenuItem item) {
  // A position past the end appends.
  if (position > items.size()) position = items.size();
  items.insert(items.begin() + long(position), std::move(item));
}

void PopupMenu::RemoveIds(uint32_t first, uint32_t last) { RemoveFrom(&items, first, last); }

std::string PlainCaption(const std::string& caption) {
  std::string plain;
  for (size_t i = 0; i < caption.size(); ++i) {
    // "Save && E&xit" becomes "Save & Exit"; a lone '&' at the end is dropped.
    if (caption[i] != '&') {
      plain.push_back(caption[i]);
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      plain.push_back('&');
      ++i;
    }
  }
  return plain;
}

std::string DescribeMenu(const PopupMenu& menu) {
  std::string out;
  Describe(menu.items, "", &out);
  return out;
}

}  // namespace vxm
