/*
 * Keeps the state of a shown menu and turns keys, characters and pointer moves into a choice. Key,
 * Character and Click end in Activate, which alone sets a nonzero chosen id; dismissing sets done
 * with id 0. Once done, further input is ignored. Level 1 is the submenu of the highlighted item,
 * so highlight_ and submenuOpen_ must change together. The menu is held by reference and must
 * outlive this object.
 */
#include "platform/window/popup_menu_navigation.h"

namespace vxm {
namespace {

uint32_t FoldAscii(uint32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The character after the caption's single '&', 0 when it has none.
uint32_t Mnemonic(const std::string& caption) {
  // "Save && E&xit" gives 'x': a doubled '&' is skipped as a pair, or its second half would mark
  // the space.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return FoldAscii(static_cast<unsigned char>(caption[i + 1]));
  }
  return 0;
}

}  // namespace

const std::vector<PopupMenuItem>& PopupMenuNavigation::Level(int level) const {
  // Static because a reference to it is returned; a closed submenu thus reads as an empty list.
  static const std::vector<PopupMenuItem> kNone;
  if (level == 0) return menu_.items;
  if (level == 1 && submenuOpen_ && highlight_ >= 0 && size_t(highlight_) < menu_.items.size())
    return menu_.items[size_t(highlight_)].submenu;
  return kNone;
}

// The next item that is no separator from `from` in the step's direction,
// wrapping around; `from` itself when there is no other.
int PopupMenuNavigation::Step(int level, int from, int step) const {
  const std::vector<PopupMenuItem>& items = Level(level);
  const int n = int(items.size());
  if (n == 0) return -1;
  int i = from;
  for (int tries = 0; tries < n; ++tries) {
    // With nothing highlighted, a step down starts at the first item and a step up at the last.
    // Adding n keeps the remainder from going negative: from 0 up in a menu of 4 gives (0 - 1 + 4)
    // % 4 = 3.
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (!items[size_t(i)].separator) return i;
  }
  return from;
}

void PopupMenuNavigation::OpenSubmenu() {
  if (highlight_ < 0 || !menu_.items[size_t(highlight_)].IsSubmenu()) return;
  submenuOpen_ = true;
  // Opening by key or click highlights the first item that is no separator.
  subHighlight_ = Step(1, -1, 1);
}

void PopupMenuNavigation::Activate(int level, int index) {
  const std::vector<PopupMenuItem>& items = Level(level);
  if (index < 0 || size_t(index) >= items.size()) return;
  const PopupMenuItem& item = items[size_t(index)];
  if (item.separator || item.grayed) return;
  if (level == 0) {
    // Must come before OpenSubmenu, which opens the submenu of whatever is highlighted.
    highlight_ = index;
    if (item.IsSubmenu()) {
      OpenSubmenu();
      return;
    }
  }
  if (item.IsSubmenu() || item.id == 0) return;
  chosen_ = item.id;
  done_ = true;
}

void PopupMenuNavigation::Key(int key) {
  if (done_) return;
  const int level = submenuOpen_ ? 1 : 0;
  // A reference, so the steps below move the highlight of the level in use.
  int& current = submenuOpen_ ? subHighlight_ : highlight_;
  switch (key) {
    case kMenuKeyDown:
    case kMenuKeyTab:
      current = Step(level, current, 1);
      return;
    case kMenuKeyUp:
    case kMenuKeyBackTab:
      current = Step(level, current, -1);
      return;
    case kMenuKeyRight:
      if (!submenuOpen_) OpenSubmenu();
      return;
    case kMenuKeyLeft:
      if (submenuOpen_) {
        submenuOpen_ = false;
        subHighlight_ = -1;
      }
      return;
    case kMenuKeyEscape:
      // Escape closes one level at a time: the submenu first, then the menu.
      if (submenuOpen_) {
        submenuOpen_ = false;
        subHighlight_ = -1;
        return;
      }
      done_ = true;
      chosen_ = 0;
      return;
    case kMenuKeyEnter:
      Activate(level, current);
      return;
    default:
      return;
  }
}

void PopupMenuNavigation::Character(uint32_t code) {
  if (done_) return;
  const uint32_t wanted = FoldAscii(code);
  // The open submenu is searched before the menu itself. The first match ends the search even when
  // it is grayed and Activate refuses it.
  for (int level = submenuOpen_ ? 1 : 0; level >= 0; --level) {
    const std::vector<PopupMenuItem>& items = Level(level);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].separator || Mnemonic(items[i].caption) != wanted) continue;
      if (level == 0 && submenuOpen_) {
        // The match lies in the main menu, so the submenu of another item must not stay open
        // beside it.
        submenuOpen_ = false;
        subHighlight_ = -1;
      }
      if (level == 1) subHighlight_ = int(i);
      Activate(level, int(i));
      return;
    }
  }
}

void PopupMenuNavigation::Hover(int level, int index) {
  if (done_) return;
  if (level == 0) {
    // Staying on the same item must not reset the submenu and its highlight.
    if (index == highlight_) return;
    const std::vector<PopupMenuItem>& items = Level(0);
    highlight_ = index >= 0 && size_t(index) < items.size() && !items[size_t(index)].separator ? index : -1;
    submenuOpen_ = false;
    subHighlight_ = -1;
    if (highlight_ >= 0 && items[size_t(highlight_)].IsSubmenu()) {
      // Hovering opens the submenu without highlighting anything in it, unlike OpenSubmenu.
      submenuOpen_ = true;
    }
  } else if (level == 1 && submenuOpen_) {
    const std::vector<PopupMenuItem>& items = Level(1);
    subHighlight_ = index >= 0 && size_t(index) < items.size() && !items[size_t(index)].separator ? index : -1;
  }
}

void PopupMenuNavigation::Click(int level, int index) {
  if (done_) return;
  if (level < 0) {
    done_ = true;
    chosen_ = 0;
    return;
  }
  // Hover first moves the highlight to the clicked item. A click on a separator or a grayed item
  // chooses nothing and leaves the menu up.
  Hover(level, index);
  Activate(level, index);
}

}  // namespace vxm
