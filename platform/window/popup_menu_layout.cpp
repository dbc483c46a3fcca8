/*
 * Stacks a menu's rows from the top border down and finds the row under a point from the same tops
 * and heights.
 */
#include "platform/window/popup_menu_layout.h"

namespace vxm {

PopupMenuLayout LayOutMenu(const std::vector<PopupMenuItem>& items,
                           const std::function<int(const std::string&)>& captionWidth) {
  PopupMenuLayout layout;
  int y = kMenuBorder;
  int widest = 0;
  for (const PopupMenuItem& item : items) {
    const int h = item.separator ? kMenuSeparatorHeight : kMenuItemHeight;
    // Item, separator, item get tops 2, 24 and 31, and a height of 55. A widest caption of 60
    // needs 104 pixels, raised to 120.
    layout.tops.push_back(y);
    layout.heights.push_back(h);
    y += h;
    if (!item.separator) {
      const int w = captionWidth(PlainCaption(item.caption));
      if (w > widest) widest = w;
    }
  }
  layout.height = y + kMenuBorder;
  layout.width = kMenuCheckColumn + widest + kMenuArrowColumn + 2 * kMenuBorder;
  if (layout.width < kMenuMinWidth) layout.width = kMenuMinWidth;
  return layout;
}

int PopupMenuLayout::ItemAt(const std::vector<PopupMenuItem>& items, int x, int y) const {
  if (x < 0 || x >= width) return -1;
  for (size_t i = 0; i < tops.size() && i < items.size(); ++i) {
    // A row's lower edge belongs to the next row, so no point hits two.
    if (y >= tops[i] && y < tops[i] + heights[i]) return items[i].separator ? -1 : int(i);
  }
  return -1;
}

}  // namespace vxm
