// Single-precision gradient span painters of SSE processors: the same
// ramps and spreads as the plain painters, with indices that may differ by
// one step (reciprocal square-root estimates, single precision).
#include <cmath>

#include "core/base/geometry.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_tables.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
// The Microsoft compiler does not define __SSE__, but x64 processors have SSE.
#define VXM_HAVE_SSE 1
#endif

namespace vxm {

namespace {

SPoint StartPoint(const FillRecord* fill, const GradientRecord& g, int x) {
  SPoint p{int32_t(uint32_t(x) << 8), int32_t(uint32_t(fill->context->rowY) << 8)};
  SPoint out;
  SMatrix::TransformPointInline(g.matrix, p, &out);
  return out;
}

// 1 / rsqrt-estimate(v): an approximate square root.
inline float ApproxSqrt(float v) {
#ifdef VXM_HAVE_SSE
  // The estimate's relative error is at most 1.5 / 4096, about 0.09 at a root of 256, enough to
  // move a truncated index by one.
  return 1.0f / _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(v)));
#else
  return std::sqrt(v);
#endif
}

// Float to int truncating toward zero, with the x86 answer for values out
// of range.
inline int32_t TruncateFloat(float v) {
#ifdef VXM_HAVE_SSE
  return _mm_cvtt_ss2si(_mm_set_ss(v));
#else
  // A cast of an out-of-range float is undefined, so the range is tested first; NaN fails both
  // comparisons and also gives 0x80000000.
  return (v >= -2147483648.0f && v < 2147483648.0f) ? int32_t(v) : int32_t(0x80000000u);
#endif
}

// For i = 300, reflect gives 255 - 44 = 211 and repeat gives 44. The result stays within 0..255,
// for negative i too.
inline int SpreadTruncated(int32_t i, uint8_t spread) {
  if (spread == kGradientSpreadReflect) return (i & 256) ? 255 - (i & 255) : (i & 255);
  return i & 255;
}

}  // namespace

void GradientLinearSpanMmx(FillRecord* fill, int x1, int x2, LaneColor* out) {
  const GradientRecord& g = *GradientOf(fill);
  if (!g.ramp) return;
  GradientLinearRunMmx(g, StartPoint(fill, g, x1).x, g.matrix.a >> 8, x2 - x1, out);
}

// Reads g.ramp without a test, so the caller must have checked it, as GradientLinearSpanMmx does.
void GradientLinearRunMmx(const GradientRecord& g, int32_t gx, int32_t step, int count, LaneColor* out) {
  const uint8_t spread = g.flags & kGradientSpreadMask;
  for (int x = 0; x < count; ++x) {
    const int32_t t = (gx >> 15) + 128;
    int index;
    if (spread > 3) {
      index = (spread >> 2) == 1 ? SpreadTruncated(t, kGradientSpreadReflect) : (t & 255);
    } else {
      const int16_t s = int16_t(t);
      index = s < 0 ? 0 : s > 256 ? 256 : s;
    }
    *out++ = LaneFromArgb(g.ramp[index]);
    gx = int32_t(uint32_t(gx) + uint32_t(step));
  }
}

// Works in ramp steps, where 16384 units are one index. D is the squared distance and is stepped
// by differences: E is added to D, and the constant E2 to E.
void GradientRadialSpanMmx(FillRecord* fill, int x1, int x2, LaneColor* out) {
  const GradientRecord& g = *GradientOf(fill);
  if (!g.ramp) return;
  const SPoint p = StartPoint(fill, g, x1);
  const float k = 1.0f / 16384.0f;
  const float u = float(p.x) * k, v = float(p.y) * k;
  const float du = float(g.matrix.a >> 8) * k, dv = float(g.matrix.b >> 8) * k;
  float D = u * u + v * v;
  float E = du * du + dv * dv + 2.0f * (du * u + dv * v);
  const float E2 = 2.0f * (du * du + dv * dv);
  for (int x = x1; x < x2; ++x) {
    // The floor keeps the reciprocal root finite at the centre. The next D continues from the
    // floored value.
    const float d = D > 0.001f ? D : 0.001f;
    float r = ApproxSqrt(d);
    r = r > 0.001f ? (r < 256.0f ? r : 256.0f) : 0.001f;  // NaN-safe
    *out++ = LaneFromArgb(g.ramp[TruncateFloat(r)]);
    D = d + E;
    E += E2;
  }
}

// The same quadratic as GradientFocalSpan, scaled by 256 so that P + root is the index directly.
// With f = 128, the rim point X = 128, v = 0 gives P = 85.33 and root = 170.67, index 256.
void GradientFocalSpanMmx(FillRecord* fill, int x1, int x2, LaneColor* out) {
  const GradientRecord& g = *GradientOf(fill);
  if (!g.ramp) return;
  int f = g.kind == kGradientFocal ? g.focalRatio : 0;
  f = f > kGradientFocalLimit ? kGradientFocalLimit : f < -kGradientFocalLimit ? -kGradientFocalLimit : f;
  const float rho = float(f) / 256.0f;
  const float s = 1.0f / (1.0f - rho * rho);
  const SPoint p = StartPoint(fill, g, x1);
  const float k = 1.0f / 16384.0f;
  const float X = float(p.x) * k - float(f), v = float(p.y) * k;
  const float du = float(g.matrix.a >> 8) * k, dv = float(g.matrix.b >> 8) * k;
  const float dP = du * rho * s;
  float P = X * rho * s;
  float R = s * (X * X + v * v) + P * P;
  float dR = s * (du * du + dv * dv) + 2.0f * s * (du * X + dv * v) + dP * dP + 2.0f * P * dP;
  const float d2R = 2.0f * s * (du * du + dv * dv) + 2.0f * dP * dP;
  // Towards the edge P and the root are large with opposite signs and nearly cancel. With f = 240
  // and X = -496, P = -3840 and the root is 4096; the estimate could be off by 1.5 steps there, so
  // the exact root is used.
  const bool exact = f > 127 || f < -127;
  const uint8_t spread = g.flags & kGradientSpreadMask;
  for (int x = x1; x < x2; ++x) {
    const float radicand = R > 0.0f ? R : 0.0f;
    const float root = radicand == 0.0f ? 0.0f : exact ? std::sqrt(radicand) : ApproxSqrt(radicand);
    float w = P + root;
    int index;
    // These spreads need the unclamped index; clamping w first would flatten everything beyond the
    // radius to one colour.
    if (spread == kGradientSpreadReflect || spread == kGradientSpreadRepeat) {
      index = SpreadTruncated(TruncateFloat(w), spread);
    } else {
      w = w > 0.0f ? (w < 256.0f ? w : 256.0f) : 0.0f;  // NaN-safe
      index = TruncateFloat(w);
    }
    *out++ = LaneFromArgb(g.ramp[index]);
    P += dP;
    R += dR;
    dR += d2R;
  }
}

void GradientSpanMmx(FillRecord* fill, int x1, int x2, LaneColor* out) {
  const GradientRecord& g = *GradientOf(fill);
  const uint8_t spread = g.flags & kGradientSpreadMask;
  if (g.kind == kGradientFocal) return GradientFocalSpanMmx(fill, x1, x2, out);
  if (g.kind == kGradientRadial) {
    // The radial painter clamps at 256, so repeating spreads go to the focal one, which treats a
    // radial gradient as focal ratio 0.
    if (spread == kGradientSpreadReflect || spread == kGradientSpreadRepeat)
      return GradientFocalSpanMmx(fill, x1, x2, out);
    return GradientRadialSpanMmx(fill, x1, x2, out);
  }
  // Linear spans go through the table entry, so the painter installed there is the one used.
  const RasterTables* tables = fill->context ? fill->context->tables : SharedRasterTables();
  tables->linearGradientSpan(fill, x1, x2, out);
}

}  // namespace vxm
