// The pixels of one shown level of a popup menu: a border, the items in an
// installed sans-serif face, the highlighted row, check marks, grayed text,
// separator lines and submenu arrows. The popup windows show exactly this.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fonts/device_font.h"
#include "platform/window/menu_canvas.h"
#include "platform/window/popup_menu.h"
#include "platform/window/popup_menu_layout.h"

namespace vxm {

using PopupMenuPicture = CanvasPicture;

// The menus' face; null when no installed font serves it (captions are
// then left out and measured at a fixed width).
std::unique_ptr<DeviceFont> CreatePopupMenuFont();
PopupMenuLayout LayOutPopupMenu(const std::vector<PopupMenuItem>& items, DeviceFont* font);
// The level with the item at `highlight` lit (-1: none).
PopupMenuPicture PaintPopupMenu(const std::vector<PopupMenuItem>& items, const PopupMenuLayout& layout,
                                DeviceFont* font, int highlight);

}  // namespace vxm
