// DeviceTextDc: a small device context for device text over a pixel target
// of the caller's — the target rows, a clip rectangle, the selected font,
// the text colour and an origin — that draws anti-aliased text, filled
// rectangles and lines, and measures text with the selected font.
#pragma once

#include <cstdint>

#include "platform/fonts/device_font.h"

namespace vxm {

// Pixel layouts a device context can draw into (little-endian words).
enum class DeviceTextFormat : uint8_t {
  k555,              // 16-bit, red 14-10, green 9-5, blue 4-0
  k565,              // 16-bit, red 15-11, green 10-5, blue 4-0
  k24,               // bytes blue, green, red
  k32,               // 0xXXRRGGBB, the top byte written 0xFF
  k32Premultiplied,  // 0xAARRGGBB premultiplied
  k1Bit,             // one bit a pixel, the leftmost in the top bit; glyphs drawn without smoothing
};

struct DeviceTextTarget {
  uint8_t* bits = nullptr;
  int32_t rowBytes = 0;
  int32_t width = 0, height = 0;
  bool bottomUp = false;  // row 0 is the last in memory
  DeviceTextFormat format = DeviceTextFormat::k32;
};

// Pixel rectangle, exclusive right and bottom.
struct DeviceTextRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Takes the text that device contexts of this thread would draw (a printer
// draws it as text of its own): while one is installed, TextOut measures its
// characters and hands them over instead of drawing glyphs.
class DeviceTextSink {
 public:
  virtual ~DeviceTextSink() = default;
  // The characters from the pen position x on the baseline y (target
  // pixels), with the context's clip.
  virtual void Text(const uint16_t* codes, int count, int64_t x, int64_t y, const DeviceFont& font, uint32_t rgb,
                    const DeviceTextRect& clip) = 0;
};
// Installs the sink for this thread (null: glyphs are drawn again); the
// previous one.
DeviceTextSink* SetDeviceTextSink(DeviceTextSink* sink);
DeviceTextSink* CurrentDeviceTextSink();

class DeviceTextDc {
 public:
  // Clipped to the target and to `clip` when given.
  DeviceTextDc(const DeviceTextTarget& target, const DeviceTextRect* clip);
  DeviceTextDc(const DeviceTextDc&) = delete;
  DeviceTextDc& operator=(const DeviceTextDc&) = delete;

  // The target has rows to draw into.
  bool valid() const { return valid_; }
  // Replaces the clip (intersected with the target); null = the whole target.
  void SetClip(const DeviceTextRect* clip);
  const DeviceTextRect& clip() const { return clip_; }
  // The font text is drawn and measured with (not owned); returns the previous one.
  DeviceFont* SelectFont(DeviceFont* font);
  DeviceFont* font() const { return font_; }
  // 0xRRGGBB; returns the previous colour.
  uint32_t SetTextColor(uint32_t rgb);
  // Extra advance after every character drawn or measured without given
  // advances, in pixels; returns the previous value.
  int32_t SetCharacterExtra(int32_t extra);
  int32_t characterExtra() const { return extra_; }
  // Added to every coordinate given to the drawing calls.
  void SetOrigin(int32_t x, int32_t y) { originX_ = x, originY_ = y; }

  // Draws the characters with the pen starting at (x, baseline y); with
  // advances the pen moves by advances[i] after character i, else by the
  // font's own advances. Returns the pen's total movement; 0 without a font.
  int32_t TextOut(int32_t x, int32_t y, const uint16_t* codes, int count, const int32_t* advances);
  // Fills (x1, y1)-(x2, y2), exclusive ends, with an opaque colour.
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb);
  // A one-pixel line from (x1, y1) to (x2, y2), both ends included.
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb);
  // The selected font's metrics; false without a font.
  bool GetTextMetrics(DeviceFontMetrics* out) const;
  // The width of the characters with the selected font (height to *height).
  int32_t MeasureText(const uint16_t* codes, int count, int32_t* height) const;

 private:
  uint8_t* PixelAt(int32_t x, int32_t y) const;
  // Blends the colour into one pixel with coverage 0..255.
  void Blend(int32_t x, int32_t y, uint32_t rgb, uint32_t coverage);
  void DrawGlyph(const DeviceGlyphImage& image, int64_t penX, int64_t baseline);

  DeviceTextTarget target_;
  DeviceTextRect clip_;
  DeviceFont* font_ = nullptr;
  uint32_t colour_ = 0;
  int32_t extra_ = 0;
  int32_t originX_ = 0, originY_ = 0;
  bool valid_ = false;
};

}  // namespace vxm
