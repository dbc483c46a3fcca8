// A menu drawn by the player in popup windows of its own over the SDL
// window (SDL has no menus): items in an installed sans-serif face, a check
// mark, grayed text, a submenu beside its item; mouse and keyboard driven.
#pragma once

#include <cstdint>

#include "platform/window/popup_menu.h"

struct SDL_Window;

namespace vxm {

// Shows the menu with its top-left corner at the owner's client point and
// runs its own event loop until an item is chosen (its id) or the menu is
// dismissed (0).
uint32_t RunSdlPopupMenu(SDL_Window* owner, const PopupMenu& menu, int x, int y);

}  // namespace vxm
