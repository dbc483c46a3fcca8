// Where a menu's items lie in its window, in pixels.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/popup_menu.h"

namespace vxm {

constexpr int kMenuItemHeight = 22;
constexpr int kMenuSeparatorHeight = 7;
constexpr int kMenuCheckColumn = 22;  // the check mark's column at the left
constexpr int kMenuArrowColumn = 18;  // the submenu arrow's column at the right
constexpr int kMenuMinWidth = 120;
constexpr int kMenuBorder = 2;

struct PopupMenuLayout {
  std::vector<int> tops;
  std::vector<int> heights;
  int width = 0;
  int height = 0;
  // The item at a point of the menu's window; -1 for none or a separator.
  int ItemAt(const std::vector<PopupMenuItem>& items, int x, int y) const;
};

// Rows of kMenuItemHeight (separators kMenuSeparatorHeight) inside the
// border; the width from the widest shown caption.
PopupMenuLayout LayOutMenu(const std::vector<PopupMenuItem>& items,
                           const std::function<int(const std::string&)>& captionWidth);

}  // namespace vxm
