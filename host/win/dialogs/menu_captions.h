// The captions of the host's own menus: a movie's custom context-menu item
// may not take one of them.
#pragma once

namespace vxm {

class Player;

// A menu as the host spells its items ('&' before a mnemonic), ended by null.
using MenuCaptions = const char16_t* const*;
// The edit menu (cut, copy, paste, delete, select all) and the player menu.
extern const MenuCaptions kEditMenuCaptions;
extern const MenuCaptions kPlayerMenuCaptions;

// Whether the caption (UTF-8) equals, ignoring case, the text of an item of
// the menu without its '&' marks; empty items are skipped.
bool MenuHasCaption(Player& player, const char* caption, MenuCaptions menu);
// Whether the caption is that of an item of the edit or the player menu.
bool IsHostMenuCaption(Player& player, const char* caption);

}  // namespace vxm
