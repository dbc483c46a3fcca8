// Pictures of the player's own menus and dialogs: rectangles, text in the
// menus' face and small marks over 0xFFRRGGBB pixels, in the menus' colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fonts/device_font.h"

namespace vxm {

struct CanvasPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xFFRRGGBB, rows from the top
};

// The menus' and dialogs' colours (0xRRGGBB).
constexpr uint32_t kMenuBackground = 0xF2F2F2;
constexpr uint32_t kMenuBorderLine = 0x7A7A7A;
constexpr uint32_t kMenuHighlight = 0x3574C4;
constexpr uint32_t kMenuText = 0x101010;
constexpr uint32_t kMenuHighlightText = 0xFFFFFF;
constexpr uint32_t kMenuGrayedText = 0x9A9A9A;
constexpr uint32_t kMenuSeparatorLine = 0xC4C4C4;
constexpr int kMenuFontPixels = 13;

// UTF-16 units of a UTF-8 text (characters beyond the first plane and
// broken sequences show as the replacement character).
std::vector<uint16_t> CanvasUnits(const std::string& utf8);
// The width of a text in the face (a fixed width a character without one).
int CanvasTextWidth(DeviceFont* font, const std::string& text);

class MenuCanvas {
 public:
  // Makes the picture width x height, filled with a colour.
  MenuCanvas(CanvasPicture* picture, int width, int height, uint32_t rgb);
  explicit MenuCanvas(CanvasPicture* picture) : p_(picture) {}

  void Fill(int x, int y, int w, int h, uint32_t rgb);
  // A one-pixel outline.
  void Frame(int x, int y, int w, int h, uint32_t rgb);
  void Blend(int x, int y, uint32_t rgb, uint32_t coverage);
  // Text with its baseline at `baseline` (nothing without a face).
  void Text(DeviceFont* font, int x, int baseline, const std::string& text, uint32_t rgb);
  // A check mark in a box of an item's height.
  void Check(int x, int y, uint32_t rgb);
  // A small triangle pointing right.
  void Arrow(int x, int y, uint32_t rgb);

 private:
  uint32_t& Pixel(int x, int y) { return p_->pixels[size_t(y) * size_t(p_->width) + size_t(x)]; }
  CanvasPicture* p_;
};

}  // namespace vxm
