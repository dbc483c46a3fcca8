/*
 * Pins the 2D affine matrix, whose terms a to d hold either 16.16 numbers or the bits of floats
 * depending on its mode, while tx and ty are integers in both. A point maps to x' = a*x + c*y + tx
 * and y' = b*x + d*y + ty. Many expectations concern rounding, which differs between the modes,
 * and which mode a result ends up in. Several operations take operands by pointer and convert them
 * in place, so the order of checks within a test matters wherever a matrix is reused.
 */
#include "core/base/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/base/fixed_math.h"

namespace vxm {
namespace {

// Takes raw 16.16 words, so 0x10000 is 1.0 and a plain 1 is 1/65536.
SMatrix Fixed(int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx = 0, int32_t ty = 0) {
  SMatrix m;
  m.a = a, m.b = b, m.c = c, m.d = d, m.tx = tx, m.ty = ty, m.mode = kMatrixFixed;
  return m;
}

SMatrix Float(float a, float b, float c, float d, int32_t tx = 0, int32_t ty = 0) {
  SMatrix m;
  // The mode must be set before the terms, because SetFromDoubles stores them in whatever form the
  // current mode asks for.
  m.mode = kMatrixFloat;
  SMatrix::SetFromDoubles(&m, a, b, c, d, tx, ty);
  return m;
}

SPoint Apply(const SMatrix& m, SPoint p) {
  SPoint out;
  SMatrix::TransformPoint(m, p, &out);
  return out;
}

TEST(MatrixIdentity, ModeFollowsTheVersion8Rules) {
  SMatrix m = Fixed(1, 2, 3, 4, 5, 6);
  SMatrix::SetIdentity(&m, false);
  EXPECT_EQ(m.mode, kMatrixFixed);
  EXPECT_EQ(m.a, 0x10000);
  EXPECT_EQ(m.d, 0x10000);
  // Combining the words with a bitwise or gives zero only if all four are zero.
  EXPECT_EQ(m.b | m.c | m.tx | m.ty, 0);
  SMatrix::SetIdentity(&m, true);
  EXPECT_EQ(m.mode, kMatrixFloat);
  EXPECT_EQ(m.Af(), 1.0f);
  EXPECT_EQ(m.Df(), 1.0f);
  EXPECT_EQ(m.Bf(), 0.0f);
  EXPECT_EQ(m.Cf(), 0.0f);
}

TEST(MatrixTransform, FixedRoundsHalfUpFloatRoundsHalfToEven) {
  const SMatrix fixed = Fixed(0x8000, 0, 0, 0x8000);
  EXPECT_EQ(Apply(fixed, {1, 1}), (SPoint{1, 1}));
  const SMatrix real = Float(0.5f, 0, 0, 0.5f);
  // 0.5 goes to the even neighbour 0 and 1.5 to 2, whereas fixed mode turns 0.5 into 1.
  EXPECT_EQ(Apply(real, {1, 1}), (SPoint{0, 0}));
  EXPECT_EQ(Apply(real, {3, 3}), (SPoint{2, 2}));
  // Products are rounded one by one in fixed mode.
  const SMatrix skew = Fixed(0x8000, 0, 0x8000, 0x10000, 10, 20);
  // x is 0.5 + 0.5 + 10. Each half is rounded up alone, giving 1 + 1 + 10 = 12, while the float
  // version below adds first and gets 11.
  EXPECT_EQ(Apply(skew, {1, 1}), (SPoint{12, 21}));
  const SMatrix skew_f = Float(0.5f, 0, 0.5f, 1.0f, 10, 20);
  EXPECT_EQ(Apply(skew_f, {1, 1}), (SPoint{11, 21}));
  // Out-of-range float results take the x86 indefinite value.
  const SMatrix huge = Float(1e30f, 0, 0, 1.0f);
  EXPECT_EQ(Apply(huge, {1, 0}).x, INT32_MIN);
  SPoint delta;
  // The delta form leaves out the translation, so 50 and 60 have no effect.
  SMatrix::DeltaTransformPoint(Fixed(0x10000, 0, 0, 0x10000, 50, 60), {7, 8}, &delta);
  EXPECT_EQ(delta, (SPoint{7, 8}));
}

// The inline transform is TransformPoint on random fixed matrices (pure
// scales and full ones, products that wrap past 32 bits) and float ones, at
// random points of every size.
TEST(MatrixTransform, InlineTransformIsTransformPoint) {
  // The constant seed gives the same generator sequence in each run, so a failing trial number can
  // be reproduced.
  std::mt19937 rng(12);
  // A quarter of the terms are zero, to reach pure scales. The others are shifted right by 0 to 23
  // bits, which spreads them from tiny fractions to full-range words.
  auto term = [&] { return rng() % 4 == 0 ? 0 : int32_t(rng()) >> int(rng() % 24); };
  for (int trial = 0; trial < 20000; ++trial) {
    SMatrix m;
    m.mode = trial % 5 == 0 ? kMatrixFloat : kMatrixFixed;
    if (m.mode == kMatrixFloat) {
      // Yields floats from -1000 to 1000 in steps of 0.001, stored as raw bits because the matrix
      // fields are integer words.
      auto f = [&] { return SMatrix::FloatToWord(float(int32_t(rng() % 2000001) - 1000000) / 1000.0f); };
      m.a = f(), m.b = rng() % 3 ? 0 : f(), m.c = rng() % 3 ? 0 : f(), m.d = f();
    } else {
      m.a = term(), m.b = term(), m.c = term(), m.d = term();
    }
    m.tx = int32_t(rng()), m.ty = int32_t(rng());
    const SPoint p{int32_t(rng()) >> int(rng() % 24), int32_t(rng()) >> int(rng() % 24)};
    SPoint called, inlined;
    SMatrix::TransformPoint(m, p, &called);
    SMatrix::TransformPointInline(m, p, &inlined);
    ASSERT_EQ(called.x, inlined.x) << trial;
    ASSERT_EQ(called.y, inlined.y) << trial;
  }
}

TEST(MatrixTransform, RectIsTheBoundingBoxOfTheCorners) {
  SMatrix rotate;
  SMatrix::SetRotation(90 * kFixedOne, &rotate);
  SRect r, out;
  r.xmin = 0, r.xmax = 10, r.ymin = 0, r.ymax = 20;
  // A quarter turn maps (x, y) to (-y, x), so y in 0..20 becomes x in -20..0. The sides must be
  // sorted again after mapping, or the rectangle would be inverted.
  SMatrix::TransformRect(rotate, r, &out);
  EXPECT_EQ(out.xmin, -20);
  EXPECT_EQ(out.xmax, 0);
  EXPECT_EQ(out.ymin, 0);
  EXPECT_EQ(out.ymax, 10);
  // The empty marker must not go through the matrix as if it were a coordinate.
  SMatrix::TransformRect(rotate, SRect(), &out);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(MatrixTransform, WidthNeverVanishes) {
  const SMatrix tenth = Fixed(6554, 0, 0, 6554);
  // 6554/65536 is about 0.1, which would round to 0; a nonzero width is raised to 1 so that a thin
  // line stays visible. Zero itself stays zero.
  EXPECT_EQ(SMatrix::TransformWidth(tenth, 1), 1);
  EXPECT_EQ(SMatrix::TransformWidth(tenth, 0), 0);
  EXPECT_EQ(SMatrix::TransformWidth(Fixed(0x20000, 0, 0, 0x20000), 20), 40);
  EXPECT_EQ(SMatrix::TransformWidth(Float(2.0f, 0, 0, 2.0f), 20), 40);
}

TEST(MatrixConversion, FixedFloatRoundTrip) {
  SMatrix m = Fixed(0x18000, -0x4000, 3, 0x7FFFFFFF, 4, 5);
  SMatrix::ToFloat(&m);
  EXPECT_EQ(m.mode, kMatrixFloat);
  EXPECT_EQ(m.Af(), 1.5f);
  EXPECT_EQ(m.Bf(), -0.25f);
  EXPECT_EQ(m.Cf(), 3.0f / 65536.0f);
  SMatrix::ToFixed(&m);
  EXPECT_EQ(m.mode, kMatrixFixed);
  EXPECT_EQ(m.a, 0x18000);
  EXPECT_EQ(m.b, -0x4000);
  EXPECT_EQ(m.c, 3);
  EXPECT_EQ(m.d, INT32_MIN);  // 0x7FFFFFFF rounds to 2^31 as a float: out of range
  EXPECT_EQ(m.tx, 4);
  // SetFromDoubles truncates in fixed mode; SetA rounds.
  SMatrix f = Fixed(0, 0, 0, 0);
  SMatrix::SetFromDoubles(&f, 1.99999999, -1.99999999, 0.5, 1e10, 7, 8);
  // 1.99999999 * 65536 is about 131071.999. Truncation drops the fraction towards zero for either
  // sign, while SetA below rounds it up to 131072.
  EXPECT_EQ(f.a, 131071);
  EXPECT_EQ(f.b, -131071);
  EXPECT_EQ(f.c, 0x8000);
  // 1e10 does not fit in 16.16, and the out-of-range conversion yields INT32_MIN.
  EXPECT_EQ(f.d, INT32_MIN);
  SMatrix::SetA(&f, 1.99999999);
  EXPECT_EQ(f.a, 131072);
  // Setting one term leaves the others as they were.
  EXPECT_DOUBLE_EQ(f.GetC(), 0.5);
  float array[6];
  SMatrix::ToFloatArray(Fixed(0x10000, 0, 0x8000, 0x20000, -3, 9), array);
  const float point[2] = {2.0f, 4.0f};
  float mapped[2];
  TransformPointF(array, point, mapped);
  // The array holds a, b, c, d, tx, ty in that order, so x is 1.0 * 2 + 0.5 * 4 - 3 = 1.
  EXPECT_EQ(mapped[0], 2.0f + 2.0f - 3.0f);
  EXPECT_EQ(mapped[1], 8.0f + 9.0f);
}

TEST(MatrixConcat, FixedTimesFixedStaysFixed) {
  SMatrix scale = Fixed(0x20000, 0, 0, 0x30000, 10, 20);
  SMatrix move = Fixed(0x10000, 0, 0, 0x10000, 5, 5);
  SMatrix out;
  SMatrix::Concat(&scale, &move, &out);
  EXPECT_EQ(out.mode, kMatrixFixed);
  // The first operand is applied first. The translation shows the order: 10 * 1 + 5 = 15, whereas
  // moving before scaling would give 5 * 2 + 10 = 20.
  EXPECT_EQ(Apply(out, {1, 1}), Apply(move, Apply(scale, {1, 1})));
  EXPECT_EQ(out.tx, 15);
  // Aliasing the output with an operand.
  SMatrix::Concat(&scale, &move, &scale);
  EXPECT_EQ(scale.tx, 15);
  EXPECT_EQ(scale.a, 0x20000);
}

TEST(MatrixConcat, MixedModesConvertTheFixedOperandInPlace) {
  SMatrix fixed = Fixed(0x20000, 0, 0, 0x20000, 3, 4);
  SMatrix real = Float(0.5f, 0, 0, 0.5f, 1, 1);
  SMatrix out;
  SMatrix::Concat(&fixed, &real, &out);
  EXPECT_EQ(fixed.mode, kMatrixFloat);
  EXPECT_EQ(real.mode, kMatrixFloat);
  EXPECT_EQ(out.mode, kMatrixFloat);
  EXPECT_EQ(out.Af(), 1.0f);
  EXPECT_EQ(out.tx, 1 + 2);  // 1 + nearest(3 x 0.5 = 1.5) = 1 + 2
  EXPECT_EQ(out.ty, 1 + 2);
  SMatrix a = Fixed(0x10000, 0, 0, 0x10000, 2, 0), b = Fixed(0x10000, 0, 0, 0x10000, 3, 0);
  // This variant takes its operands by const reference: they stay fixed while the result is float.
  SMatrix::ConcatFloat(a, b, &out);
  EXPECT_EQ(out.mode, kMatrixFloat);
  EXPECT_EQ(out.tx, 5);
  EXPECT_EQ(a.mode, kMatrixFixed);
}

TEST(MatrixInvert, SingularAndDegenerateMatrices) {
  SMatrix out;
  // With b and c zero each axis is inverted alone, so the zero term saturates and d is still
  // inverted correctly.
  SMatrix::Invert(Fixed(0, 0, 0, 0x10000), &out, false);
  EXPECT_EQ(out.a, 0x7FFFFFFF);  // saturated division
  EXPECT_EQ(out.d, 0x10000);
  // 1 * 2 - 2 * 1 = 0, so no inverse exists and the result is the identity, with the translation
  // of 5 dropped too.
  SMatrix::Invert(Fixed(0x10000, 0x20000, 0x10000, 0x20000, 5, 5), &out, false);  // det 0
  EXPECT_TRUE(SMatrix::NearlyEqualFixed(out, Fixed(0x10000, 0, 0, 0x10000), 0));
  SMatrix::Invert(Fixed(0x10000, 0x20000, 0x10000, 0x20000, 5, 5), &out, true);
  EXPECT_EQ(out.mode, kMatrixFloat);
  EXPECT_EQ(out.Af(), 1.0f);
  // For the identity fallback the flag picks the mode, whatever the input's mode was: float goes
  // in and fixed comes out.
  SMatrix::Invert(Float(1.0f, 2.0f, 1.0f, 2.0f), &out, false);
  EXPECT_EQ(out.mode, kMatrixFixed);
  EXPECT_EQ(out.a, 0x10000);
  // A float scale with a zero term is singular too: identity instead of infinity.
  SMatrix::Invert(Float(0.0f, 0, 0, 2.0f, 10, 10), &out, true);
  EXPECT_EQ(out.mode, kMatrixFloat);
  EXPECT_EQ(out.Af(), 1.0f);
  EXPECT_EQ(out.Df(), 1.0f);
  EXPECT_EQ(out.tx, 0);
}

TEST(MatrixInvert, InverseUndoesTheTransform) {
  const SMatrix cases[] = {
      Fixed(0x20000, 0, 0, 0x8000, 100, -50),      Fixed(0x10000, 0x4000, -0x2000, 0x18000, 300, 400),
      Fixed(-0x30000, 0x10000, 0x20000, 0x5000, -7, 9), Fixed(3, 1, -1, 2, 0, 0),
      Float(2.0f, 0, 0, 0.5f, 100, -50),           Float(1.0f, 0.25f, -0.125f, 1.5f, 300, 400),
      Fixed(0x400000, 0x10000, 0, 0x400000, 3, 3),
  };
  for (const SMatrix& m : cases) {
    SMatrix inverse;
    SMatrix::Invert(m, &inverse, false);
    // When an inverse exists, the result keeps the input's mode even though the flag is false for
    // the float cases as well.
    EXPECT_EQ(inverse.mode, m.mode);
    for (SPoint p : {SPoint{1000, 2000}, SPoint{-3000, 500}, SPoint{0, 0}}) {
      const SPoint back = Apply(inverse, Apply(m, p));
      // Rounding in the first transform is magnified by the inverse, so the tolerance grows as the
      // diagonal terms shrink. With terms 2.0 and 0.5 the factor is 1 / 0.5 = 2 and the allowance
      // is 6 units.
      const double scale = std::max(1.0, std::fabs(1.0 / std::min(std::fabs(m.GetA()), std::fabs(m.GetD()))));
      EXPECT_NEAR(back.x, p.x, 3 * scale) << m.a << " " << m.mode;
      EXPECT_NEAR(back.y, p.y, 3 * scale) << m.a << " " << m.mode;
    }
  }
  // Tiny fixed terms use the unnormalised 32-bit determinant.
  SMatrix inverse;
  SMatrix::Invert(Fixed(256, 16, 0, 256), &inverse, false);
  // Both diagonal terms are 1/256, so the determinant is 1/65536, a single 16.16 unit. Dividing
  // 1/256 by it gives 256.
  EXPECT_EQ(inverse.a, 256 << 16);
  EXPECT_EQ(inverse.b, -16 << 16);
  EXPECT_EQ(inverse.c, 0);
  EXPECT_EQ(inverse.d, 256 << 16);
  // Large terms keep their precision through the normalised determinant.
  SMatrix::Invert(Fixed(0x40000000, 0, 0x1000000, 0x40000000), &inverse, false);
  // 0x40000000 is 16384.0, and 1/16384 is 4 units of 1/65536.
  EXPECT_EQ(inverse.a, 4);
  EXPECT_EQ(inverse.d, 4);
}

TEST(MatrixMapRect, MapsSourceOntoDestination) {
  SRect src, dst;
  src.xmin = 10, src.xmax = 110, src.ymin = 0, src.ymax = 50;
  dst.xmin = 0, dst.xmax = 200, dst.ymin = 100, dst.ymax = 200;
  for (bool v8 : {false, true}) {
    SMatrix m;
    // Both axes scale by 2 (200 / 100 and 100 / 50). The left edge must land on 0, so x also
    // shifts by -20.
    SMatrix::MapRectToRect(src, dst, &m, v8);
    EXPECT_EQ(m.mode, v8 ? kMatrixFloat : kMatrixFixed);
    SRect mapped;
    SMatrix::TransformRect(m, src, &mapped);
    EXPECT_EQ(mapped, dst) << v8;
  }
  SRect line;
  line.xmin = line.xmax = 5, line.ymin = 0, line.ymax = 10;
  SMatrix m;
  SMatrix::MapRectToRect(line, dst, &m, false);  // zero width counts as 1
  EXPECT_EQ(m.a, 200 << 16);
}

TEST(MatrixDecompose, RotationScaleAndSkew) {
  SMatrix rotation;
  SMatrix::SetRotation(30 * kFixedOne, &rotation);
  int32_t sx, sy, angle;
  bool skewed = true;
  SMatrix::Decompose(rotation, &sx, &sy, &angle, &skewed);
  EXPECT_NEAR(sx, 0x10000, 1);
  EXPECT_NEAR(sy, 0x10000, 1);
  // The allowance of 16 units is about 0.0002 degrees.
  EXPECT_NEAR(angle, 30 * kFixedOne, 16);
  EXPECT_FALSE(skewed);
  // The columns (1, 0) and (0.5, 1) are not perpendicular, which no scale followed by a rotation
  // can produce.
  SMatrix::Decompose(Fixed(0x10000, 0, 0x8000, 0x10000), &sx, &sy, &angle, &skewed);
  EXPECT_TRUE(skewed);
  // Scale then rotate recomposes to the same matrix in both modes.
  const SMatrix cases[] = {Fixed(0x1C000, 0x8000, -0x4000, 0xE000), Float(1.2f, -0.7f, 0.35f, 0.6f)};
  // Taken by value, since ToFixed below rewrites the matrix in place.
  for (SMatrix m : cases) {
    SMatrix::Decompose(m, &sx, &sy, &angle, &skewed);
    EXPECT_FALSE(skewed);
    SMatrix s, r, rebuilt;
    SMatrix::SetScale(sx, sy, &s);
    SMatrix::SetRotation(angle, &r);
    // Scale must come first: for unequal factors, rotating before scaling would build a different
    // matrix.
    SMatrix::Concat(&s, &r, &rebuilt);
    SMatrix::ToFixed(&m);
    // 4096 is 1/16 in 16.16, a loose bound for all the terms; the next two checks hold the
    // diagonal to 64 units, about 0.001.
    EXPECT_TRUE(SMatrix::NearlyEqualFixed(rebuilt, m, 4096));
    EXPECT_NEAR(rebuilt.a, m.a, 64);
    EXPECT_NEAR(rebuilt.d, m.d, 64);
  }
  // The skew output is optional and may be null.
  SMatrix::Decompose(rotation, &sx, &sy, &angle, nullptr);
  EXPECT_NEAR(angle, 30 * kFixedOne, 16);
}

TEST(MatrixTests, SimpleScaleNearIdentityRotatedAndNearlyEqual) {
  // Up to 16 units (1/4096) of b or c are tolerated, and both a and d must be positive, so a
  // mirrored matrix fails.
  EXPECT_TRUE(Fixed(0x10000, 16, -16, 1).IsSimpleScale());
  EXPECT_FALSE(Fixed(0x10000, 17, 0, 1).IsSimpleScale());
  EXPECT_FALSE(Fixed(0, 0, 0, 1).IsSimpleScale());
  EXPECT_TRUE(Float(2.0f, 1.0f / 4096, 0, 0.1f).IsSimpleScale());
  EXPECT_FALSE(Float(-2.0f, 0, 0, 1.0f).IsSimpleScale());
  // The same margin of 16 applies around 1.0, and the translation is ignored.
  EXPECT_TRUE(Fixed(0x10010, 16, -16, 0xFFF0, 1000, 1000).IsNearIdentity());
  EXPECT_FALSE(Fixed(0x10011, 0, 0, 0x10000).IsNearIdentity());
  EXPECT_TRUE(Float(1.0f + 1.0f / 8192, 0, 0, 1.0f).IsNearIdentity());
  EXPECT_FALSE(Float(1.01f, 0, 0, 1.0f).IsNearIdentity());
  EXPECT_TRUE(Fixed(1, 1, 0, 0).IsRotated());
  // A matrix with only b and c set, as in a quarter turn, does not count as rotated; a has to be
  // nonzero as well in the positive case above.
  EXPECT_FALSE(Fixed(0, 1, 1, 0).IsRotated());
  EXPECT_FALSE(Fixed(1, 0, 0, 1).IsRotated());

  SMatrix m1 = Fixed(0x10000, 0, 0, 0x10000, 0, 0);
  SMatrix m2 = Float(1.0f, 0, 0, 1.0f, 500, 500);  // translations are not compared
  // The last argument chooses the mode for comparing, and both operands are converted to it in
  // place, as the mode checks after each call show.
  EXPECT_TRUE(SMatrix::NearlyEqual(&m1, &m2, 0, false));
  EXPECT_EQ(m2.mode, kMatrixFixed);
  EXPECT_TRUE(SMatrix::NearlyEqual(&m1, &m2, 0, true));
  EXPECT_EQ(m1.mode, kMatrixFloat);
  SMatrix m3 = Fixed(0x10001, 0, 0, 0x10000);
  // The previous call left m1 in float mode, so this one converts it back before comparing exact
  // words.
  EXPECT_FALSE(SMatrix::NearlyEqual(&m1, &m3, 0, false));
  EXPECT_TRUE(SMatrix::NearlyEqual(&m1, &m3, 1, false));
  EXPECT_TRUE(SMatrix::NearlyEqualFixed(Fixed(1, 2, 3, 4, 5, 6), Fixed(2, 3, 4, 5, 6, 7), 1));
  // Unlike NearlyEqual, the mode-specific comparisons include the translation: here only ty
  // differs, by 2.
  EXPECT_FALSE(SMatrix::NearlyEqualFixed(Fixed(1, 2, 3, 4, 5, 6), Fixed(1, 2, 3, 4, 5, 8), 1));
  // The limit is inclusive: d differs by exactly 0.5.
  EXPECT_TRUE(SMatrix::NearlyEqualFloat(Float(1, 2, 3, 4, 5, 6), Float(1, 2, 3, 4.5f, 5, 6), 0.5f));
  EXPECT_FALSE(SMatrix::NearlyEqualFloat(Float(1, 2, 3, 4, 5, 6), Float(1, 2, 3, 4, 5, 7), 0.5f));
}

TEST(MatrixRotation, FloatRotationMatchesFixed) {
  SMatrix fixed, real;
  // The fixed version takes degrees in 16.16 and the float version plain degrees, hence the
  // different arguments for the same angle.
  SMatrix::SetRotation(45 * kFixedOne, &fixed);
  SMatrix::SetFloatRotation(45.0f, &real);
  EXPECT_EQ(real.mode, kMatrixFloat);
  EXPECT_NEAR(real.GetA(), fixed.GetA(), 1e-4);
  EXPECT_NEAR(real.GetB(), fixed.GetB(), 1e-4);
  EXPECT_NEAR(real.GetC(), fixed.GetC(), 1e-4);
  EXPECT_NEAR(real.GetD(), fixed.GetD(), 1e-4);
  SMatrix scale;
  SMatrix::SetFloatScale(2.0f, 3.0f, &scale);
  EXPECT_EQ(Apply(scale, {10, 10}), (SPoint{20, 30}));
}

}  // namespace
}  // namespace vxm
