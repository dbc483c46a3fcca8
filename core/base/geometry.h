// Points, vectors and axis-aligned rectangles in whole twips, with the fast
// fixed-point vector lengths used by the display geometry.
#pragma once

#include <cstdint>

namespace vxm {

// A point, or a vector.
struct SPoint {
  int32_t x = 0;
  int32_t y = 0;

  // Both coordinates R(coordinate x factor), factor 16.16.
  static void Scale(const SPoint& point, int32_t factor, SPoint* out);
  // b + R((a - b) x ratio) per coordinate: ratio 0 gives b, 1.0 gives a.
  static void Lerp(const SPoint& a, const SPoint& b, int32_t ratio, SPoint* out);
  static int32_t OctagonalDistance(const SPoint& a, const SPoint& b);
  static int32_t Distance(const SPoint& a, const SPoint& b);
  // FixedAtan2 of the point relative to origin (0, 0 when null), 16.16 degrees.
  static int32_t Angle(const SPoint& point, const SPoint* origin);
  static void FromPolar(int32_t length, int32_t angle, const SPoint* origin, SPoint* out);
  // Scales the vector to the given length.
  static void Normalize(SPoint* vector, int32_t length);
};

inline bool operator==(const SPoint& a, const SPoint& b) { return a.x == b.x && a.y == b.y; }

// |x| + |y| - min(|x|, |y|) / 2.
int32_t OctagonalLength(const SPoint& vector);
// Length in twips from a 65-entry table of sqrt(1 + t^2).
int32_t FastVectorLength(int32_t x, int32_t y);
inline int32_t FastVectorLength(const SPoint& vector) { return FastVectorLength(vector.x, vector.y); }
double FloatVectorLength(float x, float y);
// |a - b| <= tolerance; false when the difference is NaN.
bool NearlyEqual(double a, double b, double tolerance);

constexpr int32_t kRectEmpty = 0x7FFFFFF;
constexpr int32_t kRectHugeMin = -4194304;
constexpr int32_t kRectHugeMax = 4194303;

// An axis-aligned rectangle; empty when xmin is kRectEmpty (then all four
// sides are). A rectangle of zero width or height is not empty.
struct SRect {
  int32_t xmin = kRectEmpty;
  int32_t xmax = kRectEmpty;
  int32_t ymin = kRectEmpty;
  int32_t ymax = kRectEmpty;

  bool IsEmpty() const { return xmin == kRectEmpty; }
  void SetEmpty() { xmin = xmax = ymin = ymax = kRectEmpty; }
  void SetHuge() {
    xmin = ymin = kRectHugeMin;
    xmax = ymax = kRectHugeMax;
  }
  int64_t Width() const { return int64_t{xmax} - xmin; }
  int64_t Height() const { return int64_t{ymax} - ymin; }

  static void FromPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRect* out);
  static void FromTwoPoints(const SPoint& p, const SPoint& q, SRect* out);
  static void Offset(int32_t dx, int32_t dy, SRect* rect);
  // 0..3 the corners (xmin,ymax), (xmax,ymax), (xmax,ymin), (xmin,ymin);
  // 4..7 the side middles (bottom, right, top, left); anything else the centre.
  static void AnchorPoint(const SRect& rect, int index, SPoint* out);
  static void IncludePoint(const SPoint& point, SRect* rect);
  static void Union(const SRect& a, const SRect& b, SRect* out);
  static void Intersect(const SRect& a, const SRect& b, SRect* out);
  static bool Overlaps(const SRect& a, const SRect& b);
  static bool ContainsPoint(const SRect& rect, const SPoint& point);
  static bool ContainsRect(const SRect& a, const SRect& b);
  static bool NearlyEqual(const SRect& a, const SRect& b, int32_t tolerance);
  static int32_t DiagonalLength(const SRect& rect);
  static int32_t Distance(const SRect& a, const SRect& b);
  static void Inset(int32_t n, SRect* rect);
  static void Outset(int32_t n, SRect* rect);
  static void ScaleBy(SRect* rect, int32_t k);
  // Moves and scales rect by where moved lies relative to reference.
  static void MapBetween(const SRect& reference, const SRect& moved, SRect* rect);
};

inline bool operator==(const SRect& a, const SRect& b) {
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

}  // namespace vxm
