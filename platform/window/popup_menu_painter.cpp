#include "platform/window/popup_menu_painter.h"

#include <string>

namespace vxm {
namespace {

constexpr uint32_t kBackground = 0xF2F2F2;
constexpr uint32_t kBorder = 0x7A7A7A;
constexpr uint32_t kHighlight = 0x3574C4;
constexpr uint32_t kText = 0x101010;
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kGrayedText = 0x9A9A9A;
constexpr uint32_t kSeparatorLine = 0xC4C4C4;
constexpr int kFontPixels = 13;

// UTF-16 units of a UTF-8 caption (characters beyond the first plane and
// broken sequences show as the replacement character).
std::vector<uint16_t> Units(const std::string& utf8) {
  std::vector<uint16_t> units;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    uint32_t code = n == 1 ? (c < 0x80 ? c : 0xFFFD) : n == 4 ? 0xFFFD : (c & (n == 2 ? 0x1F : 0x0F));
    for (int k = 1; k < n && n < 4; ++k) {
      const size_t at = i + size_t(k);
      const unsigned char next = at < utf8.size() ? static_cast<unsigned char>(utf8[at]) : 0;
      code = (next & 0xC0) == 0x80 ? (code << 6 | (next & 0x3F)) : 0xFFFD;
      if (code == 0xFFFD) break;
    }
    units.push_back(uint16_t(code));
    i += size_t(n);
  }
  return units;
}

int CaptionWidth(DeviceFont* font, const std::string& text) {
  if (font == nullptr) return int(text.size()) * 7;
  const std::vector<uint16_t> units = Units(text);
  return font->MeasureText(units.data(), int(units.size()), nullptr);
}

class MenuCanvas {
 public:
  explicit MenuCanvas(PopupMenuPicture* picture) : p_(picture) {}

  void Fill(int x, int y, int w, int h, uint32_t rgb) {
    for (int row = y < 0 ? 0 : y; row < y + h && row < p_->height; ++row) {
      for (int col = x < 0 ? 0 : x; col < x + w && col < p_->width; ++col) Pixel(col, row) = 0xFF000000u | rgb;
    }
  }
  void Blend(int x, int y, uint32_t rgb, uint32_t coverage) {
    if (x < 0 || y < 0 || x >= p_->width || y >= p_->height || coverage == 0) return;
    uint32_t& p = Pixel(x, y);
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t a = (p >> shift) & 0xFF, b = (rgb >> shift) & 0xFF;
      out |= ((a * (255 - coverage) + b * coverage) / 255) << shift;
    }
    p = out;
  }
  void Text(DeviceFont* font, int x, int baseline, const std::string& caption, uint32_t rgb) {
    if (font == nullptr) return;
    int pen = x;
    for (uint16_t code : Units(caption)) {
      DeviceGlyphImage glyph;
      if (!font->RenderGlyph(code, &glyph)) continue;
      for (int row = 0; row < glyph.height; ++row) {
        for (int col = 0; col < glyph.width; ++col) {
          Blend(pen + glyph.left + col, baseline - glyph.top + row, rgb, glyph.coverage[row * glyph.pitch + col]);
        }
      }
      pen += glyph.advance;
    }
  }
  // A check mark in a box of the item's height at the left.
  void Check(int x, int y, uint32_t rgb) {
    static constexpr int kPoints[][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}, {7, 1}};
    for (const auto& p : kPoints) {
      Blend(x + p[0], y + p[1], rgb, 255);
      Blend(x + p[0], y + p[1] + 1, rgb, 255);
    }
  }
  // A small triangle pointing right.
  void Arrow(int x, int y, uint32_t rgb) {
    for (int i = 0; i < 4; ++i) {
      for (int j = -i; j <= i; ++j) Blend(x + 3 - i, y + j, rgb, 255);
    }
  }

 private:
  uint32_t& Pixel(int x, int y) { return p_->pixels[size_t(y) * size_t(p_->width) + size_t(x)]; }
  PopupMenuPicture* p_;
};

}  // namespace

std::unique_ptr<DeviceFont> CreatePopupMenuFont() {
  DeviceFontDesc desc;
  desc.Init(kFontPixels, "_sans", 0, false);
  return std::unique_ptr<DeviceFont>(DeviceFont::Create(desc));
}

PopupMenuLayout LayOutPopupMenu(const std::vector<PopupMenuItem>& items, DeviceFont* font) {
  return LayOutMenu(items, [font](const std::string& t) { return CaptionWidth(font, t); });
}

PopupMenuPicture PaintPopupMenu(const std::vector<PopupMenuItem>& items, const PopupMenuLayout& layout,
                                DeviceFont* font, int highlight) {
  PopupMenuPicture picture;
  if (layout.width <= 0 || layout.height <= 0) return picture;
  picture.width = layout.width;
  picture.height = layout.height;
  picture.pixels.assign(size_t(layout.width) * size_t(layout.height), 0xFF000000u | kBorder);
  MenuCanvas canvas(&picture);
  canvas.Fill(1, 1, layout.width - 2, layout.height - 2, kBackground);
  const int ascent = font != nullptr ? font->metrics().ascent : 10;
  const int textHeight = font != nullptr ? font->metrics().height : 13;
  for (size_t i = 0; i < items.size() && i < layout.tops.size(); ++i) {
    const PopupMenuItem& item = items[i];
    const int top = layout.tops[i], h = layout.heights[i];
    if (item.separator) {
      canvas.Fill(kMenuBorder + 4, top + h / 2, layout.width - 2 * kMenuBorder - 8, 1, kSeparatorLine);
      continue;
    }
    const bool lit = int(i) == highlight;
    if (lit) canvas.Fill(kMenuBorder, top, layout.width - 2 * kMenuBorder, h, kHighlight);
    const uint32_t color = item.grayed ? kGrayedText : lit ? kHighlightText : kText;
    if (item.checked) canvas.Check(kMenuBorder + 7, top + h / 2 - 4, color);
    canvas.Text(font, kMenuBorder + kMenuCheckColumn, top + (h - textHeight) / 2 + ascent, PlainCaption(item.caption),
                color);
    if (item.IsSubmenu()) canvas.Arrow(layout.width - kMenuBorder - 12, top + h / 2, color);
  }
  return picture;
}

}  // namespace vxm
