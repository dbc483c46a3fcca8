/*
 * Draws by software into a picture the caller owns, which must outlive the canvas. Text turns
 * UTF-8 into units with CanvasUnits, has the font render each one, and lays its coverage down
 * through Blend, as the check mark and arrow do. Fill and Blend both clip to the picture, so
 * shapes may hang over its edges.
 */
#include "platform/window/menu_canvas.h"

namespace vxm {

std::vector<uint16_t> CanvasUnits(const std::string& utf8) {
  std::vector<uint16_t> units;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length. A stray continuation byte counts as one broken
    // character, and a four-byte sequence becomes one replacement character, not a surrogate pair.
    const int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    uint32_t code = n == 1 ? (c < 0x80 ? c : 0xFFFD) : n == 4 ? 0xFFFD : (c & (n == 2 ? 0x1F : 0x0F));
    for (int k = 1; k < n && n < 4; ++k) {
      const size_t at = i + size_t(k);
      const unsigned char next = at < utf8.size() ? static_cast<unsigned char>(utf8[at]) : 0;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. The break keeps
      // later bytes from being shifted into the replacement character.
      code = (next & 0xC0) == 0x80 ? (code << 6 | (next & 0x3F)) : 0xFFFD;
      if (code == 0xFFFD) break;
    }
    units.push_back(uint16_t(code));
    i += size_t(n);
  }
  return units;
}

int CanvasTextWidth(DeviceFont* font, const std::string& text) {
  if (font == nullptr) return int(text.size()) * 7;
  const std::vector<uint16_t> units = CanvasUnits(text);
  return font->MeasureText(units.data(), int(units.size()), nullptr);
}

MenuCanvas::MenuCanvas(CanvasPicture* picture, int width, int height, uint32_t rgb) : p_(picture) {
  p_->width = width > 0 ? width : 0;
  p_->height = height > 0 ? height : 0;
  p_->pixels.assign(size_t(p_->width) * size_t(p_->height), 0xFF000000u | rgb);
}

void MenuCanvas::Fill(int x, int y, int w, int h, uint32_t rgb) {
  for (int row = y < 0 ? 0 : y; row < y + h && row < p_->height; ++row) {
    for (int col = x < 0 ? 0 : x; col < x + w && col < p_->width; ++col) Pixel(col, row) = 0xFF000000u | rgb;
  }
}

void MenuCanvas::Frame(int x, int y, int w, int h, uint32_t rgb) {
  Fill(x, y, w, 1, rgb);
  Fill(x, y + h - 1, w, 1, rgb);
  Fill(x, y, 1, h, rgb);
  Fill(x + w - 1, y, 1, h, rgb);
}

// Mixes each channel by coverage, which must lie in 0 to 255: 242 under 16 at coverage 128 gives
// (242 * 127 + 16 * 128) / 255 = 128. Full coverage gives exactly rgb.
void MenuCanvas::Blend(int x, int y, uint32_t rgb, uint32_t coverage) {
  if (x < 0 || y < 0 || x >= p_->width || y >= p_->height || coverage == 0) return;
  uint32_t& p = Pixel(x, y);
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t a = (p >> shift) & 0xFF, b = (rgb >> shift) & 0xFF;
    out |= ((a * (255 - coverage) + b * coverage) / 255) << shift;
  }
  p = out;
}

void MenuCanvas::Text(DeviceFont* font, int x, int baseline, const std::string& text, uint32_t rgb) {
  if (font == nullptr) return;
  int pen = x;
  for (uint16_t code : CanvasUnits(text)) {
    DeviceGlyphImage glyph;
    // A glyph that cannot be rendered is left out and takes no room.
    if (!font->RenderGlyph(code, &glyph)) continue;
    for (int row = 0; row < glyph.height; ++row) {
      for (int col = 0; col < glyph.width; ++col) {
        Blend(pen + glyph.left + col, baseline - glyph.top + row, rgb, glyph.coverage[row * glyph.pitch + col]);
      }
    }
    pen += glyph.advance;
  }
}

void MenuCanvas::Check(int x, int y, uint32_t rgb) {
  static constexpr int kPoints[][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}, {7, 1}};
  for (const auto& p : kPoints) {
    Blend(x + p[0], y + p[1], rgb, 255);
    // The second pixel below each point makes the stroke two pixels thick.
    Blend(x + p[0], y + p[1] + 1, rgb, 255);
  }
}

void MenuCanvas::Arrow(int x, int y, uint32_t rgb) {
  // Column i = 0 is the tip at x + 3; i = 3 is the seven-pixel edge at x, so y is the triangle's
  // middle row.
  for (int i = 0; i < 4; ++i) {
    for (int j = -i; j <= i; ++j) Blend(x + 3 - i, y + j, rgb, 255);
  }
}

}  // namespace vxm
