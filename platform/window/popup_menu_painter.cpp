/*
 * Measures and paints one level of a popup menu. The measuring step hands the shared menu layout a
 * text-width function bound to the font; the painting step then draws each item into the row
 * computed for it. Both steps need the same font, or captions stop matching the widths reserved
 * for them.
 */
#include "platform/window/popup_menu_painter.h"

#include <string>

#include "platform/window/menu_canvas.h"

namespace vxm {

std::unique_ptr<DeviceFont> CreatePopupMenuFont() {
  DeviceFontDesc desc;
  desc.Init(kMenuFontPixels, "_sans", 0, false);
  return std::unique_ptr<DeviceFont>(DeviceFont::Create(desc));
}

PopupMenuLayout LayOutPopupMenu(const std::vector<PopupMenuItem>& items, DeviceFont* font) {
  return LayOutMenu(items, [font](const std::string& t) { return CanvasTextWidth(font, t); });
}

PopupMenuPicture PaintPopupMenu(const std::vector<PopupMenuItem>& items, const PopupMenuLayout& layout,
                                DeviceFont* font, int highlight) {
  PopupMenuPicture picture;
  if (layout.width <= 0 || layout.height <= 0) return picture;
  MenuCanvas canvas(&picture, layout.width, layout.height, kMenuBorderLine);
  // Leaves the outermost pixel on each side in the colour the canvas was created with, which makes
  // the border.
  canvas.Fill(1, 1, layout.width - 2, layout.height - 2, kMenuBackground);
  const int ascent = font != nullptr ? font->metrics().ascent : 10;
  const int textHeight = font != nullptr ? font->metrics().height : 13;
  for (size_t i = 0; i < items.size() && i < layout.tops.size(); ++i) {
    const PopupMenuItem& item = items[i];
    const int top = layout.tops[i], h = layout.heights[i];
    if (item.separator) {
      canvas.Fill(kMenuBorder + 4, top + h / 2, layout.width - 2 * kMenuBorder - 8, 1, kMenuSeparatorLine);
      continue;
    }
    const bool lit = int(i) == highlight;
    if (lit) canvas.Fill(kMenuBorder, top, layout.width - 2 * kMenuBorder, h, kMenuHighlight);
    const uint32_t color = item.grayed ? kMenuGrayedText : lit ? kMenuHighlightText : kMenuText;
    if (item.checked) canvas.Check(kMenuBorder + 7, top + h / 2 - 4, color);
    // The text is placed by its baseline: without a font, a 21-pixel row at top 1 gives 1 + (21 -
    // 13) / 2 + 10 = 15.
    canvas.Text(font, kMenuBorder + kMenuCheckColumn, top + (h - textHeight) / 2 + ascent, PlainCaption(item.caption),
                color);
    if (item.IsSubmenu()) canvas.Arrow(layout.width - kMenuBorder - 12, top + h / 2, color);
  }
  return picture;
}

}  // namespace vxm
