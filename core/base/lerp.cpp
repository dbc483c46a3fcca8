/*
 * Interpolates rectangles, matrices and colours between two states, one component at a time,
 * through a shared rounding blend in 64 bits; only the linear terms of float matrices use double
 * arithmetic instead. LerpRect and LerpMatrix build their result in a local, so out may be one of
 * the inputs. LerpColor alone limits the ratio; elsewhere a ratio outside 0 to 0x10000
 * extrapolates.
 */
#include "core/base/lerp.h"

#include "core/base/fixed_math.h"
#include "core/base/float_to_int.h"

namespace vxm {
namespace {

// start + R((end - start) x ratio) with 64-bit intermediates.
int64_t Blend(int64_t start, int64_t end, int32_t ratio) { return start + RoundShift((end - start) * ratio, 16); }

int32_t BlendWord(int32_t start, int32_t end, int32_t ratio) { return SaturateInt32(Blend(start, end, ratio)); }

}  // namespace

void LerpRect(const SRect& start, const SRect& end, int32_t ratio, SRect* out) {
  SRect r;
  r.xmin = BlendWord(start.xmin, end.xmin, ratio);
  r.xmax = BlendWord(start.xmax, end.xmax, ratio);
  r.ymin = BlendWord(start.ymin, end.ymin, ratio);
  r.ymax = BlendWord(start.ymax, end.ymax, ratio);
  *out = r;
}

void LerpMatrix(SMatrix* start, SMatrix* end, int32_t ratio, SMatrix* out, bool version8_rules) {
  SMatrix r;
  if (version8_rules) {
    SMatrix::ToFloat(start);
    SMatrix::ToFloat(end);
    const double t = ratio * (1.0 / 65536.0);
    auto blend = [t](float s, float e) {
      return SMatrix::FloatToWord(SingleFromDouble((static_cast<double>(e) - s) * t + s));
    };
    r.a = blend(start->Af(), end->Af());
    r.b = blend(start->Bf(), end->Bf());
    r.c = blend(start->Cf(), end->Cf());
    r.d = blend(start->Df(), end->Df());
    r.mode = kMatrixFloat;
  } else {
    SMatrix::ToFixed(start);
    SMatrix::ToFixed(end);
    r.a = BlendWord(start->a, end->a, ratio);
    r.b = BlendWord(start->b, end->b, ratio);
    r.c = BlendWord(start->c, end->c, ratio);
    r.d = BlendWord(start->d, end->d, ratio);
    r.mode = kMatrixFixed;
  }
  // The translation is a whole number in both modes and the conversions leave it alone, so it
  // takes the integer blend either way.
  r.tx = BlendWord(start->tx, end->tx, ratio);
  r.ty = BlendWord(start->ty, end->ty, ratio);
  *out = r;
}

void LerpColorLanes(const uint16_t start[4], const uint16_t end[4], int32_t ratio, uint16_t out[4]) {
  // Going from 0 to 40000 at ratio 0x20000 gives 80000, which is stored as 14464.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint16_t>(Blend(start[i], end[i], ratio));
}

void LerpColor(const uint8_t start[4], const uint8_t end[4], int32_t ratio, uint8_t out[4]) {
  // Handling the ends here keeps the blend below between start and end, so its cast to a byte
  // cannot wrap: 255 to 0 at 0x4000 gives 255 - 64 = 191.
  if (ratio < 1) {
    for (int i = 0; i < 4; ++i) out[i] = start[i];
    return;
  }
  if (ratio >= 0x10000) {
    for (int i = 0; i < 4; ++i) out[i] = end[i];
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(Blend(start[i], end[i], ratio));
}

}  // namespace vxm
