/*
 * Builds, measures and divides quadratic Bezier segments in 32-bit integer coordinates, with
 * parameters and ratios in 16.16 fixed point. No state is kept, and results that are segments are
 * built in locals first, so an output may be the same object as the input. CrossingCount rests on
 * the other helpers: it rejects by Bounds and closes in on a point with SplitHalf.
 */
#include "render/display/curve.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/fixed_math.h"

namespace vxm {

namespace {
// The 64-bit sum cannot overflow, and the shift rounds down: -3 and 0 give -2.
inline int32_t Mid(int32_t a, int32_t b) { return int32_t((int64_t(a) + b) >> 1); }
inline int32_t Mul16(int64_t a, int64_t b) { return SaturateInt32(RoundShift(a * b, 16)); }
// p + (q - p) * t, rounded half up.
inline SPoint Toward(const SPoint& p, const SPoint& q, int32_t t) {
  SPoint out;
  SPoint::Lerp(q, p, t, &out);
  return out;
}
}  // namespace

SPoint Midpoint(const SPoint& a, const SPoint& b) { return {Mid(a.x, b.x), Mid(a.y, b.y)}; }

Curve Curve::Make(const SPoint& p0, const SPoint& c, const SPoint& p1) {
  return Curve{p0.x, p0.y, c.x, c.y, p1.x, p1.y, 0};
}

Curve Curve::MakeLine(const SPoint& p0, const SPoint& p1) {
  SPoint m = Midpoint(p0, p1);
  return Curve{p0.x, p0.y, m.x, m.y, p1.x, p1.y, 1};
}

void Curve::Reverse(const Curve& src, Curve* dst) {
  Curve r{src.x1, src.y1, src.cx, src.cy, src.x0, src.y0, src.isLine};
  *dst = r;
}

// The control point can lie off the curve, so this box may be larger than the curve needs;
// ExactBounds gives the tighter one.
void Curve::Bounds(const Curve& c, SRect* out) {
  out->xmin = std::min(c.x0, c.x1);
  out->xmax = std::max(c.x0, c.x1);
  out->ymin = std::min(c.y0, c.y1);
  out->ymax = std::max(c.y0, c.y1);
  if (c.isLine) return;
  if (c.cx < out->xmin) out->xmin = c.cx;
  else if (c.cx > out->xmax) out->xmax = c.cx;
  if (c.cy < out->ymin) out->ymin = c.cy;
  else if (c.cy > out->ymax) out->ymax = c.cy;
}

// With a = p0 - c and b = p0 - 2c + p1, the coordinate is p0 - 2at + b*t*t and turns at t = a / b.
// For 0, 10, 0 that is -10 / -20 = 0.5, giving 5. When b is 0 or t falls outside 0 to 1, p0 is
// returned, since the anchors then bound the curve.
int32_t Curve::AxisExtreme(int32_t p0, int32_t c, int32_t p1) {
  int64_t a = int64_t(p0) - c;
  int64_t b = int64_t(p0) - 2 * int64_t(c) + p1;
  if (!((b > 0 && a >= 0) || (b < 0 && a <= 0))) return p0;
  if (std::llabs(a) > std::llabs(b)) return p0;
  int32_t a32 = SaturateInt32(a), b32 = SaturateInt32(b);
  int64_t t = FixedDiv(a32, b32);
  int64_t t2 = Mul16(t, t);
  return SaturateInt32(int64_t(Mul16(t2, b)) - 2 * int64_t(Mul16(a, t)) + p0);
}

void Curve::ExactBounds(const Curve& c, SRect* out) {
  SRect::FromPoints(c.x0, c.y0, c.x1, c.y1, out);
  if (c.isLine) return;
  SPoint e{AxisExtreme(c.x0, c.cx, c.x1), AxisExtreme(c.y0, c.cy, c.y1)};
  out->xmin = std::min(out->xmin, e.x);
  out->xmax = std::max(out->xmax, e.x);
  out->ymin = std::min(out->ymin, e.y);
  out->ymax = std::max(out->ymax, e.y);
}

// The curve's middle departs from the chord by half this offset: (0, 0), (10, 20), (20, 0) has an
// offset of 20 and passes through (10, 10).
int32_t Curve::Deviation(const Curve& c) {
  if (c.isLine) return 0;
  SPoint d{Mid(c.x0, c.x1) - c.cx, Mid(c.y0, c.y1) - c.cy};
  return OctagonalLength(d);
}

void Curve::SplitHalf(const Curve& c, Curve* first, Curve* second) {
  SPoint m0{Mid(c.x0, c.cx), Mid(c.y0, c.cy)};
  SPoint m1{Mid(c.cx, c.x1), Mid(c.cy, c.y1)};
  SPoint m{Mid(m0.x, m1.x), Mid(m0.y, m1.y)};
  Curve a{c.x0, c.y0, m0.x, m0.y, m.x, m.y, c.isLine};
  Curve b{m.x, m.y, m1.x, m1.y, c.x1, c.y1, c.isLine};
  *first = a;
  *second = b;
}

void Curve::SplitAt(const Curve& c, int32_t t, Curve* first, Curve* second) {
  SPoint q0 = Toward(c.P0(), c.C(), t);
  SPoint q1 = Toward(c.C(), c.P1(), t);
  SPoint m = Toward(q0, q1, t);
  Curve a{c.x0, c.y0, q0.x, q0.y, m.x, m.y, c.isLine};
  Curve b{m.x, m.y, q1.x, q1.y, c.x1, c.y1, c.isLine};
  *first = a;
  *second = b;
}

// Offsets below 7 do not count, however short the chord. Beyond that the offset must exceed half
// the chord: for a chord of 100, 51 is sharp and 50 is not.
bool Curve::IsSharplyBent(const Curve& c) {
  if (c.isLine) return false;
  int32_t d = SPoint::OctagonalDistance(c.C(), Midpoint(c.P0(), c.P1()));
  if (d < 7) return false;
  return int64_t(2) * d > SPoint::OctagonalDistance(c.P0(), c.P1());
}

// Scales the control point's offset from the farther anchor by the ratio of the chords, without
// rotating it. Going from (0, 0), (10, 30), (100, 0) to a chord from (0, 0) to (200, 0), the
// offset (-90, 30) doubles and the control point becomes (20, 60). A chord of length 0 uses a
// ratio of 1.
Curve Curve::MakeSimilar(const Curve& c, const SPoint& q0, const SPoint& q1) {
  int32_t from = FastVectorLength(c.x1 - c.x0, c.y1 - c.y0);
  int32_t k = from < 1 ? 0x10000 : FixedDiv(FastVectorLength(q1.x - q0.x, q1.y - q0.y), from);
  SPoint u{c.cx - c.x0, c.cy - c.y0};
  SPoint v{c.cx - c.x1, c.cy - c.y1};
  SPoint control;
  if (OctagonalLength(u) <= OctagonalLength(v))
    control = {SaturateInt32(int64_t(q1.x) + Mul16(v.x, k)), SaturateInt32(int64_t(q1.y) + Mul16(v.y, k))};
  else
    control = {SaturateInt32(int64_t(q0.x) + Mul16(u.x, k)), SaturateInt32(int64_t(q0.y) + Mul16(u.y, k))};
  return Make(q0, control, q1);
}

void Curve::ToCubic(const Curve& c, SPoint out[4]) {
  out[0] = c.P0();
  // 0xAAAA is about two thirds in 16.16, the standard handle position for writing a quadratic as a
  // cubic.
  out[1] = Toward(c.P0(), c.C(), 0xAAAA);
  out[2] = Toward(c.P1(), c.C(), 0xAAAA);
  out[3] = c.P1();
}

uint16_t Curve::CrossingCount(const Curve& c, const SPoint& point, uint16_t depth) {
  SRect b;
  Bounds(c, &b);
  if (b.xmax < point.x || b.ymin > point.y || b.ymax <= point.y) return 0;
  bool inside = point.x >= b.xmin && point.x <= b.xmax && point.y >= b.ymin && point.y <= b.ymax;
  // Halving goes on only while the point is inside the box; it stops at 12 levels or a diagonal of
  // about 4, where the point is taken to lie left of the piece.
  if (inside && depth < 12 && FastVectorLength(SaturateInt32(b.Width()), SaturateInt32(b.Height())) > 4) {
    Curve first, second;
    SplitHalf(c, &first, &second);
    return uint16_t(CrossingCount(first, point, uint16_t(depth + 1)) + CrossingCount(second, point, uint16_t(depth + 1)));
  }
  if (c.y0 == c.y1) return 0;
  int32_t lo = std::min(c.y0, c.y1), hi = std::max(c.y0, c.y1);
  // The upper end is excluded so that a shared anchor counts once: for y ranges 0 to 10 and 10 to
  // 20, a ray at 10 crosses only the second. A piece that bulges over the ray and back adds 0
  // instead of 2, which keeps the parity.
  return (lo <= point.y && point.y < hi) ? 1 : 0;
}

}  // namespace vxm
