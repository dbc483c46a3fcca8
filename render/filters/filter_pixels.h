// Arithmetic the filters share: rounding like the floating-point unit,
// premultiplied source-over compositing, the parts of a rectangle outside
// another, and the growth of repeated box blurs.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

// Nearest integer, exact halves to the even neighbour; NaN and values
// outside the 32-bit range give INT32_MIN (the processor's "integer
// indefinite"), never undefined behaviour.
int32_t RoundToInt(double value);
int32_t RoundToIntF(float value);

// lanes[0..3] = bits 0-7, 8-15, 16-23, 24-31 (blue, green, red, alpha).
void UnpackColorLanes(uint32_t colour, uint16_t lanes[4]);

// Per 8-bit channel: dst * (256 - coverage) / 256 + src, truncating;
// coverage 0..256 (src's alpha for premultiplied source-over).
inline uint32_t BlendOverValue(uint32_t dst, uint32_t src, int coverage) {
  const uint32_t keep = uint32_t(256 - coverage);
  const uint32_t redBlue = (((dst & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu;
  const uint32_t alphaGreen = (((dst >> 8) & 0x00FF00FFu) * keep) & 0xFF00FF00u;
  return (redBlue | alphaGreen) + src;
}
inline void BlendOver(uint32_t* dst, const uint32_t* src, int coverage) { *dst = BlendOverValue(*dst, *src, coverage); }

// The parts of b outside a (left, right, top, bottom strips; the top and
// bottom ones span the overlap horizontally); b itself when they do not
// overlap. Returns the count written to out.
int SubtractRect(const SRect* a, const SRect* b, SRect out[4]);

// Growth of the output of `passes` box passes, in blur widths.
float BlurGrowthSpread(int32_t passes);

// A rectangle side moved by a 64-bit amount, kept inside the huge range.
int32_t ClampRectCoordinate(int64_t value);

}  // namespace vxm

namespace vxm {

class PixelSurface;

// Largest side and area of a filter's scratch surface; larger requests draw
// nothing rather than allocate without bound.
constexpr int64_t kFilterScratchSideLimit = 8192;
constexpr int64_t kFilterScratchAreaLimit = int64_t(1) << 25;
bool FitsFilterScratch(int64_t width, int64_t height);

// {0, 0, width, height} of a surface.
SRect SurfaceRect(const PixelSurface& surface);
bool IsFilterFormat(int format);  // the 32-bit formats 7 and 8

}  // namespace vxm
