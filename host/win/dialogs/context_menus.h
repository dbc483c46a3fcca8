// The right-click menus as the host builds them from the player's state:
// the player menu (zoom, quality, playback, settings, print, about), the
// edit menu of a text field and the link menu, each with the movie's custom
// items on top; and the commands their items (and the frame menu's and the
// accelerators' same ids) run on the player.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "platform/window/popup_menu.h"

namespace vxm {

class Player;
struct ContextMenuItem;
struct MenuCommandStates;

// The menus before any state is applied.
PopupMenu PlayerMenu();
PopupMenu EditMenu();
PopupMenu LinkMenu();

// The movie's custom items at the top: ids 20059 + position, counting the
// separators they bring.
void InsertCustomMenuItems(PopupMenu* menu, const ContextMenuItem* first);
// Grays and checks the items of the command ids from the player's states.
void UpdateMenuStates(PopupMenu* menu, const MenuCommandStates& states);

// A right click at the point (window pixels): the text field there takes
// the focus, the player decides the items, and the menu to show is built.
// False when no menu is to be shown.
bool BuildRightClickPopup(Player& player, int32_t x, int32_t y, PopupMenu* out);

// The host's side of a command: what only the window can do.
class MenuCommandHost {
 public:
  virtual void ShowAbout() = 0;
  // The player's menu can ask for the settings panel.
 protected:
  ~MenuCommandHost() = default;
};

// Runs a command id of the player's menus; rightClick is the point of the
// last right click (window pixels). True when the command was used up;
// false when it goes on to the frame window (its own ids, and the custom,
// edit and link commands after they ran).
bool RunPlayerMenuCommand(Player& player, uint32_t id, SPoint rightClick, MenuCommandHost* host);
// Calls the handler of the custom item at menu position n (counted as the
// menu was built) with the clip the menu was opened on and the item, runs
// what it queued and lets the player's custom items go. False when no item
// stands at n.
bool SelectCustomMenuItem(Player& player, int n);

}  // namespace vxm
