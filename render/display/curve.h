// Curve: one quadratic Bezier segment (a line is a degenerate curve), with
// splitting, bounds, flatness measures, cubic conversion and ray crossings.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

// ((a + b) >> 1) per coordinate, arithmetic shifts.
SPoint Midpoint(const SPoint& a, const SPoint& b);

struct Curve {
  int32_t x0 = 0, y0 = 0, cx = 0, cy = 0, x1 = 0, y1 = 0;
  int32_t isLine = 0;

  SPoint P0() const { return {x0, y0}; }
  SPoint C() const { return {cx, cy}; }
  SPoint P1() const { return {x1, y1}; }

  static Curve Make(const SPoint& p0, const SPoint& c, const SPoint& p1);
  static Curve MakeLine(const SPoint& p0, const SPoint& p1);
  static void Reverse(const Curve& src, Curve* dst);
  // Anchors plus the control point (unless a line).
  static void Bounds(const Curve& curve, SRect* out);
  // Anchors plus the extreme point on each axis.
  static void ExactBounds(const Curve& curve, SRect* out);
  static int32_t AxisExtreme(int32_t p0, int32_t c, int32_t p1);
  // Octagonal length of chord midpoint minus control point; 0 for lines.
  static int32_t Deviation(const Curve& curve);
  static void SplitHalf(const Curve& curve, Curve* first, Curve* second);
  // Splits at the 16.16 parameter t.
  static void SplitAt(const Curve& curve, int32_t t, Curve* first, Curve* second);
  static bool IsSharplyBent(const Curve& curve);
  // A curve from q0 to q1 that follows this curve's shape.
  static Curve MakeSimilar(const Curve& curve, const SPoint& q0, const SPoint& q1);
  static void ToCubic(const Curve& curve, SPoint out[4]);
  // Crossings of the ray from point toward +x (16-bit count).
  static uint16_t CrossingCount(const Curve& curve, const SPoint& point, uint16_t depth = 0);
};

}  // namespace vxm
