// Moving through a shown menu with the keyboard and the mouse: the
// highlighted item of the menu and of its open submenu, and the choice.
// Separators are never highlighted; grayed items are, but cannot be chosen.
#pragma once

#include <cstdint>

#include "platform/window/popup_menu.h"

namespace vxm {

enum MenuKey : int {
  kMenuKeyDown, kMenuKeyUp, kMenuKeyTab, kMenuKeyBackTab, kMenuKeyRight, kMenuKeyLeft, kMenuKeyEnter,
  kMenuKeyEscape,
};

class PopupMenuNavigation {
 public:
  explicit PopupMenuNavigation(const PopupMenu& menu) : menu_(menu) {}

  void Key(int key);
  // A typed character: the item whose mnemonic it is, as if Enter were
  // pressed on it (the open submenu's items first).
  void Character(uint32_t code);
  // The pointer over an item (level 0 the menu, 1 its open submenu; index -1: none).
  void Hover(int level, int index);
  // A click on an item; a click outside every menu (level -1) dismisses.
  void Click(int level, int index);

  bool done() const { return done_; }
  // The id chosen, 0 when dismissed or not done.
  uint32_t chosen() const { return chosen_; }
  int highlight() const { return highlight_; }
  // The open submenu's highlighted item, -1 when no submenu is open.
  int subHighlight() const { return subHighlight_; }
  bool submenuOpen() const { return submenuOpen_; }
  const PopupMenu& menu() const { return menu_; }

 private:
  const std::vector<PopupMenuItem>& Level(int level) const;
  int Step(int level, int from, int step) const;
  void Activate(int level, int index);
  void OpenSubmenu();

  const PopupMenu& menu_;
  int highlight_ = -1;
  int subHighlight_ = -1;
  bool submenuOpen_ = false;
  bool done_ = false;
  uint32_t chosen_ = 0;
};

}  // namespace vxm
