/*
 * Compares the quadratic and cubic solvers with polynomials whose roots are known, then checks the
 * cubic solver by substituting its roots into random polynomials. Coefficients run from the
 * constant term upwards, and a repeated root is reported once. The tables include zero leading
 * coefficients, where the solver has to fall back to a lower degree.
 */
#include "text/antialias/distance_field_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vxm {
namespace {

// Lets the tables list roots in ascending order without requiring the solvers to return them that
// way.
std::vector<double> Sorted(const double* roots, int n) {
  std::vector<double> v(roots, roots + n);
  std::sort(v.begin(), v.end());
  return v;
}

struct QuadraticCase {
  double a0, a1, a2;
  std::vector<double> roots;
};

TEST(DistanceFieldRoots, Quadratics) {
  const QuadraticCase cases[] = {
      {-6, 1, 1, {-3, 2}},     // (t + 3)(t - 2)
      {6, -5, 1, {2, 3}},      // a1 < 0
      {1, 2, 1, {-1}},         // double root
      {1, 0, 1, {}},           // no real root
      {4, 2, 0, {-2}},         // linear
      {4, 0, 0, {}},           // constant
      {0, -2, 1, {0, 2}},      // a root at 0 with a1 < 0
      {0, 3, 1, {-3, 0}},      // a root at 0 with a1 > 0
      {-0.25, 0, 1, {-0.5, 0.5}},
  };
  for (const QuadraticCase& c : cases) {
    double roots[2];
    const int n = SolveQuadratic(c.a0, c.a1, c.a2, roots);
    // Must be an assertion: the loop below indexes the expected roots by n, so a wrong count would
    // read past one of the lists.
    ASSERT_EQ(n, static_cast<int>(c.roots.size())) << c.a0 << " " << c.a1 << " " << c.a2;
    const std::vector<double> got = Sorted(roots, n);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k], c.roots[k], 1e-12) << c.a0 << " " << c.a1 << " " << c.a2;
  }
}

struct CubicCase {
  double a0, a1, a2, a3;
  std::vector<double> roots;
};

TEST(DistanceFieldRoots, Cubics) {
  const CubicCase cases[] = {
      {-6, 11, -6, 1, {1, 2, 3}},        // three real roots
      {6, -5, -2, 1, {-2, 1, 3}},
      {-1, 0, 0, 1, {1}},                // one real root
      {8, 0, 0, 1, {-2}},
      {0, 2, -3, 1, {0, 1, 2}},          // a0 = 0: the quadratic and 0
      {-2, -3, 0, 1, {-1, 2}},           // D = 0: (t + 1)^2 (t - 2)
      {1, 3, 3, 1, {-1}},                // triple root
      {-6, 1, 1, 0, {-3, 2}},            // a3 = 0
      {0.25, -1.5, 3, -2, {0.5}},        // -2 (t - 0.5)^3
  };
  for (const CubicCase& c : cases) {
    double roots[3];
    const int n = SolveCubic(c.a0, c.a1, c.a2, c.a3, roots);
    ASSERT_EQ(n, static_cast<int>(c.roots.size())) << c.a0 << " " << c.a1 << " " << c.a2 << " " << c.a3;
    const std::vector<double> got = Sorted(roots, n);
    // Looser than the quadratic tolerance because repeated roots are ill-conditioned: near a
    // triple root, an error of 1e-18 in the value moves the root by 1e-6.
    for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k], c.roots[k], 1e-6) << c.a0 << " " << c.a1 << " " << c.a3;
  }
}

TEST(DistanceFieldRoots, CubicRootsSatisfyRandomCubics) {
  uint32_t seed = 99;
  // A linear congruential generator that relies on unsigned wraparound. The upper 24 bits are
  // scaled to the range from -2 up to but not including 2, and the fixed seed makes a failing
  // polynomial come back on each run.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / (1 << 24) * 4 - 2;
  };
  for (int k = 0; k < 500; ++k) {
    const double a0 = next(), a1 = next(), a2 = next(), a3 = next();
    double roots[3];
    const int n = SolveCubic(a0, a1, a2, a3, roots);
    ASSERT_GE(n, 1);  // every true cubic has a real root
    for (int i = 0; i < n; ++i) {
      const double t = roots[i];
      const double value = ((a3 * t + a2) * t + a1) * t + a0;
      // The sum of the term sizes measures how much rounding to expect. A small a3 can give a root
      // far from 0 whose large terms cancel, so an absolute limit alone would be too strict there.
      const double scale = std::fabs(a3 * t * t * t) + std::fabs(a2 * t * t) + std::fabs(a1 * t) + std::fabs(a0);
      EXPECT_LT(std::fabs(value), 1e-8 * std::max(scale, 1.0)) << a0 << " " << a1 << " " << a2 << " " << a3;
    }
  }
}

}  // namespace
}  // namespace vxm
