/*
 * Checks fixed-point division, multiplication, sines and arc tangents, mostly with 16 fractional
 * bits and angles in degrees. Division and multiplication are held to exact integers, including
 * their different treatment of negative halves. The sine table is verified first against the
 * library sine, then the interpolated lookup against the table, and then the trigonometric
 * functions against both. The arc tangent is compared with known angles and, within tolerances,
 * with std::atan.
 */
#include "core/base/fixed_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace vxm {
namespace {

constexpr int32_t kDeg = 0x10000;  // one degree in 16.16

// The expected value is a * 2^s / b, rounded and limited to 32 bits.
struct DivCase {
  int32_t a, b;
  int s;
  int32_t expected;
};

TEST(FixedDivision, RoundsAndSaturatesAsSpecified) {
  // Division by zero saturates by the sign of a, with 0 counted as positive. 2 / 3 at 16 bits is
  // 43690.67 and gives 43691. INT32_MIN / 2 starts from the magnitude 2147483647, so 1073741823.5
  // rounds away from zero to -1073741824.
  const DivCase cases[] = {
      {1, 0, 16, INT32_MAX},          {-1, 0, 16, INT32_MIN},
      {0, 0, 16, INT32_MAX},          {32768, 1, 16, INT32_MAX},
      {-32768, 1, 16, INT32_MIN},     {32767, 1, 16, 32767 << 16},
      {1, 3, 16, 21845},              {2, 3, 16, 43691},
      {-2, 3, 16, -43691},            {2, -3, 16, -43691},
      {-2, -3, 16, 43691},            {1, 2, 0, 1},  // half rounds away from zero
      {-1, 2, 0, -1},                 {INT32_MIN, 1, 0, -INT32_MAX},
      {INT32_MIN, -1, 0, INT32_MAX},  {INT32_MIN, 2, 0, -1073741824},
      {1, INT32_MIN, 31, -1},          // |-2^31| taken as 2^31 - 1
      {5, 10, 16, 32768},             {65535, 65536, 16, 65535},
      {0x7FFFFFFF, 0x7FFFFFFE, 30, 1073741825},
      {1, 1, 31, INT32_MAX},          {-1, 1, 31, INT32_MIN},
  };
  for (const DivCase& c : cases) {
    EXPECT_EQ(FixedDivShift(c.a, c.b, c.s), c.expected) << c.a << " / " << c.b << " s=" << c.s;
  }
  EXPECT_EQ(FixedDiv(1, 3), 21845);
}

// The one-division ratio of a vector's shorter and longer sides is
// FixedDiv's on the ends of the range, on halves that round up and on
// random pairs of every size.
TEST(FixedDivision, RatioOfTheShorterSideIsFixedDiv) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs = {
      {0, 1}, {1, 1}, {1, 2}, {1, 3}, {2, 3}, {0, 0x7FFFFFFF}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFE, 0x7FFFFFFF},
      {1, 0x7FFFFFFF}, {0x3FFFFFFF, 0x7FFFFFFF}, {65535, 65536}, {1, 131072}, {1, 131071}, {3, 131072}};
  std::mt19937 rng(5);
  for (int k = 0; k < 200000; ++k) {
    // The random shift spreads the longer side over many magnitudes, and adding 1 keeps the
    // divisor from being zero. The fixed seed repeats the same pairs on each run.
    const uint32_t big = 1 + (rng() >> (1 + rng() % 31));
    // The high word of the product lies between 0 and big - 1, so the first value is the shorter
    // side, as the ratio requires.
    pairs.push_back({uint32_t(uint64_t(rng()) * big >> 32), big});
  }
  for (auto [small, big] : pairs) {
    ASSERT_EQ(FixedRatio(small, big), uint32_t(FixedDiv(int32_t(small), int32_t(big)))) << small << " / " << big;
  }
}

// Negative halves differ from division: -1 / 2 there gives -1, but a product of -0.5 gives 0. For
// -3 * 0x8000 = -98304, adding 32768 gives -65536, which is -1 after the shift by 16.
TEST(FixedProduct, RoundsHalfUpTowardPositiveInfinity) {
  EXPECT_EQ(FixedMul(1, 0x8000), 1);    // +0.5 -> 1
  EXPECT_EQ(FixedMul(-1, 0x8000), 0);   // -0.5 -> 0
  EXPECT_EQ(FixedMul(3, 0x8000), 2);    // 1.5 -> 2
  EXPECT_EQ(FixedMul(-3, 0x8000), -1);  // -1.5 -> -1
  EXPECT_EQ(FixedMul(1, 0x7FFF), 0);
  EXPECT_EQ(FixedMul(100, 3 * kFixedOne), 300);
  EXPECT_EQ(FixedMul(-100, 3 * kFixedOne), -300);
}

TEST(SineTable, EntriesAreFlooredSinesOfQuarterDegrees) {
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int i = 0; i <= 360; ++i) {
    // Entry i stands for i / 4 degrees, hence pi * i / 720, scaled by 2^31. The last one, for 90
    // degrees, is 2^31 itself and needs the unsigned type.
    const long double exact = std::sin(pi * i / 720.0L) * 2147483648.0L;
    EXPECT_EQ(kSineTable[i], static_cast<uint32_t>(std::floor(exact))) << i;
  }
  EXPECT_EQ(kSineTable[360], 0x80000000u);
  // The table runs one entry past the peak, mirrored, because sin(90.25) equals sin(89.75).
  EXPECT_EQ(kSineTable[361], kSineTable[359]);
}

TEST(SineTable, LookupInterpolatesBetweenQuarterDegrees) {
  // Table points give the entry rounded to 16 bits.
  for (int i = 0; i <= 360; ++i) {
    // Table values carry 31 fractional bits; adding 2^14 before the shift by 15 rounds them to 16.
    const uint32_t expected = static_cast<uint32_t>((uint64_t{kSineTable[i]} + (1u << 14)) >> 15);
    EXPECT_EQ(SineTableLookup(i << 14), expected) << i;
  }
  // Halfway between entries 10 and 11 (2.625 degrees).
  const uint64_t mid = kSineTable[10] + ((uint64_t{kSineTable[11] - kSineTable[10]} * 8192 + 8192) >> 14);
  EXPECT_EQ(SineTableLookup((10 << 14) + 8192), static_cast<uint32_t>((mid + (1u << 14)) >> 15));
}

// Angles are degrees in 16.16, and 65536 stands for 1.0 in the results: cos(30) is 56755.84 and is
// expected as 56756.
struct TrigCase {
  int32_t angle;
  int32_t sine;
  int32_t cosine;
};

TEST(FixedTrigonometry, GivesExactValuesAtRightAngles) {
  const TrigCase cases[] = {
      {0, 0, 65536},
      {90 * kDeg, 65536, 0},
      {-90 * kDeg, -65536, 0},
      {180 * kDeg, 0, -65536},
      {270 * kDeg, -65536, 0},
      {360 * kDeg, 0, 65536},
      {450 * kDeg, 65536, 0},
      {-360 * kDeg, 0, 65536},
      {30 * kDeg, 32768, 56756},
      {-30 * kDeg, -32768, 56756},
      {210 * kDeg, -32768, -56756},
  };
  for (const TrigCase& c : cases) {
    EXPECT_EQ(FixedSin(c.angle), c.sine) << c.angle / double(kDeg);
    EXPECT_EQ(FixedCos(c.angle), c.cosine) << c.angle / double(kDeg);
  }
  EXPECT_EQ(FixedSin(8192), 143);  // 0.125 degrees
}

TEST(FixedTrigonometry, ExtremeAnglesReduceWithoutOverflow) {
  // INT32_MIN has no negation in 32 bits; the reduction must still land in range.
  for (int32_t angle : {INT32_MIN, INT32_MIN + 1, INT32_MAX}) {
    const double degrees = angle / 65536.0;
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(FixedSin(angle) / 65536.0, std::sin(radians), 1e-4) << angle;
    EXPECT_NEAR(FixedCos(angle) / 65536.0, std::cos(radians), 1e-4) << angle;
  }
}

TEST(FixedTrigonometry, TracksTheLibrarySineAtEveryTenthOfADegree) {
  for (int tenth = -3600; tenth <= 7200; ++tenth) {
    const int32_t angle = tenth * kDeg / 10;
    // The reference uses the angle after its integer division, so the truncated tenth adds no
    // error to the comparison.
    const double radians = angle / 65536.0 * 3.14159265358979323846 / 180.0;
    ASSERT_NEAR(FixedSin(angle), std::sin(radians) * 65536.0, 1.01) << tenth;
    ASSERT_NEAR(FixedCos(angle), std::cos(radians) * 65536.0, 1.01) << tenth;
  }
}

TEST(FixedTrigonometry, OtherFractionalBitCounts) {
  // f = 20 in, g = 20 out: 30 degrees is 0.5, 90 degrees is exactly 1.0.
  EXPECT_EQ(FixedSin(30 << 20, 20, 20), 1 << 19);
  EXPECT_EQ(FixedSin(90 << 20, 20, 20), 1 << 20);
  EXPECT_EQ(FixedCos(180 << 20, 20, 20), -(1 << 20));
  // f = 2: whole quarter degrees index the table directly.
  EXPECT_EQ(FixedSin(2 * 4, 2, 16), static_cast<int32_t>((uint64_t{kSineTable[8]} + (1u << 14)) >> 15));
  // One full turn and a quarter degree wraps to entry 1. With 30 bits wanted from 31, rounding
  // adds 1 and shifts by 1.
  EXPECT_EQ(FixedSin(360 * 4 + 1, 2, 30), static_cast<int32_t>((uint64_t{kSineTable[1]} + 1) >> 1));
  EXPECT_EQ(FixedAtan2(1, 1, 20, 20), 45 << 20);
  EXPECT_EQ(FixedAtan2(0, -1, 20, 8), 180 << 8);
  EXPECT_EQ(FixedAtan(1 << 20, 20, 25), 45 << 25);  // g >= 25 shifts the polynomial up
}

TEST(FixedArcTangent, GivesKnownAngles) {
  EXPECT_EQ(FixedAtan(kFixedOne), 45 * kDeg);
  EXPECT_NEAR(FixedAtan(0x8000), 26.565051177 * 65536.0, 1.0);
  EXPECT_EQ(FixedAtan(0), 0);
  EXPECT_EQ(FixedAtan(-kFixedOne), -45 * kDeg);
  // The first argument is y and the second x, so (0, -1) points along the negative x axis.
  EXPECT_EQ(FixedAtan2(0, -1), 180 * kDeg);
  EXPECT_EQ(FixedAtan2(-1, -1), -135 * kDeg);
  EXPECT_EQ(FixedAtan2(1, 0), 90 * kDeg);
  EXPECT_EQ(FixedAtan2(-1, 0), -90 * kDeg);
  EXPECT_EQ(FixedAtan2(1, 1), 45 * kDeg);
  EXPECT_EQ(FixedAtan2(0, 5), 0);
}

TEST(FixedArcTangent, PolynomialMatchesAtanAtItsNodes) {
  const double nodes[] = {0.9, 0.7, 0.5, 0.3, 0.1, 0.01, 0.001, 0.0005, 0.0001, 0.0};
  for (double node : nodes) {
    // Evaluated at 25 fractional bits in and out, as the polynomial works.
    const int32_t t = static_cast<int32_t>(std::llround(node * (1 << 20)));
    // The reference starts from the rounded t instead of the node, which keeps the conversion to
    // 20 bits out of the measured error.
    const double expected = std::atan(t / 1048576.0) * 180.0 / 3.14159265358979323846;
    EXPECT_NEAR(FixedAtanUnit(t, 20, 20) / 1048576.0, expected, 2e-5) << node;
  }
}

TEST(FixedArcTangent, StaysCloseToAtanOverTheWholeRange) {
  // 97 does not divide 65536, so the samples from -20 to 20 fall on varied fractions.
  for (int32_t t = -20 * kFixedOne; t <= 20 * kFixedOne; t += 97) {
    const double expected = std::atan(t / 65536.0) * 180.0 / 3.14159265358979323846;
    ASSERT_NEAR(FixedAtan(t) / 65536.0, expected, 1e-3) << t;
  }
  // Magnitudes beyond 1 go through 90 - atan(1/t): |INT32_MIN| is 2^31 - 1.
  EXPECT_EQ(FixedAtan(INT32_MIN), -FixedAtan(INT32_MAX));
  // The argument is just under 32768, whose arc tangent is about 89.99825 degrees.
  EXPECT_NEAR(FixedAtan(INT32_MAX) / 65536.0, std::atan(32768.0) * 180.0 / 3.14159265358979323846, 1e-4);
}

TEST(PowerOfTwo, RoundsUpToAtLeastTwo) {
  // 0 and 1 are raised to the minimum of 2, and exact powers stay as they are.
  const uint32_t cases[][2] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {1024, 1024}, {1025, 2048}, {1u << 30, 1u << 30}};
  for (const auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace vxm
