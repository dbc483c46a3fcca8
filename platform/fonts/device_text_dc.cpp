/*
 * Draws text, rectangles and lines into caller-owned pixel rows, all through Blend, which writes
 * one pixel after testing it against the clip. SetClip keeps the clip inside the target, and
 * empties it when the target is invalid, so that one test also keeps the writes within the rows.
 * TextOut asks the selected font for each glyph and passes its coverage to DrawGlyph, unless the
 * thread has a sink, which then receives the characters instead. Text and rectangle positions are
 * summed with the origin in 64 bits and narrowed only after clipping or clamping.
 */
#include "platform/fonts/device_text_dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vxm {
namespace {

int BytesPerPixel(DeviceTextFormat f) {
  switch (f) {
    case DeviceTextFormat::k555:
    case DeviceTextFormat::k565: return 2;
    case DeviceTextFormat::k24: return 3;
    // Eight pixels share a byte, so RowBytesNeeded and Blend treat this format apart.
    case DeviceTextFormat::k1Bit: return 0;
    default: return 4;
  }
}

// 64-bit, so that a wide row cannot overflow; a 1-bit row rounds up to whole bytes, 9 pixels
// taking 2.
int64_t RowBytesNeeded(DeviceTextFormat f, int32_t width) {
  return f == DeviceTextFormat::k1Bit ? (int64_t{width} + 7) / 8 : int64_t{width} * BytesPerPixel(f);
}

// c x a / 255, rounded.
uint32_t Scale255(uint32_t c, uint32_t a) {
  // Rounds without dividing: 200 and 128 give t = 25728 and the result 100 (exactly 100.39); 255
  // and 255 give 255.
  const uint32_t t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

// The two weights add up to 255, so channels of 0..255 cannot mix to more than 255.
uint32_t Mix(uint32_t under, uint32_t over, uint32_t coverage) {
  return Scale255(over, coverage) + Scale255(under, 255 - coverage);
}

// Repeats the top bits at the bottom so that the full range is reached: 31 becomes 255, 16 becomes
// 132.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

DeviceTextDc::DeviceTextDc(const DeviceTextTarget& target, const DeviceTextRect* clip) : target_(target) {
  const int64_t rowNeed = RowBytesNeeded(target.format, target.width);
  valid_ = target.bits != nullptr && target.width > 0 && target.height > 0 && target.rowBytes >= rowNeed;
  // SetClip reads valid_, which must therefore be set first.
  SetClip(clip);
}

void DeviceTextDc::SetClip(const DeviceTextRect* clip) {
  clip_ = {0, 0, valid_ ? target_.width : 0, valid_ ? target_.height : 0};
  if (clip == nullptr) return;
  clip_.left = std::max(clip_.left, clip->left);
  clip_.top = std::max(clip_.top, clip->top);
  clip_.right = std::min(clip_.right, clip->right);
  clip_.bottom = std::min(clip_.bottom, clip->bottom);
  // A clip wholly outside crosses over: 120 to 150 on a target 100 wide gives left 120 and right
  // 100, closed here to an empty range.
  if (clip_.right < clip_.left) clip_.right = clip_.left;
  if (clip_.bottom < clip_.top) clip_.bottom = clip_.top;
}

DeviceFont* DeviceTextDc::SelectFont(DeviceFont* font) {
  DeviceFont* previous = font_;
  font_ = font;
  return previous;
}

uint32_t DeviceTextDc::SetTextColor(uint32_t rgb) {
  const uint32_t previous = colour_;
  colour_ = rgb & 0xFFFFFF;
  return previous;
}

int32_t DeviceTextDc::SetCharacterExtra(int32_t extra) {
  const int32_t previous = extra_;
  extra_ = extra;
  return previous;
}

uint8_t* DeviceTextDc::PixelAt(int32_t x, int32_t y) const {
  const int32_t row = target_.bottomUp ? target_.height - 1 - y : y;
  return target_.bits + int64_t{row} * target_.rowBytes + int64_t{x} * BytesPerPixel(target_.format);
}

void DeviceTextDc::Blend(int32_t x, int32_t y, uint32_t rgb, uint32_t coverage) {
  if (coverage == 0 || x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom) return;
  if (target_.format == DeviceTextFormat::k1Bit) {
    const int32_t row = target_.bottomUp ? target_.height - 1 - y : y;
    // Pixel 10 is bit 0x20 of byte 1.
    uint8_t* byte = target_.bits + int64_t{row} * target_.rowBytes + (x >> 3);
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    // A pixel is on or off here: from half coverage up, black clears the bit and any other colour
    // sets it.
    if (coverage < 128) return;
    *byte = (rgb & 0xFFFFFF) != 0 ? uint8_t(*byte | bit) : uint8_t(*byte & ~bit);
    return;
  }
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  uint8_t* p = PixelAt(x, y);
  switch (target_.format) {
    case DeviceTextFormat::k555:
    case DeviceTextFormat::k565: {
      uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
      uint32_t ur, ug, ub;
      const bool six = target_.format == DeviceTextFormat::k565;
      if (six) {
        ur = Expand5(v >> 11 & 31), ug = Expand6(v >> 5 & 63), ub = Expand5(v & 31);
      } else {
        ur = Expand5(v >> 10 & 31), ug = Expand5(v >> 5 & 31), ub = Expand5(v & 31);
      }
      // Mixed at 8 bits a channel, then cut back to 5 or 6; the bits added by the expansion drop
      // out again.
      const uint32_t nr = Mix(ur, r, coverage), ng = Mix(ug, g, coverage), nb = Mix(ub, b, coverage);
      v = six ? (nr >> 3) << 11 | (ng >> 2) << 5 | (nb >> 3) : (nr >> 3) << 10 | (ng >> 3) << 5 | (nb >> 3);
      p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
      break;
    }
    case DeviceTextFormat::k24:
      p[0] = uint8_t(Mix(p[0], b, coverage));
      p[1] = uint8_t(Mix(p[1], g, coverage));
      p[2] = uint8_t(Mix(p[2], r, coverage));
      break;
    case DeviceTextFormat::k32:
      p[0] = uint8_t(Mix(p[0], b, coverage));
      p[1] = uint8_t(Mix(p[1], g, coverage));
      p[2] = uint8_t(Mix(p[2], r, coverage));
      p[3] = 0xFF;
      break;
    case DeviceTextFormat::k1Bit:
      break;
    case DeviceTextFormat::k32Premultiplied:
      // The opaque colour over the premultiplied pixel.
      p[0] = uint8_t(Mix(p[0], b, coverage));
      p[1] = uint8_t(Mix(p[1], g, coverage));
      p[2] = uint8_t(Mix(p[2], r, coverage));
      // The text colour counts as alpha 255: a clear pixel at coverage 128 gets alpha 128 and
      // channels scaled alike, so it stays premultiplied.
      p[3] = uint8_t(Mix(p[3], 255, coverage));
      break;
  }
}

void DeviceTextDc::DrawGlyph(const DeviceGlyphImage& image, int64_t penX, int64_t baseline) {
  const int64_t x0 = penX + image.left, y0 = baseline - image.top;
  // Only the visible part is walked, and x - x0 finds its column: a glyph starting at -3 with the
  // clip at 0 is read from column 3.
  const int64_t left = std::max<int64_t>(x0, clip_.left), right = std::min<int64_t>(x0 + image.width, clip_.right);
  const int64_t top = std::max<int64_t>(y0, clip_.top), bottom = std::min<int64_t>(y0 + image.height, clip_.bottom);
  for (int64_t y = top; y < bottom; ++y) {
    const uint8_t* row = image.coverage + (y - y0) * image.pitch;
    for (int64_t x = left; x < right; ++x) Blend(int32_t(x), int32_t(y), colour_, row[x - x0]);
  }
}

namespace {
thread_local DeviceTextSink* textSink = nullptr;
}  // namespace

DeviceTextSink* SetDeviceTextSink(DeviceTextSink* sink) {
  DeviceTextSink* previous = textSink;
  textSink = sink;
  return previous;
}

DeviceTextSink* CurrentDeviceTextSink() { return textSink; }

int32_t DeviceTextDc::TextOut(int32_t x, int32_t y, const uint16_t* codes, int count, const int32_t* advances) {
  if (font_ == nullptr || codes == nullptr || count <= 0) return 0;
  const int64_t startX = int64_t{x} + originX_;
  const int64_t baseline = int64_t{y} + originY_;
  int64_t pen = startX;
  if (textSink != nullptr) {
    // Given advances replace both the font's advance and the extra: with extra 2, a given 10 moves
    // the pen 10, a font advance of 7 moves it 9.
    for (int i = 0; i < count; ++i) pen += advances != nullptr ? int64_t{advances[i]} : font_->Advance(codes[i]) + extra_;
    if (clip_.right > clip_.left && clip_.bottom > clip_.top) {
      textSink->Text(codes, count, startX, baseline, *font_, colour_, clip_);
    }
    return Clamp32(pen - startX);
  }
  for (int i = 0; i < count; ++i) {
    DeviceGlyphImage image;
    // Rendered even when nothing is visible, since the advance comes with the image; drawn at
    // once, because the next call on the font may overwrite it.
    const bool rendered = font_->RenderGlyph(codes[i], &image, target_.format == DeviceTextFormat::k1Bit);
    if (rendered && valid_ && clip_.right > clip_.left && clip_.bottom > clip_.top) DrawGlyph(image, pen, baseline);
    pen += advances != nullptr ? int64_t{advances[i]} : (rendered ? int64_t{image.advance} : 0) + extra_;
  }
  return Clamp32(pen - startX);
}

void DeviceTextDc::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb) {
  if (!valid_) return;
  const int64_t left = std::max<int64_t>(int64_t{x1} + originX_, clip_.left);
  const int64_t right = std::min<int64_t>(int64_t{x2} + originX_, clip_.right);
  const int64_t top = std::max<int64_t>(int64_t{y1} + originY_, clip_.top);
  const int64_t bottom = std::min<int64_t>(int64_t{y2} + originY_, clip_.bottom);
  for (int64_t y = top; y < bottom; ++y)
    for (int64_t x = left; x < right; ++x) Blend(int32_t(x), int32_t(y), rgb, 255);
}

void DeviceTextDc::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb) {
  if (!valid_ || clip_.right <= clip_.left || clip_.bottom <= clip_.top) return;
  // The segment cut to the clip first (parametric clipping), so that long
  // lines cost only their visible part.
  double ax = double(x1) + originX_, ay = double(y1) + originY_;
  double bx = double(x2) + originX_, by = double(y2) + originY_;
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  // Distances to the four clip edges, the far ones at the last pixel inside. A level line from x =
  // 0 to 100 in a clip of 10 to 50 gets t0 = 0.1 and t1 = 0.49, hence pixels 10 to 49.
  const double q[4] = {ax - clip_.left, clip_.right - 1 - ax, ay - clip_.top, clip_.bottom - 1 - ay};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: the line lies wholly outside it or is not cut by it, and the division
    // is avoided.
    if (p[i] == 0) {
      if (q[i] < 0) return;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return;
  int64_t x = std::llround(ax + t0 * dx), y = std::llround(ay + t0 * dy);
  const int64_t ex = std::llround(ax + t1 * dx), ey = std::llround(ay + t1 * dy);
  const int64_t sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
  // Bresenham stepping with the y distance negated. Both tests use the same doubled error, so one
  // pass may step diagonally: (0,0) to (2,1) draws (0,0), (1,1), (2,1).
  const int64_t adx = std::llabs(ex - x), ady = -std::llabs(ey - y);
  int64_t error = adx + ady;
  for (;;) {
    Blend(int32_t(x), int32_t(y), rgb, 255);
    if (x == ex && y == ey) break;
    const int64_t twice = 2 * error;
    if (twice >= ady) error += ady, x += sx;
    if (twice <= adx) error += adx, y += sy;
  }
}

bool DeviceTextDc::GetTextMetrics(DeviceFontMetrics* out) const {
  if (font_ == nullptr) return false;
  *out = font_->metrics();
  return true;
}

int32_t DeviceTextDc::MeasureText(const uint16_t* codes, int count, int32_t* height) const {
  if (font_ == nullptr) {
    if (height != nullptr) *height = 0;
    return 0;
  }
  // The extra counts after the last character too, as in TextOut; a negative count adds none.
  const int64_t width = int64_t{font_->MeasureText(codes, count, height)} + int64_t{extra_} * std::max(count, 0);
  return Clamp32(width);
}

}  // namespace vxm
