// LaneColor: the rasterizer's colour, four 16-bit lanes (blue, green, red,
// alpha) holding 0..255, premultiplied, handled as two 32-bit lane pairs.
#pragma once

#include <cstdint>

namespace vxm {

struct LaneColor {
  uint32_t bg;  // blue + green * 65536
  uint32_t ra;  // red + alpha * 65536

  uint32_t Blue() const { return bg & 0xFFFF; }
  uint32_t Green() const { return bg >> 16; }
  uint32_t Red() const { return ra & 0xFFFF; }
  uint32_t Alpha() const { return ra >> 16; }

  static LaneColor Make(uint32_t blue, uint32_t green, uint32_t red, uint32_t alpha) {
    return LaneColor{blue | (green << 16), red | (alpha << 16)};
  }
  bool operator==(const LaneColor&) const = default;
};

constexpr uint32_t kLaneMask = 0x00FF00FF;

inline int ClampByte(int v) { return v <= 0 ? 0 : v >= 255 ? 255 : v; }

// Each byte of a 32-bit pixel (alpha, red, green, blue) becomes one lane.
inline LaneColor LaneFromArgb(uint32_t word) {
  return LaneColor{(word & 0xFF) | ((word & 0xFF00) << 8), ((word >> 16) & 0xFF) | ((word >> 8) & 0xFF0000)};
}
inline uint32_t PackArgb(LaneColor c) {
  return (c.Alpha() << 24) | ((c.Red() & 0xFF) << 16) | ((c.Green() & 0xFF) << 8) | (c.Blue() & 0xFF);
}
inline uint32_t Pack555(LaneColor c) {
  return (c.Red() & 0xF8) * 128 + (c.Green() & 0xF8) * 4 + (c.Blue() & 0xFF) / 8;
}
inline uint32_t Pack565(LaneColor c) {
  return (c.Red() & 0xF8) * 256 + (c.Green() & 0xFC) * 8 + (c.Blue() & 0xFF) / 8;
}
// Alpha 255; each 5-bit field through the 5-bit expansion table.
LaneColor LaneFrom555(uint32_t pixel);

// c + d * (256 - alpha(c)) / 256 on each lane pair (truncating), masked.
inline LaneColor Over(LaneColor c, LaneColor d) {
  uint32_t k = 256 - c.Alpha();
  return LaneColor{(c.bg + ((d.bg * k) >> 8)) & kLaneMask, (c.ra + ((d.ra * k) >> 8)) & kLaneMask};
}

// destination := source over destination, n pixels.
void CompositeOver(const LaneColor* source, LaneColor* destination, int n);
#if defined(__SSE2__)
// The same two pixels at a time (the raster tables' choice when the
// processor has SSE2; equal results for lanes of at most 255).
void CompositeOverSse2(const LaneColor* source, LaneColor* destination, int n);
// Four pixels at a time, where the processor has AVX2 (x86-64 builds).
void CompositeOverAvx2(const LaneColor* source, LaneColor* destination, int n);
#endif
// destination := colour over destination, n pixels.
void CompositeColorOver(LaneColor colour, LaneColor* destination, int n);

}  // namespace vxm
