// Clamping and number reads of the natives' argument helpers.
#include "builtins/language/value_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vxm::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ValueHelpers, ClampKeepsNaNAndLetsTheLowBoundWin) {
  struct Case {
    double value, low, high, expected;
  };
  // The low bound is tested first: with low 10 and high 0, 5 becomes 10, while 12 passes it and
  // becomes 0. A NaN bound compares false and so has no effect.
  const Case cases[] = {
      {300, 0, 255, 255}, {-1, 0, 255, 0}, {5, 10, 0, 10}, {12, 10, 0, 0},
      {-kInf, 0, 1, 0},   {7, kNaN, 5, 5}, {7, 9, kNaN, 9}, {3, 0, 255, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampDouble(c.value, c.low, c.high), c.expected) << c.value << " " << c.low << " " << c.high;
    EXPECT_EQ(ClampFloat(static_cast<float>(c.value), static_cast<float>(c.low), static_cast<float>(c.high)),
              static_cast<float>(c.expected));
  }
  // NaN never equals itself, so these cases cannot be rows of the table.
  EXPECT_TRUE(std::isnan(ClampDouble(kNaN, 0, 255)));
  EXPECT_TRUE(std::isnan(ClampFloat(std::nanf(""), 0, 255)));
}

TEST(ValueHelpers, MaxGivesTheSecondUnlessTheFirstIsGreater) {
  // A comparison with NaN is false, so the second argument is returned whichever side the NaN is
  // on.
  EXPECT_EQ(MaxDouble(kNaN, 3), 3);
  EXPECT_TRUE(std::isnan(MaxDouble(3, kNaN)));
  // The two zeros compare equal, so the second one comes back with its sign.
  EXPECT_FALSE(std::signbit(MaxDouble(-0.0, 0.0)));
  EXPECT_TRUE(std::signbit(MaxDouble(0.0, -0.0)));
  EXPECT_EQ(MaxDouble(4, 3), 4);
}

TEST(ValueHelpers, IntegerConversionWrapsModulo2To32) {
  // The fraction is cut first: 2147483648.7 becomes 2^31, which wraps to INT32_MIN. Infinities and
  // NaN give 0.
  const std::pair<double, int32_t> cases[] = {
      {2147483648.7, INT32_MIN}, {-1.9, -1}, {-4294967297.0, -1}, {4294967296.0, 0},
      {kInf, 0},                 {kNaN, 0},  {4294967295.0, -1},  {-268435456, -268435456},
  };
  for (const auto& [d, expected] : cases) EXPECT_EQ(ToInt32(d), expected) << d;
}

}  // namespace
}  // namespace vxm::test
