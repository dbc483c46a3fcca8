/*
 * Holds the number and rectangle helpers that the filters share, none of which keeps state.
 * Results that could leave the 32-bit range are replaced by a limit value or refused, so callers
 * can pass on computed sizes and positions.
 */
#include "render/filters/filter_pixels.h"

#include <cmath>

namespace vxm {

int32_t RoundToInt(double value) {
  const double r = std::nearbyint(value);  // the player runs in round-to-nearest
  // Negated so that NaN, which fails both comparisons, also lands here and never reaches the cast.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return int32_t(r);
}

int32_t RoundToIntF(float value) { return RoundToInt(double(value)); }

void UnpackColorLanes(uint32_t colour, uint16_t lanes[4]) {
  for (int i = 0; i < 4; ++i) lanes[i] = uint16_t((colour >> (8 * i)) & 255);
}

int SubtractRect(const SRect* a, const SRect* b, SRect out[4]) {
  if (b->IsEmpty()) return 0;
  if (!SRect::Overlaps(*a, *b)) {
    out[0] = *b;
    return 1;
  }
  int n = 0;
  // The side strips take b's full height, so the later two cover just the overlap's columns and no
  // strips overlap. With a = 2..5 and b = 0..10 on both axes, the strips are x 0..2, x 5..10, then
  // x 2..5 with y 0..2 and y 5..10.
  if (b->xmin < a->xmin) out[n++] = {b->xmin, a->xmin, b->ymin, b->ymax};
  if (a->xmax < b->xmax) out[n++] = {a->xmax, b->xmax, b->ymin, b->ymax};
  const int32_t left = a->xmin > b->xmin ? a->xmin : b->xmin;
  const int32_t right = a->xmax < b->xmax ? a->xmax : b->xmax;
  if (b->ymin < a->ymin) out[n++] = {left, right, b->ymin, a->ymin};
  if (a->ymax < b->ymax) out[n++] = {left, right, a->ymax, b->ymax};
  return n;
}

float BlurGrowthSpread(int32_t passes) {
  static const float kSpread[11] = {0.0f, 1.0f, 2.1f, 2.7f, 3.1f, 3.5f, 3.8f, 4.0f, 4.2f, 4.4f, 4.6f};
  if (passes >= 0 && passes <= 10) return kSpread[passes];
  // Past the table the growth is half the passes in whole numbers: 11 gives 5.
  return float(passes / 2);
}

int32_t ClampRectCoordinate(int64_t value) {
  if (value < kRectHugeMin) return kRectHugeMin;
  if (value > kRectHugeMax) return kRectHugeMax;
  return int32_t(value);
}

}  // namespace vxm

#include "render/pixels/pixel_surface.h"

namespace vxm {

bool FitsFilterScratch(int64_t width, int64_t height) {
  // Checking the sides first keeps the product small. 8192 x 4096 just fits the area limit; 8192 x
  // 8192 does not.
  return width > 0 && height > 0 && width <= kFilterScratchSideLimit && height <= kFilterScratchSideLimit &&
         width * height <= kFilterScratchAreaLimit;
}

SRect SurfaceRect(const PixelSurface& surface) {
  SRect r;
  SRect::FromPoints(0, 0, surface.width, surface.height, &r);
  return r;
}

bool IsFilterFormat(int format) { return format == kFormat32 || format == kFormat32Alpha; }

}  // namespace vxm
