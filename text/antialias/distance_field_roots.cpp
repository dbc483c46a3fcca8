// Closed-form roots: the quadratic formula with the second root from the
// product of the roots, and Cardano's cubic with the trigonometric form for
// three real roots.
#include "text/antialias/distance_field_roots.h"

#include <cmath>

namespace vxm {

// SolveCubic falls back on SolveQuadratic when the cubic term is zero, or when the constant is and
// t can be factored out. Roots come back in no fixed order.
int SolveQuadratic(double a0, double a1, double a2, double roots[2]) {
  if (a2 == 0.0) {
    if (a1 == 0.0) return 0;
    roots[0] = -a0 / a1;
    return 1;
  }
  const double d = a1 * a1 - 4.0 * a2 * a0;
  if (d == 0.0) {
    roots[0] = -a1 / (2.0 * a2);
    return 1;
  }
  if (d < 0.0) return 0;
  double s = std::sqrt(d);
  if (a1 < 0.0) s = -s;
  const double q = (s - a1) / 2.0;
  if (q == 0.0) {  // a0 = 0: the second root would be 0 / 0
    roots[0] = 0.0;
    roots[1] = -a1 / a2;
    return 2;
  }
  roots[0] = q / a2;
  roots[1] = a0 / q;
  return 2;
}

int SolveCubic(double a0, double a1, double a2, double a3, double roots[3]) {
  if (a3 == 0.0) return SolveQuadratic(a0, a1, a2, roots);
  if (a0 == 0.0) {
    // Zero is appended without a check, so it appears twice when a1 is zero as well.
    const int n = SolveQuadratic(a1, a2, a3, roots);
    roots[n] = 0.0;
    return n + 1;
  }
  const double a = a2 / a3, b = a1 / a3, c = a0 / a3;
  // With t = x - a / 3 the cubic becomes x^3 + 3px + 2q, and the sign of d tells how many real
  // roots it has. For roots 1, 2 and 3, p is -1/3, q is 0 and d is -1/27.
  const double p = (b - a * a / 3.0) / 3.0;
  const double q = (c + 2.0 * a * a * a / 27.0 - a * b / 3.0) / 2.0;
  const double d = p * p * p + q * q;
  const double shift = a / 3.0;
  if (d < 0.0) {
    const double r = 2.0 * std::sqrt(-p);
    const double cosine = -q / std::sqrt(-p * p * p);
    // Rounding can push the cosine just past 1, where acos has no value.
    const double phi = std::acos(cosine < -1.0 ? -1.0 : cosine > 1.0 ? 1.0 : cosine) / 3.0;
    constexpr double kThirdPi = 1.0471975511965976;
    roots[0] = r * std::cos(phi) - shift;
    roots[1] = -r * std::cos(phi + kThirdPi) - shift;
    roots[2] = -r * std::cos(phi - kThirdPi) - shift;
    return 3;
  }
  if (d > 0.0) {
    const double s = std::sqrt(d);
    roots[0] = std::cbrt(s - q) - std::cbrt(s + q) - shift;
    return 1;
  }
  if (q == 0.0) {
    roots[0] = -shift;
    return 1;
  }
  const double u = -std::cbrt(q);
  roots[0] = 2.0 * u - shift;
  roots[1] = -u - shift;
  return 2;
}

}  // namespace vxm
