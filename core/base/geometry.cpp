/*
 * Measures integer points and combines, moves and resizes rectangles. Coordinate sums and
 * differences that could leave 32 bits are widened to 64 first, except in Angle, which wraps. Both
 * Distance functions, DiagonalLength and the long-vector path of Normalize depend on
 * FastVectorLength, which replaces the square root with an interpolated table. Emptiness is a
 * marker value stored in the sides themselves, so Union, Intersect and IncludePoint test for it
 * before they take a minimum or maximum.
 */
#include "core/base/geometry.h"

#include <cmath>

#include "core/base/fixed_math.h"
#include "core/base/float_to_int.h"

namespace vxm {
namespace {

// sqrt(1 + (i / 64)^2) x 2^20 rounded, i = 0..64, plus a copy of the last.
constexpr uint32_t kVectorLengthTable[66] = {
    1048576u, 1048704u, 1049088u, 1049727u, 1050622u, 1051771u, 1053174u, 1054829u,
    1056736u, 1058893u, 1061299u, 1063951u, 1066849u, 1069989u, 1073371u, 1076991u,
    1080847u, 1084938u, 1089259u, 1093808u, 1098584u, 1103581u, 1108799u, 1114232u,
    1119880u, 1125737u, 1131801u, 1138069u, 1144537u, 1151202u, 1158060u, 1165109u,
    1172344u, 1179762u, 1187360u, 1195134u, 1203081u, 1211198u, 1219480u, 1227926u,
    1236531u, 1245292u, 1254206u, 1263269u, 1272479u, 1281832u, 1291325u, 1300956u,
    1310720u, 1320615u, 1330639u, 1340788u, 1351059u, 1361450u, 1371958u, 1382581u,
    1393314u, 1404158u, 1415107u, 1426161u, 1437317u, 1448572u, 1459924u, 1471371u,
    1482910u, 1482910u,
};

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// The rectangle of 64-bit sides, saturated to int32; empty when a side
// passed its opposite.
void SetSaturated(SRect* rect, int64_t xmin, int64_t xmax, int64_t ymin, int64_t ymax) {
  // The crossing test must come before clamping: sides of 2^31 + 5 and 2^31 would both clamp to
  // the int32 maximum and pass for a zero-width rectangle.
  if (xmin > xmax || ymin > ymax) {
    rect->SetEmpty();
    return;
  }
  rect->xmin = SaturateInt32(xmin);
  rect->xmax = SaturateInt32(xmax);
  rect->ymin = SaturateInt32(ymin);
  rect->ymax = SaturateInt32(ymax);
}

// R(value x factor) for a 64-bit value, saturated to int32.
int32_t SaturatedProduct(int64_t value, int32_t factor) {
  return SaturateInt32(RoundShift(value * factor, 16));
}

}  // namespace

void SPoint::Scale(const SPoint& point, int32_t factor, SPoint* out) {
  out->x = FixedMul(point.x, factor);
  out->y = FixedMul(point.y, factor);
}

void SPoint::Lerp(const SPoint& a, const SPoint& b, int32_t ratio, SPoint* out) {
  // |a - b| < 2^32 and |ratio| <= 2^31, so the product fits in 63 bits.
  const int64_t x = b.x + RoundShift((int64_t{a.x} - b.x) * ratio, 16);
  const int64_t y = b.y + RoundShift((int64_t{a.y} - b.y) * ratio, 16);
  out->x = SaturateInt32(x);
  out->y = SaturateInt32(y);
}

// An estimate without a root: (3, 4) gives 3 + 4 - 1 = 6 against a true 5. Clamping aside, it does
// not fall below the true length.
int32_t OctagonalLength(const SPoint& vector) {
  const int64_t ax = Abs64(vector.x);
  const int64_t ay = Abs64(vector.y);
  const int64_t smaller = ax < ay ? ax : ay;
  return SaturateInt32(ax + ay - (smaller >> 1));
}

int32_t SPoint::OctagonalDistance(const SPoint& a, const SPoint& b) {
  const int64_t dx = Abs64(int64_t{a.x} - b.x);
  const int64_t dy = Abs64(int64_t{a.y} - b.y);
  const int64_t smaller = dx < dy ? dx : dy;
  return SaturateInt32(dx + dy - (smaller >> 1));
}

// Multiplies the longer side by sqrt(1 + t^2), where t is shorter over longer, so the table only
// has to cover t from 0 to 1. For (3, 4), t = 0.75 gives ratio 49152, i = 48 and f = 0; entry
// 1310720 becomes scale 81920, which is 1.25, and 4 x 1.25 = 5.
int32_t FastVectorLength(int32_t x, int32_t y) {
  const uint32_t ax = SaturatedMagnitude(x);
  const uint32_t ay = SaturatedMagnitude(y);
  const uint32_t big = ax > ay ? ax : ay;
  const uint32_t small = ax > ay ? ay : ax;
  if (big == 0) return 0;
  const uint32_t ratio = FixedRatio(small, big);
  // The upper bits choose the table step and the low 10 bits interpolate towards the next entry.
  // Equal sides give ratio 65536 and i = 64, so the read at i + 1 lands on the duplicated last
  // entry.
  const uint32_t i = ratio >> 10;
  const uint32_t f = ratio & 1023;
  // The two weights add up to 1024, so the sum carries 30 fraction bits; shifting by 14 leaves a
  // 16.16 factor.
  const uint64_t scale = ((1024 - f) * uint64_t{kVectorLengthTable[i]} + f * uint64_t{kVectorLengthTable[i + 1]}) >> 14;
  return SaturatedProduct(big, static_cast<int32_t>(scale));
}

int32_t SPoint::Distance(const SPoint& a, const SPoint& b) {
  return FastVectorLength(SaturateInt32(int64_t{a.x} - b.x), SaturateInt32(int64_t{a.y} - b.y));
}

double FloatVectorLength(float x, float y) {
  const double dx = x;
  const double dy = y;
  return std::sqrt(dx * dx + dy * dy);
}

bool NearlyEqual(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

int32_t SPoint::Angle(const SPoint& point, const SPoint* origin) {
  const int32_t ox = origin ? origin->x : 0;
  const int32_t oy = origin ? origin->y : 0;
  const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(point.y) - static_cast<uint32_t>(oy));
  const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(point.x) - static_cast<uint32_t>(ox));
  return FixedAtan2(dy, dx);
}

void SPoint::FromPolar(int32_t length, int32_t angle, const SPoint* origin, SPoint* out) {
  int64_t x = FixedMul(length, FixedCos(angle));
  int64_t y = FixedMul(length, FixedSin(angle));
  if (origin) {
    x += origin->x;
    y += origin->y;
  }
  out->x = SaturateInt32(x);
  out->y = SaturateInt32(y);
}

// Works in floats while the squared length is below 2^31, and with the table and a 16.16 factor
// from there on. (3, 4) brought to length 10 has magnitude 5 and k = 2, giving (6, 8). A zero
// vector has no direction and stays unchanged.
void SPoint::Normalize(SPoint* vector, int32_t length) {
  const int64_t x = vector->x;
  const int64_t y = vector->y;
  const uint64_t square = static_cast<uint64_t>(x * x) + static_cast<uint64_t>(y * y);
  if (square < (uint64_t{1} << 31)) {
    const float magnitude = std::sqrt(static_cast<float>(square));
    if (magnitude > 0) {
      const float k = static_cast<float>(length) / magnitude;
      vector->x = NearestInt32(static_cast<float>(vector->x) * k);
      vector->y = NearestInt32(static_cast<float>(vector->y) * k);
    }
    return;
  }
  const int32_t m = FastVectorLength(*vector);
  if (m > 0) {
    const int32_t k = FixedDiv(length, m);
    vector->x = FixedMul(vector->x, k);
    vector->y = FixedMul(vector->y, k);
  }
}

void SRect::FromPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRect* out) {
  out->xmin = x1 < x2 ? x1 : x2;
  out->xmax = x1 < x2 ? x2 : x1;
  out->ymin = y1 < y2 ? y1 : y2;
  out->ymax = y1 < y2 ? y2 : y1;
}

void SRect::FromTwoPoints(const SPoint& p, const SPoint& q, SRect* out) { FromPoints(p.x, p.y, q.x, q.y, out); }

void SRect::Offset(int32_t dx, int32_t dy, SRect* rect) {
  // Shifting the marker value would turn an empty rectangle into one that tests as real.
  if (rect->IsEmpty()) return;
  rect->xmin = SaturateInt32(int64_t{rect->xmin} + dx);
  rect->xmax = SaturateInt32(int64_t{rect->xmax} + dx);
  rect->ymin = SaturateInt32(int64_t{rect->ymin} + dy);
  rect->ymax = SaturateInt32(int64_t{rect->ymax} + dy);
}

void SRect::AnchorPoint(const SRect& rect, int index, SPoint* out) {
  // The sum needs 64 bits, and the shift rounds down: sides -3 and 0 have the middle -2.
  const int32_t mid_x = static_cast<int32_t>((int64_t{rect.xmin} + rect.xmax) >> 1);
  const int32_t mid_y = static_cast<int32_t>((int64_t{rect.ymin} + rect.ymax) >> 1);
  switch (index) {
    case 0: *out = {rect.xmin, rect.ymax}; break;
    case 1: *out = {rect.xmax, rect.ymax}; break;
    case 2: *out = {rect.xmax, rect.ymin}; break;
    case 3: *out = {rect.xmin, rect.ymin}; break;
    case 4: *out = {mid_x, rect.ymax}; break;
    case 5: *out = {rect.xmax, mid_y}; break;
    case 6: *out = {mid_x, rect.ymin}; break;
    case 7: *out = {rect.xmin, mid_y}; break;
    default: *out = {mid_x, mid_y}; break;
  }
}

void SRect::IncludePoint(const SPoint& point, SRect* rect) {
  // The first point sets all four sides, because the marker left in xmax and ymax would win the
  // maximum tests against ordinary points.
  if (rect->IsEmpty()) {
    rect->xmin = rect->xmax = point.x;
    rect->ymin = rect->ymax = point.y;
    return;
  }
  if (point.x < rect->xmin) rect->xmin = point.x;
  if (point.x > rect->xmax) rect->xmax = point.x;
  if (point.y < rect->ymin) rect->ymin = point.y;
  if (point.y > rect->ymax) rect->ymax = point.y;
}

void SRect::Union(const SRect& a, const SRect& b, SRect* out) {
  if (a.IsEmpty()) {
    *out = b;
    return;
  }
  if (b.IsEmpty()) {
    *out = a;
    return;
  }
  // Each output side depends only on the same side of the inputs, so out may be a or b.
  out->xmin = a.xmin < b.xmin ? a.xmin : b.xmin;
  out->xmax = a.xmax > b.xmax ? a.xmax : b.xmax;
  out->ymin = a.ymin < b.ymin ? a.ymin : b.ymin;
  out->ymax = a.ymax > b.ymax ? a.ymax : b.ymax;
}

void SRect::Intersect(const SRect& a, const SRect& b, SRect* out) {
  if (a.IsEmpty() || b.IsEmpty()) {
    out->SetEmpty();
    return;
  }
  SRect r;
  r.xmin = a.xmin > b.xmin ? a.xmin : b.xmin;
  r.xmax = a.xmax < b.xmax ? a.xmax : b.xmax;
  r.ymin = a.ymin > b.ymin ? a.ymin : b.ymin;
  r.ymax = a.ymax < b.ymax ? a.ymax : b.ymax;
  // Sides are inclusive: 0..10 and 10..20 meet in the zero-width 10..10, which is kept as a real
  // rectangle. Only crossed sides become the marker.
  if (r.xmin > r.xmax || r.ymin > r.ymax) r.SetEmpty();
  *out = r;
}

// Touching edges count as overlap, in line with ContainsPoint, which includes points on the sides.
bool SRect::Overlaps(const SRect& a, const SRect& b) {
  if (a.IsEmpty()) return false;
  return !(b.xmin > a.xmax || b.xmax < a.xmin || b.ymin > a.ymax || b.ymax < a.ymin);
}

bool SRect::ContainsPoint(const SRect& rect, const SPoint& point) {
  return rect.xmin <= point.x && point.x <= rect.xmax && rect.ymin <= point.y && point.y <= rect.ymax;
}

bool SRect::ContainsRect(const SRect& a, const SRect& b) {
  return a.xmin <= b.xmin && a.xmax >= b.xmax && a.ymin <= b.ymin && a.ymax >= b.ymax;
}

bool SRect::NearlyEqual(const SRect& a, const SRect& b, int32_t tolerance) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
  return Abs64(int64_t{a.xmin} - b.xmin) <= tolerance && Abs64(int64_t{a.xmax} - b.xmax) <= tolerance &&
         Abs64(int64_t{a.ymin} - b.ymin) <= tolerance && Abs64(int64_t{a.ymax} - b.ymax) <= tolerance;
}

int32_t SRect::DiagonalLength(const SRect& rect) {
  return FastVectorLength(SaturateInt32(rect.Width()), SaturateInt32(rect.Height()));
}

// An axis on which the ranges overlap or touch contributes a gap of 0. Gaps of 3 and 4 give the
// corner-to-corner distance 5.
int32_t SRect::Distance(const SRect& a, const SRect& b) {
  int64_t gap_x = 0;
  if (b.xmin > a.xmax) gap_x = int64_t{b.xmin} - a.xmax;
  else if (a.xmin > b.xmax) gap_x = int64_t{a.xmin} - b.xmax;
  int64_t gap_y = 0;
  if (b.ymin > a.ymax) gap_y = int64_t{b.ymin} - a.ymax;
  else if (a.ymin > b.ymax) gap_y = int64_t{a.ymin} - b.ymax;
  return FastVectorLength(SaturateInt32(gap_x), SaturateInt32(gap_y));
}

// A positive n shrinks and a negative n grows. 0..10 inset by 5 becomes 5..5 and stays real, while
// 6 crosses the sides to 6..4 and empties the whole rectangle.
void SRect::Inset(int32_t n, SRect* rect) {
  if (rect->IsEmpty()) return;
  const int64_t xmin = int64_t{rect->xmin} + n, xmax = int64_t{rect->xmax} - n;
  const int64_t ymin = int64_t{rect->ymin} + n, ymax = int64_t{rect->ymax} - n;
  SetSaturated(rect, xmin, xmax, ymin, ymax);
}

void SRect::Outset(int32_t n, SRect* rect) { Inset(SaturateInt32(-int64_t{n}), rect); }

void SRect::ScaleBy(SRect* rect, int32_t k) {
  if (rect->IsEmpty()) return;
  const int64_t xmin = int64_t{rect->xmin} * k, xmax = int64_t{rect->xmax} * k;
  const int64_t ymin = int64_t{rect->ymin} * k, ymax = int64_t{rect->ymax} * k;
  SetSaturated(rect, xmin, xmax, ymin, ymax);
}

// Moves each side by the shift of the matching reference side, scaled by rect size over reference
// size. With reference 0..100, moved 10..120 and rect 0..50, xmin becomes 0 + 10 x 50 / 100 = 5
// and xmax 50 + 20 x 50 / 100 = 60.
void SRect::MapBetween(const SRect& reference, const SRect& moved, SRect* rect) {
  // Both sizes are read before a side is written, since the later lines need the original ones.
  const int64_t width = rect->Width();
  const int64_t height = rect->Height();
  int64_t ref_width = reference.Width();
  int64_t ref_height = reference.Height();
  if (ref_width == 0) ref_width = 1;
  if (ref_height == 0) ref_height = 1;
  rect->xmin = SaturateInt32(rect->xmin + (int64_t{moved.xmin} - reference.xmin) * width / ref_width);
  rect->xmax = SaturateInt32(rect->xmax + (int64_t{moved.xmax} - reference.xmax) * width / ref_width);
  rect->ymin = SaturateInt32(rect->ymin + (int64_t{moved.ymin} - reference.ymin) * height / ref_height);
  rect->ymax = SaturateInt32(rect->ymax + (int64_t{moved.ymax} - reference.ymax) * height / ref_height);
}

}  // namespace vxm
