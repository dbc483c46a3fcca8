/*
 * Checks the classification of special doubles and the remainder, truncation and rounding helpers
 * at signed zeros, NaN, infinities and halves.
 */
#include "core/base/double_helpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace vxm {
namespace {

TEST(DoubleHelpers, NaNAndInfinityByBitPattern) {
  // NaN compares unequal even to itself, so the bits are compared instead.
  EXPECT_EQ(std::bit_cast<uint64_t>(MakeNaN()), 0x7FF8000000000000u);
  EXPECT_EQ(MakeInfinity(), INFINITY);
  EXPECT_EQ(IsInfinite(INFINITY), 1);
  EXPECT_EQ(IsInfinite(-INFINITY), -1);
  EXPECT_EQ(IsInfinite(NAN), 0);
  EXPECT_EQ(IsInfinite(1e308), 0);
  EXPECT_TRUE(IsNaN(MakeNaN()));
  EXPECT_TRUE(IsNaN(-NAN));
  // An all-ones exponent with any nonzero fraction is NaN, even with just the lowest bit set.
  EXPECT_TRUE(IsNaN(std::bit_cast<double>(uint64_t{0x7FF0000000000001})));
  EXPECT_FALSE(IsNaN(INFINITY));
  EXPECT_FALSE(IsNaN(0.0));
}

TEST(DoubleHelpers, EqualityRemainderTruncationRounding) {
  EXPECT_TRUE(NumbersEqual(0.0, -0.0));
  EXPECT_TRUE(NumbersEqual(INFINITY, INFINITY));
  EXPECT_FALSE(NumbersEqual(NAN, NAN));
  EXPECT_TRUE(std::isnan(SafeFmod(5, 0)));
  EXPECT_TRUE(std::isnan(SafeFmod(5, -0.0)));
  EXPECT_TRUE(std::isnan(SafeFmod(5, NAN)));
  EXPECT_EQ(SafeFmod(5.5, 2), 1.5);
  EXPECT_EQ(SafeFmod(-5.5, 2), -1.5);
  EXPECT_EQ(SafeFmod(5, INFINITY), 5);
  EXPECT_EQ(TruncateTowardZero(2.7), 2);
  EXPECT_EQ(TruncateTowardZero(-2.7), -2);
  EXPECT_TRUE(std::isnan(TruncateTowardZero(NAN)));
  EXPECT_EQ(TruncateTowardZero(-INFINITY), -INFINITY);
  EXPECT_EQ(RoundHalfUp(2.5), 3);
  // Halves go toward positive infinity: -2.5 + 0.5 floors to -2, while -2.6 + 0.5 is -2.1 and
  // floors to -3.
  EXPECT_EQ(RoundHalfUp(-2.5), -2);
  EXPECT_EQ(RoundHalfUp(-2.6), -3);
}

}  // namespace
}  // namespace vxm
