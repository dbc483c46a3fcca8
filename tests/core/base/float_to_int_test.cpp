/*
 * Checks the conversion of doubles to 32-bit integers, by nearest value and by truncation, and the
 * narrowing of doubles to float. Input outside the range yields INT32_MIN, which is also a valid
 * result, so the value alone does not reveal a failure. The nearest conversion is tested under
 * each rounding mode and then against a reference built on std::floor.
 */
#include "core/base/float_to_int.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <vector>

namespace vxm {
namespace {

TEST(FloatToInt, OutOfRangeAndNaNGiveTheIndefiniteInteger) {
  // 2147483647.5 is a tie whose even neighbour is 2^31, already out of range; truncating
  // 2147483647.9 below still fits.
  const double bad[] = {NAN, INFINITY, -INFINITY, 2147483648.0, -2147483649.0, 1e300, -1e300, 2147483647.5};
  for (double v : bad) {
    EXPECT_EQ(NearestInt32(v), INT32_MIN) << v;
    EXPECT_EQ(NearestSingleInt32(v), INT32_MIN) << v;
  }
  EXPECT_EQ(TruncateInt32(NAN), INT32_MIN);
  EXPECT_EQ(TruncateInt32(2147483648.0), INT32_MIN);
  EXPECT_EQ(TruncateInt32(-2147483649.0), INT32_MIN);
  EXPECT_EQ(TruncateInt32(2147483647.9), INT32_MAX);
  EXPECT_EQ(TruncateInt32(-2147483648.9), INT32_MIN);
  EXPECT_EQ(TruncateInt32(-1.9), -1);
  // 2147483520 is the largest float below 2^31.
  EXPECT_EQ(NearestSingleInt32(2147483583.0), 2147483520);
  // Floats just below 2^31 are 128 apart, so this value is a tie between 2147483520 and 2^31.
  EXPECT_EQ(NearestSingleInt32(2147483584.0), INT32_MIN);  // rounds to 2^31 as a float
}

TEST(FloatToInt, NearestRoundsTiesToEvenInEveryRoundingMode) {
  // 0.49999999999999994 catches rounding by adding 0.5, since that sum becomes 1.0 in double
  // arithmetic.
  struct Case {
    double value;
    int32_t expected;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {0.49999999999999994, 0},
               {2.5000001, 3}, {-2147483648.5, INT32_MIN}, {2147483646.5, 2147483646}};
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    for (const Case& c : cases) EXPECT_EQ(NearestInt32(c.value), c.expected) << c.value << " mode " << mode;
  }
  // The mode outlives the test unless it is put back. EXPECT in the loop lets a failure still
  // reach this line, where ASSERT would return early.
  std::fesetround(FE_TONEAREST);
}

// The nearest integer is the floor stepped up past a half (ties to even),
// as std::floor gives it, on integers, halves and their neighbours on both
// sides of zero and on random values of every size within the range.
TEST(FloatToInt, NearestIsTheFlooredFormOnEveryValue) {
  // 2.5 floors to 2, which is even and stays; -2.5 floors to -3, which is odd and steps up to -2.
  // The 64-bit integer leaves room for a step past INT32_MAX.
  auto floored = [](double v) {
    const double f = std::floor(v);
    int64_t r = int64_t(f);
    if (v - f > 0.5 || (v - f == 0.5 && (r & 1))) ++r;
    return r > INT32_MAX ? kIntegerIndefinite : int32_t(r);
  };
  std::vector<double> values = {0.0, -0.0, 1e-300, -1e-300, 2147483647.0, 2147483647.4999998, -2147483648.0,
                                -2147483648.4999998, 0.5000000000000001};
  for (int i = -40; i <= 40; ++i) {
    for (double d : {0.0, 0.5, 0.25, 0.75}) {
      const double v = i + d;
      values.insert(values.end(), {v, std::nextafter(v, INFINITY), std::nextafter(v, -INFINITY)});
    }
  }
  std::mt19937_64 rng(8);
  for (int k = 0; k < 100000; ++k) {
    // 53 random bits over 2^53 give a fraction below 1, and the exponent of at most 31 keeps the
    // value below 2^31.
    const double v = std::ldexp(double(rng() >> 11) / 9007199254740992.0, int(rng() % 32));
    values.push_back(rng() % 2 ? v : -v);
  }
  for (double v : values) ASSERT_EQ(NearestInt32(v), floored(v)) << v;
}

TEST(FloatToInt, SingleRoundingDoesNotOverflow) {
  EXPECT_EQ(SingleFromDouble(1e300), INFINITY);
  EXPECT_EQ(SingleFromDouble(-1e300), -INFINITY);
  // This literal lies slightly above FLT_MAX but nearer to it than to the next step, so it rounds
  // down instead of becoming infinite.
  EXPECT_EQ(SingleFromDouble(3.4028235e38), FLT_MAX);
  EXPECT_TRUE(std::isnan(SingleFromDouble(NAN)));
  EXPECT_EQ(SingleFromDouble(0.1), 0.1f);
}

}  // namespace
}  // namespace vxm
