// Plain gradient span and point-colour functions.
#include <cmath>
#include <new>

#include "core/base/fixed_math.h"
#include "core/base/float_to_int.h"
#include "core/base/geometry.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_memory.h"

namespace vxm {

namespace {

// The transformed point of pixel x on the current row.
SPoint GradientPoint(const FillRecord* fill, const GradientRecord& g, int x) {
  // Pixel units are scaled by 256, so pixel 3 becomes 768. The shifts go through uint32_t so that
  // negative coordinates keep their bit pattern.
  SPoint p{int32_t(uint32_t(x) << 8), int32_t(uint32_t(fill->context->rowY) << 8)};
  SPoint out;
  SMatrix::TransformPointInline(g.matrix, p, &out);
  return out;
}

// One pixel is 256 input units and matrix terms are scaled by 65536, so a step to the right adds
// term * 256 / 65536.
inline int32_t Step8(int32_t term) { return term >> 8; }
// Adds as unsigned because signed overflow would be undefined; coordinates far outside the
// gradient wrap instead.
inline int32_t WrapStep(int32_t value, int32_t step) { return int32_t(uint32_t(value) + uint32_t(step)); }

// Focal parameters with the ratio clamped so that k stays finite.
struct FocalTerms {
  double r, k;
};
// Radial gradients painted by the focal span have their focus at the centre.
FocalTerms FocalOf(const GradientRecord& g) {
  // A ratio of 0 gives r = 0 and k = 1, which reduces the focal formula to the plain distance from
  // the centre.
  int f = g.kind == kGradientFocal ? g.focalRatio : 0;
  if (f > kGradientFocalLimit) f = kGradientFocalLimit;
  if (f < -kGradientFocalLimit) f = -kGradientFocalLimit;
  const double r = f / 256.0;
  return {r, 1.0 / (1.0 - r * r)};
}

int FocalIndexOf(const FocalTerms& t, SPoint p) {
  const double X = p.x * (1.0 / 4194304.0) - t.r;
  const double Y = p.y * (1.0 / 4194304.0);
  const double A = X * t.k * t.r;
  const double B = (X * X + Y * Y) * t.k + A * A;
  return NearestInt32((std::sqrt(B > 0 ? B : 0) + A) * 256.0);
}

int FocalIndex(const GradientRecord& g, SPoint p) { return FocalIndexOf(FocalOf(g), p); }


}  // namespace

// Returns null when memory runs out. A record made here is constructed in raster memory, so its
// deleter runs the destructor before RasterFree.
GradientRecord* AllocGradientRecord(FillRecord* fill) {
  fill->AllocKindData(kFillGradient);
  if (!fill->kindData) {
    void* data = RasterAlloc(sizeof(GradientRecord));
    if (!data) return nullptr;
    fill->kindData = new (data) GradientRecord();
    fill->freeKindData = [](void* p) {
      static_cast<GradientRecord*>(p)->~GradientRecord();
      RasterFree(p);
    };
  }
  return GradientOf(fill);
}

void GradientLinearSpan(FillRecord* fill, int x1, int x2, LaneColor* out) {
  const GradientRecord& g = *GradientOf(fill);
  if (!g.ramp) return;
  // Of the transformed point just x matters. With the index (u >> 15) + 128, u = -4194304 gives 0,
  // u = 0 gives 128 and u = 4194304 gives 256.
  int32_t u = GradientPoint(fill, g, x1).x;
  const int32_t du = Step8(g.matrix.a);
  for (int x = x1; x < x2; ++x) {
    *out++ = LaneFromArgb(g.ramp[GradientSpread((u >> 15) + 128, g.flags)]);
    u = WrapStep(u, du);
  }
}

// Avoids a square root per pixel by comparing the squared distance with the squares table, walking
// from a predicted index to the matching one.
void GradientRadialSpan(FillRecord* fill, int x1, int x2, LaneColor* out) {
  const GradientRecord& g = *GradientOf(fill);
  if (!g.ramp) return;
  const uint16_t* squares = fill->context->tables->squares;
  SPoint p = GradientPoint(fill, g, x1);
  int32_t u = p.x, v = p.y;
  const int32_t du = Step8(g.matrix.a), dv = Step8(g.matrix.b);
  int index = FastVectorLength(u, v) >> 14;
  if (index > 256) index = 256;
  if (index < 0) index = 0;
  int change = 0;
  for (int x = x1; x < x2; ++x) {
    // The shifted values reach 131072 in magnitude, so their squares need 64 bits.
    const int64_t U = u >> 14, V = v >> 14;
    const int64_t d = U * U + V * V;
    int guess = index + change;
    guess = guess < 0 ? 0 : guess > 256 ? 256 : guess;
    while (guess > 0 && d < squares[guess]) --guess;
    while (guess < 256 && d > squares[guess + 1]) ++guess;
    // The last change of index predicts the next one, which keeps the walk short where the
    // distance changes steadily.
    change = guess - index;
    index = guess;
    *out++ = LaneFromArgb(g.ramp[index]);
    u = WrapStep(u, du);
    v = WrapStep(v, dv);
  }
}

// A is linear and B quadratic in x, so both advance by additions alone: A by dA, B by dB, and dB
// by the constant d2B.
void GradientFocalSpan(FillRecord* fill, int x1, int x2, LaneColor* out) {
  const GradientRecord& g = *GradientOf(fill);
  if (!g.ramp) return;
  const FocalTerms t = FocalOf(g);
  const SPoint p = GradientPoint(fill, g, x1);
  const double X = p.x * (1.0 / 4194304.0) - t.r;
  const double Y = p.y * (1.0 / 4194304.0);
  // The divisor is 4194304 * 256: the per-pixel step of Step8 in the units of X, without its
  // rounding.
  const double da = g.matrix.a * (1.0 / 1073741824.0);
  const double db = g.matrix.b * (1.0 / 1073741824.0);
  const double dA = t.r * t.k * da;
  double A = X * t.k * t.r;
  double B = (X * X + Y * Y) * t.k + A * A;
  double dB = 2 * t.k * (X * da + Y * db) + t.k * (da * da + db * db) + 2 * A * dA + dA * dA;
  const double d2B = 2 * t.k * (da * da + db * db) + 2 * dA * dA;
  double s = 0;
  for (int remaining = x2 - x1; remaining > 0; --remaining) {
    // Accumulated rounding can carry B slightly below zero.
    const double b = B > 0 ? B : 0;
    // Two Newton steps refine the previous pixel's root. A true root is taken at the first pixel,
    // after a zero root (which would divide by zero) and wherever bit 16 of remaining is set, to
    // stop drift: for 40 pixels, the first one and those with 31 to 16 remaining.
    if ((remaining & 16) || remaining == x2 - x1 || s <= 0) {
      s = std::sqrt(b);
    } else {
      s = (b / s + s) * 0.5;
      s = (b / s + s) * 0.5;
    }
    *out++ = LaneFromArgb(g.ramp[GradientSpread(NearestInt32((s + A) * 256.0), g.flags)]);
    A += dA;
    B += dB;
    dB += d2B;
  }
}

void GradientSpan(FillRecord* fill, int x1, int x2, LaneColor* out) {
  const GradientRecord& g = *GradientOf(fill);
  if (g.kind == kGradientFocal) return GradientFocalSpan(fill, x1, x2, out);
  if (g.kind == kGradientRadial) {
    // GradientRadialSpan clamps its index to 256 and cannot reflect or repeat, so those spreads
    // take the focal painter.
    const uint8_t spread = g.flags & kGradientSpreadMask;
    if (spread == kGradientSpreadReflect || spread == kGradientSpreadRepeat)
      return GradientFocalSpan(fill, x1, x2, out);
    return GradientRadialSpan(fill, x1, x2, out);
  }
  GradientLinearSpan(fill, x1, x2, out);
}

// Stores the ratio beside the terms so that GradientPointColorPrepared can detect a later change
// of focalRatio.
void SetGradientFocalTerms(GradientRecord* g) {
  const FocalTerms t = FocalOf(*g);
  g->focalR = t.r;
  g->focalK = t.k;
  g->focalTermsRatio = g->focalRatio;
  g->focalTermsSet = g->kind == kGradientFocal;
}

void GradientPointColorPrepared(FillRecord* fill, int x, LaneColor* colour) {
  const GradientRecord* g = GradientOf(fill);
  if (!g || !g->ramp) return;
  // Missing or outdated focal terms, or a float matrix, take the full computation instead.
  if (g->matrix.IsFloat() || (g->kind == kGradientFocal && !(g->focalTermsSet && g->focalTermsRatio == g->focalRatio))) return GradientPointColor(fill, x, colour);
  SPoint p;
  SMatrix::TransformPointInline(g->matrix, SPoint{int32_t(uint32_t(x) << 8), int32_t(uint32_t(fill->context->rowY) << 8)}, &p);
  int index;
  if (g->kind == kGradientFocal) index = FocalIndexOf(FocalTerms{g->focalR, g->focalK}, p);
  else if (g->kind == kGradientRadial) index = FastVectorLength(p.x, p.y) >> 14;
  else index = (p.x >> 15) + 128;
  *colour = LaneFromArgb(g->ramp[GradientSpread(index, g->flags)]);
}

// Works from the record alone, with no prepared terms; the colour stays untouched when there is no
// record or ramp.
void GradientPointColor(FillRecord* fill, int x, LaneColor* colour) {
  const GradientRecord* g = GradientOf(fill);
  if (!g || !g->ramp) return;
  const SPoint p = GradientPoint(fill, *g, x);
  int index;
  if (g->kind == kGradientFocal) index = FocalIndex(*g, p);
  else if (g->kind == kGradientRadial) index = FastVectorLength(p.x, p.y) >> 14;
  else index = (p.x >> 15) + 128;
  *colour = LaneFromArgb(g->ramp[GradientSpread(index, g->flags)]);
}

}  // namespace vxm
