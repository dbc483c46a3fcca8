#include "core/base/random.h"

#include <gtest/gtest.h>

namespace vxm {
namespace {

// Reference written from the rule with 64-bit arithmetic, reduced to 32 bits
// after each step.
int64_t Signed32(int64_t v) {
  v &= 0xFFFFFFFF;
  return v >= 0x80000000 ? v - 0x100000000 : v;
}
int64_t ArithmeticShift(int64_t v, int n) {
  int64_t s = Signed32(v);
  int64_t d = int64_t{1} << n;
  return s >= 0 ? s / d : -((-s + d - 1) / d);  // floor division
}
int32_t ReferenceNoiseHash(int32_t x) {
  const int64_t u = x & 0xFFFFFFFFll;
  const int64_t y = (((u << 13) ^ u) - ArithmeticShift(u, 21)) & 0xFFFFFFFF;
  const uint64_t uy = static_cast<uint64_t>(y);
  const uint64_t square = (uy * uy) & 0xFFFFFFFF;
  const uint64_t inner = (square * 15731 + 789221) & 0xFFFFFFFF;
  const int64_t z = static_cast<int64_t>(((inner * uy - 771171059) & 0x7FFFFFFF) + uy);
  const int64_t zz = z & 0xFFFFFFFF;
  return static_cast<int32_t>(Signed32(((zz << 13) ^ zz) - ArithmeticShift(zz, 21)));
}

TEST(NoiseHash, MatchesGoldenValuesAndTheReference) {
  const struct {
    int32_t x, hash;
  } golden[] = {{0, 1235843709}, {1, -288242957}, {-1, -524010894}, {12345, -104729739},
                {INT32_MAX, -1550080524}, {INT32_MIN, 1284888316}};
  for (const auto& g : golden) EXPECT_EQ(NoiseHash(g.x), g.hash) << g.x;
  for (int64_t x = INT32_MIN; x <= INT32_MAX; x += 7919 * 104729) {
    ASSERT_EQ(NoiseHash(static_cast<int32_t>(x)), ReferenceNoiseHash(static_cast<int32_t>(x))) << x;
  }
}

TEST(RandomGenerator, SequenceFromAKnownSeedFollowsTheShiftRegister) {
  RandomState state;
  state.value = 12345;
  state.taps = kRandomTaps;
  const int32_t golden[] = {81666754, 1538388318, 922769477, 1491069488, 474929855};
  for (int32_t expected : golden) EXPECT_EQ(NextRandom(&state), expected);

  RandomState a{987654321, kRandomTaps};
  uint32_t lfsr = 987654321;
  for (int i = 0; i < 10000; ++i) {
    const uint32_t out = lfsr & 1;
    lfsr >>= 1;
    if (out) lfsr ^= 0x48000000;
    const int32_t expected = ReferenceNoiseHash(static_cast<int32_t>(lfsr * 71u)) & 0x7FFFFFFF;
    const int32_t got = NextRandom(&a);
    ASSERT_EQ(got, expected) << i;
    ASSERT_GE(got, 0);
  }
}

TEST(RandomGenerator, FreshStateSeedsFromTheClock) {
  RandomState state;
  const int32_t first = NextRandom(&state);
  EXPECT_GE(first, 0);
  EXPECT_EQ(state.taps, kRandomTaps);
  EXPECT_LT(state.value, 0x80000000u);
}

TEST(RandomGenerator, BelowStaysInRange) {
  RandomState state{4242, kRandomTaps};
  EXPECT_EQ(RandomBelow(0, &state), 0);
  EXPECT_EQ(RandomBelow(-5, &state), 0);
  int seen[6] = {};
  for (int i = 0; i < 6000; ++i) {
    const int32_t r = RandomBelow(6, &state);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 6);
    ++seen[r];
  }
  for (int count : seen) EXPECT_GT(count, 800);
}

}  // namespace
}  // namespace vxm
