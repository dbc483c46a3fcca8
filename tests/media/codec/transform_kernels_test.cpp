// The transforms and sums: golden cases and every vector form against the plain one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/codec/dct.h"
#include "media/codec/pixel_kernels.h"
#include "media/codec/h263/quant_tables.h"

namespace vxm {
namespace {

TEST(Transforms, FlatBlockIsPureDcAndInvertsExactly) {
  alignas(16) int16_t in[64];
  alignas(16) int32_t f[64];
  for (auto& s : in) s = 100;
  ForwardDct8x8(in, f);
  // The forward transform scales the DC term to 8 times the mean, 8 * 100 = 800, and the inverse
  // takes that factor out again.
  EXPECT_EQ(f[0], 800);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(f[i], 0) << i;
  alignas(16) int16_t out[64];
  InverseDct8x8(f, out);
  for (int16_t s : out) EXPECT_EQ(s, 100);
}

TEST(Transforms, ForwardSse2EqualsPlainOnRandomBlocks) {
  std::mt19937 rng(7);
  // Differences of two 8-bit samples span -255 to 255, the range of a residual block.
  std::uniform_int_distribution<int> d(-255, 255);
  for (int trial = 0; trial < 5000; ++trial) {
    alignas(16) int16_t in[64];
    for (auto& s : in) s = static_cast<int16_t>(d(rng));
    alignas(16) int32_t a[64], b[64];
    ForwardDct8x8(in, a);
    ForwardDct8x8Sse2(in, b);
    ASSERT_EQ(0, memcmp(a, b, sizeof a)) << trial;
  }
}

TEST(Transforms, InverseRoundTripsWithinOneLevel) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> d(0, 255);
  for (int trial = 0; trial < 500; ++trial) {
    alignas(16) int16_t in[64], out[64];
    alignas(16) int32_t f[64];
    for (auto& s : in) s = static_cast<int16_t>(d(rng));
    ForwardDct8x8(in, f);
    InverseDct8x8(f, out);
    // Coefficients are rounded to integers, so a sample may come back one level off, but no more.
    for (int i = 0; i < 64; ++i) ASSERT_LE(std::abs(in[i] - out[i]), 1);
  }
}

// Sparse and dense coefficient blocks in the dequantiser's range.
void RandomCoefficients(std::mt19937& rng, int32_t* c) {
  std::uniform_int_distribution<int> pick(0, 3), value(-2048, 2047), small(-40, 40);
  // Mode 0 sets the DC term alone, 1 fills the whole block, and 2 and 3 set about one coefficient
  // in four, with small or full-range values. The mix reaches rows with and without AC terms.
  int mode = pick(rng);
  for (int i = 0; i < 64; ++i) c[i] = 0;
  if (mode == 0) {
    c[0] = value(rng);
  } else if (mode == 1) {
    for (int i = 0; i < 64; ++i) c[i] = value(rng);
  } else {
    for (int i = 0; i < 64; ++i)
      if (pick(rng) == 0) c[i] = mode == 2 ? small(rng) : value(rng);
  }
}

TEST(Transforms, BiasedInverseSse2EqualsPlainForDequantisedRange) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 20000; ++trial) {
    alignas(16) int32_t c1[64], c2[64];
    RandomCoefficients(rng, c1);
    // Both forms get their own copy, so the comparison holds even if one of them works in its
    // input.
    memcpy(c2, c1, sizeof c1);
    // A stride of 10 differs from the block width and shows a form that ignores the stride. The
    // two spare columns are left out of the comparison.
    uint16_t a[8 * 10], b[8 * 10];
    InverseDct8x8Biased(c1, a, 10);
    InverseDct8x8BiasedSse2(c2, b, 10);
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 8; ++k) ASSERT_EQ(a[r * 10 + k], b[r * 10 + k]) << trial;
  }
}

TEST(Transforms, BiasedInverseClampsExceptDcOnlyRows) {
  alignas(16) int32_t c[64] = {};
  uint16_t out[64];
  c[0] = -300 * 8;  // flat residual -300: every row is DC-only, unclamped
  InverseDct8x8Biased(c, out, 8);
  // The bias of 256 gives -44, which wraps in the unsigned output; the cast brings the sign back.
  EXPECT_EQ(static_cast<int16_t>(out[0]), -300 + 256);
  // With an AC term the rows carry AC and are clamped to 0..511.
  int32_t c2[64] = {};
  c2[0] = -300 * 8;
  // An AC term of 40 moves samples by about 7 at most, so they stay near -44 and clamp to 0. With
  // +300 they lie near 556 and clamp to 511.
  c2[1] = 40;
  InverseDct8x8Biased(c2, out, 8);
  for (uint16_t s : out) EXPECT_EQ(s, 0);
  int32_t c3[64] = {};
  c3[0] = 300 * 8;
  c3[1] = 40;
  InverseDct8x8Biased(c3, out, 8);
  for (uint16_t s : out) EXPECT_EQ(s, 511);
}

TEST(PixelKernels, SadStopsEarlyAtTheLimit) {
  std::vector<uint8_t> a(16 * 16, 10), b(16 * 16, 0);
  EXPECT_EQ(Sad16x16(a.data(), 16, b.data(), 16, 0), 0u);
  // 131072 is above the largest possible sum, 256 * 255 = 65280, so this limit never stops the
  // loop. The full sum is 256 * 10 = 2560.
  EXPECT_EQ(Sad16x16(a.data(), 16, b.data(), 16, 131072), 2560u);
  EXPECT_EQ(Sad16x16(a.data(), 16, b.data(), 16, 300), 320u);  // two rows, then stop
}

TEST(PixelKernels, Sad8x8SaturatesRowPairsAt255) {
  uint8_t a[8 * 8] = {}, b[8 * 8] = {};
  a[0] = 200;  // row 0
  a[8] = 100;  // row 1, same column
  EXPECT_EQ(Sad8x8(a, 8, b, 8, 131072), 255u);
  EXPECT_EQ(Sad8x8Sse2(a, 8, b, 8, 131072), 255u);
  // Rows 0 and 1 add up to 300 in one column and saturate at 255. Row 2 belongs to the next pair,
  // so its 100 is added in full: 255 + 100 = 355. The plain form has to copy this saturation to
  // match the vector one.
  a[16] = 100;  // row 2 pairs with row 3
  EXPECT_EQ(Sad8x8(a, 8, b, 8, 131072), 355u);
}

TEST(PixelKernels, VectorSumsEqualPlainOnRandomBlocks) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> d(0, 255);
  std::vector<uint8_t> a(40 * 20), b(40 * 20);
  for (int trial = 0; trial < 2000; ++trial) {
    for (auto& s : a) s = static_cast<uint8_t>(d(rng));
    // On odd trials b is fresh noise. On even ones every byte grows by 0 to 8 from its own last
    // value, capped at 255, which gives blocks with many high samples.
    for (auto& s : b) s = static_cast<uint8_t>(trial % 2 ? d(rng) : std::min(255, s + d(rng) % 9));
    // Offsets 0 to 6 start the source at addresses that are mostly not multiples of 16, as motion
    // search does.
    const int off = trial % 7;
    ASSERT_EQ(Sad16x16(a.data() + off, 40, b.data(), 40, 131072),
              Sad16x16Sse2(a.data() + off, 40, b.data(), 40, 131072));
    ASSERT_EQ(Sad8x8(a.data() + off, 40, b.data() + 1, 40, 131072),
              Sad8x8Sse2(a.data() + off, 40, b.data() + 1, 40, 131072));
    ASSERT_EQ(Sum8x8(a.data() + off, 40), Sum8x8Sse2(a.data() + off, 40));
  }
}

TEST(PixelKernels, HalfSampleAveragesRoundUp) {
  uint8_t src[9 * 9], dst[9 * 9];
  // The row length of 9 is odd, so the second row starts with 3 where the first starts with 0. The
  // ninth column and row are there because half-sample averages read one sample past the block.
  for (int i = 0; i < 81; ++i) src[i] = static_cast<uint8_t>(i % 2 ? 3 : 0);
  AverageBlock8H(dst, 9, src);
  EXPECT_EQ(dst[0], 2);  // (0 + 3 + 1) >> 1
  AverageBlock8HV(dst, 9, src);
  EXPECT_EQ(dst[0], (0 + 3 + 3 + 0 + 2) >> 2);
}

// For Quantise the fields mean what they say. The Dequantise table reuses the struct the other way
// round: coefficient holds the level put in, and level holds the expected coefficient.
struct QuantCase {
  int q, coefficient, level;
};

TEST(QuantTables, QuantiseAndDequantiseFollowTheReconstructionRule) {
  BuildQuantTable();
  BuildDequantTable();
  // These rows fit (|c| - q / 2) / (2 q) with integer division and the sign put back. For q = 31,
  // 77 - 15 = 62 gives 62 / 62 = 1, while 76 falls one short and gives 0.
  const QuantCase quant[] = {{1, 2040, 1020}, {31, 2040, 32}, {31, -2040, -32}, {2, 5, 1},
                             {2, 4, 0},       {31, 76, 0},    {31, 77, 1},      {1, 1, 0}};
  for (const auto& c : quant)
    EXPECT_EQ(Quantise(c.q, c.coefficient), c.level) << c.q << " " << c.coefficient;
  // These rows fit q (2 |level| + 1), less 1 when q is even: q = 2 and level 1 give 6 - 1 = 5.
  // Level 0 stays 0, and 31 * 2047 is clipped to 2047.
  const QuantCase dequant[] = {{1, 1, 3},   {3, 1, 9},        {2, 1, 5},
                               {2, -1, -5}, {31, 1023, 2047}, {5, 0, 0}};
  for (const auto& c : dequant)
    EXPECT_EQ(Dequantise(c.q, c.coefficient), c.level) << c.q << " " << c.coefficient;
}

}  // namespace
}  // namespace vxm
