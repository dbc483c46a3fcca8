// The player's own menus (the desktop offers none): items with their ids,
// captions ('&' before a mnemonic), separators, one level of submenus, and
// grayed and checked states.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxm {

struct PopupMenuItem {
  uint32_t id = 0;  // 0: a separator or a submenu
  std::string caption;
  bool separator = false;
  bool grayed = false;
  bool checked = false;
  std::vector<PopupMenuItem> submenu;

  bool IsSubmenu() const { return !submenu.empty(); }
};

struct PopupMenu {
  std::vector<PopupMenuItem> items;

  // The item of a command id, in submenus too; null when none.
  PopupMenuItem* Find(uint32_t id);
  const PopupMenuItem* Find(uint32_t id) const;
  void Enable(uint32_t id, bool enabled);
  void Check(uint32_t id, bool checked);
  void InsertSeparator(size_t position);
  void Insert(size_t position, PopupMenuItem item);
  // Removes the items of the ids (and a submenu's own items).
  void RemoveIds(uint32_t first, uint32_t last);
};

// A caption without its '&' marks ("&&" stays one '&').
std::string PlainCaption(const std::string& caption);
// One line a item, as the headless runs print a menu: "ID CAPTION" with
// " (grayed)" and " (checked)", "-" for a separator, "CAPTION >" for a
// submenu with its items indented below.
std::string DescribeMenu(const PopupMenu& menu);

}  // namespace vxm
