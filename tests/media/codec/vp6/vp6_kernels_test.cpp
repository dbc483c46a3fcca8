// The VP6 pixel kernels against hand-computed results: sub-sample
// prediction, the prediction loop filter, the inverse transforms and the
// reconstruction kernels, and the kernel table.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "media/codec/vp6/vp6_kernels.h"

#include "media/codec/cpu_features.h"

namespace vxm {
namespace {

// Pins down the plain kernels with small inputs whose results are written out or rebuilt by a
// short formula, then holds the vector tables to the plain table on random data. The second half
// leans on the first: bit-for-bit agreement says something about a vector kernel only because the
// plain one is checked on its own. Generators have fixed seeds, so a failing trial number can be
// reproduced. Many output buffers are filled beforehand and compared whole, so a write outside the
// block shows up as well as a wrong sample.
constexpr int kStride = 32;

// A 32x32 picture with a margin of 8 samples above and to the left of position (0, 0), which lets
// filters reach to negative rows and columns inside the array.
struct Plane {
  uint8_t samples[32 * 32];
  // Row and column may each run from -8 to 23; At(0, 0) is samples[264], and nothing checks the
  // range.
  uint8_t* At(int r, int c) { return samples + (r + 8) * kStride + c + 8; }
  explicit Plane(uint8_t fill = 0) { std::memset(samples, fill, sizeof samples); }
};

// Magnitudes up to t pass unchanged, those between t and 2t fall back towards zero as 2t - |v|
// with the sign kept, and from 2t on the result is 0. With t = 8, 9 gives 16 - 9 = 7 and -12 gives
// -(16 - 12) = -4; with t = 0 everything gives 0.
TEST(Vp6KernelsTest, BoundFollowsItsThreeRanges) {
  struct Case {
    int v, t, expected;
  } cases[] = {{8, 8, 8},   {-8, 8, -8}, {15, 8, 1},  {-15, 8, -1}, {16, 8, 0},
               {-40, 8, 0}, {0, 0, 0},   {3, 0, 0},   {9, 8, 7},    {-12, 8, -4}};
  for (const Case& c : cases) EXPECT_EQ(Vp6Bound(c.v, c.t), c.expected) << c.v << " " << c.t;
}

TEST(Vp6KernelsTest, PositionZeroReproducesTheSource) {
  Plane p;
  std::mt19937 random(5);
  for (uint8_t& s : p.samples) s = uint8_t(random());
  for (int set = 0; set < 17; ++set)
    for (int fourTap = 0; fourTap < 2; ++fourTap) {
      // The second pointer is one column to the right because equal pointers would leave the
      // output unwritten. A single tap of 128 returns the sample exactly: (128 * s + 64) >> 7 = s.
      int16_t out[64];
      // Horizontal case with fraction 0: the taps (128, 0) or (0 128 0 0).
      Vp6PredictBlock(p.At(0, 0), p.At(0, 1), out, kStride, 0, 0, fourTap, set);
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) ASSERT_EQ(out[8 * r + c], *p.At(r, c)) << set << " " << fourTap;
    }
}

TEST(Vp6KernelsTest, FourTapResultsAreClamped) {
  // Set 15, position 4 (-16 80 80 -16): 255 at the centre taps and 0 outside
  // overflows to 255; the opposite falls below zero to 0.
  for (const bool high : {true, false}) {
    Plane p;
    // The two extra rows and columns before the block and the four after it cover the four-tap
    // reach, which is one sample back and two ahead.
    for (int r = -2; r < 12; ++r)
      for (int c = -2; c < 12; ++c) *p.At(r, c) = (c == 3 || c == 4) == high ? 255 : 0;
    int16_t out[64];
    // At column 3 the taps cover columns 2 to 5. The high pattern sums to (160 * 255 + 64) >> 7 =
    // 319 and is cut to 255; the low one gives (-32 * 255 + 64) >> 7 = -64 and is cut to 0.
    Vp6PredictBlock(p.At(0, 0), p.At(0, 1), out, kStride, 4, 0, 1, 15);
    EXPECT_EQ(out[3], high ? 255 : 0);
    const int unclamped = (-16 * 0 + 80 * 255 + 80 * 255 - 16 * 0 + 64) >> 7;
    EXPECT_GT(unclamped, 255);
  }
}

TEST(Vp6KernelsTest, PointerPairsNameTheFilteringCase) {
  Plane p;
  for (int r = -2; r < 12; ++r)
    for (int c = -2; c < 12; ++c) *p.At(r, c) = uint8_t(10 + 4 * c + 7 * r);
  // Filtering is chosen by the distance between the pointers, not by the fractions, which stay at
  // 2 for each case here. One step in a row, a column or both writes a block; no step, or a step
  // of two, writes nothing.
  struct Case {
    int dr, dc;  // p2 relative to p1
    bool writes;
  } cases[] = {{0, 1, true},  {0, -1, true}, {1, 0, true},  {-1, 0, true}, {1, 1, true},
               {1, -1, true}, {-1, 1, true}, {-1, -1, true}, {0, 0, false}, {0, 2, false},
               {2, 0, false}};
  for (const Case& c : cases) {
    int16_t out[64];
    // A prediction lies in 0 to 255, so -7 can survive only where the kernel wrote nothing.
    for (int16_t& v : out) v = -7;
    Vp6PredictBlock(p.At(2, 2), p.At(2 + c.dr, 2 + c.dc), out, kStride, 2, 2, 0, 0);
    EXPECT_EQ(out[0] != -7, c.writes) << c.dr << "," << c.dc;
  }
  // A vector of -1 quarter sample: the second pointer one to the left, the
  // bilinear taps of position 6 (32, 96) between it and the first.
  int16_t out[64];
  // With left = 28 and here = 32 the result is (32 * 28 + 96 * 32 + 64) >> 7 = 31; swapped taps
  // would give 29.
  Vp6PredictBlock(p.At(2, 2), p.At(2, 1), out, kStride, 6, 0, 0, 0);
  const int left = *p.At(2, 1), here = *p.At(2, 2);
  EXPECT_EQ(out[0], (32 * left + 96 * here + 64) >> 7);
  // Two-dimensional with p2 one row down and one column left: the top-left
  // sample is one column left of p1.
  Vp6PredictBlock(p.At(2, 2), p.At(3, 1), out, kStride, 4, 4, 0, 0);
  // The horizontal pass rounds before the vertical one: 28 and 32 give h0 = 30, 35 and 39 give h1
  // = 37, and those two give 34. The expected value must therefore be built in two rounded steps.
  const int h0 = (64 * *p.At(2, 1) + 64 * *p.At(2, 2) + 64) >> 7;
  const int h1 = (64 * *p.At(3, 1) + 64 * *p.At(3, 2) + 64) >> 7;
  EXPECT_EQ(out[0], (64 * h0 + 64 * h1 + 64) >> 7);
}

TEST(Vp6KernelsTest, TwoDimensionalFourTapClampsItsFirstPass) {
  Plane p;
  for (int r = -2; r < 12; ++r)
    for (int c = -2; c < 12; ++c) *p.At(r, c) = (c == 0 || c == 1) ? 255 : 0;
  int16_t out[64];
  // All rows are alike, so the vertical pass sees four equal inputs and, its taps summing to 128,
  // returns that value: (128 * 255 + 64) >> 7 = 255.
  Vp6PredictBlock(p.At(0, 0), p.At(1, 1), out, kStride, 4, 4, 1, 15);
  const int16_t* t = kVp6FourTapTaps[15][4];
  // First pass at columns 0: taps over columns -1..2 = 0, 255, 255, 0.
  const int rawFirst = (t[1] * 255 + t[2] * 255 + 64) >> 7;
  ASSERT_GT(rawFirst, 255);
  const int clamped = (t[0] * 255 + t[1] * 255 + t[2] * 255 + t[3] * 255 + 64) >> 7;
  EXPECT_EQ(out[0], std::min(255, std::max(0, clamped)));
  const int unclamped = (t[0] * rawFirst + t[1] * rawFirst + t[2] * rawFirst + t[3] * rawFirst + 64) >> 7;
  EXPECT_NE(out[0], unclamped);
}

TEST(Vp6KernelsTest, FourTapTableKeepsItsOneAsymmetricEntry) {
  const int16_t expected[4] = {-5, 34, 112, -13};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kVp6FourTapTaps[10][6][i], expected[i]);
  // A sum of 128 matches the shift by 7, so a flat area keeps its level whatever set and position
  // are used.
  for (const auto& set : kVp6FourTapTaps)
    for (const auto& taps : set) EXPECT_EQ(taps[0] + taps[1] + taps[2] + taps[3], 128);
}

TEST(Vp6KernelsTest, LoopFilterMovesTheTwoSamplesNextToTheEdge) {
  // Quantiser 20: threshold 8. (a, b | c, d) -> (b', c').
  struct Case {
    // The correction is v = (a - d + 3 * (c - b) + 4) >> 3, passed through the threshold rule of
    // Vp6Bound, then added to b and taken from c. In the last case (0 - 0 + 3 * 24 + 4) >> 3 = 9
    // becomes 7, so 5 and 29 turn into 12 and 22.
    int a, b, c, d, b2, c2;
  } cases[] = {
      {100, 100, 120, 120, 105, 115},  // v = 5 within the threshold
      {100, 100, 140, 100, 101, 139},  // v = 15 = 2t - 1: moved by 1
      {100, 100, 142, 100, 100, 142},  // v = 16 = 2t: unchanged
      {0, 5, 29, 0, 12, 22},           // v = 9: moved by 2t - 9 = 7
  };
  for (const Case& k : cases) {
    uint8_t area[16 * 12];
    for (int r = 0; r < 12; ++r) {
      uint8_t* line = area + 16 * r;
      line[2] = uint8_t(k.a);
      line[3] = uint8_t(k.b);
      line[4] = uint8_t(k.c);
      line[5] = uint8_t(k.d);
    }
    // The pointer names the first sample after the edge, column 4; the filter reads from two
    // before it to one after it, over 12 rows.
    LoopFilterVerticalEdge(20, area + 4, 16);
    for (int r = 0; r < 12; ++r) {
      EXPECT_EQ(area[16 * r + 2], k.a);
      EXPECT_EQ(area[16 * r + 3], k.b2) << k.c;
      EXPECT_EQ(area[16 * r + 4], k.c2) << k.c;
      EXPECT_EQ(area[16 * r + 5], k.d);
    }
  }
  // The horizontal edge walks 12 columns; quantiser 63 has threshold 2.
  uint8_t area[16 * 4];
  for (int c = 0; c < 12; ++c) {
    area[c] = 50;
    area[16 + c] = 50;
    area[32 + c] = 58;
    area[48 + c] = 58;
  }
  // The pointer is again just past the edge, here row 2 of the four rows, so rows 0 and 3 are read
  // but only rows 1 and 2 change.
  LoopFilterHorizontalEdge(63, area + 32, 16);
  // v = (50 - 58 + 24 + 4) >> 3 = 2 = t.
  for (int c = 0; c < 12; ++c) {
    EXPECT_EQ(area[16 + c], 52);
    EXPECT_EQ(area[32 + c], 56);
  }
}

TEST(Vp6KernelsTest, DcOnlyTransformRoundsByFifteenAndShiftsByFive) {
  // The expected value is (c * q + 15) >> 5 with a shift that rounds down: -17 gives -2 >> 5 = -1,
  // and 2 * 9 gives 33 >> 5 = 1.
  struct Case {
    int c, q, expected;
  } cases[] = {{17, 1, 1}, {-17, 1, -1}, {0, 188, 0}, {-655, 1, -20}, {1, 15, 0}, {2, 9, 1}};
  for (const Case& k : cases) {
    int16_t coeffs[64] = {}, dequant[64], residual[64];
    for (int16_t& d : dequant) d = int16_t(k.q);
    coeffs[0] = int16_t(k.c);
    InverseTransformDc(coeffs, dequant, residual);
    for (int16_t v : residual) ASSERT_EQ(v, k.expected) << k.c;
  }
  // The full transform of a DC of -655 gives -21: one below the DC kernel.
  int16_t coeffs[64] = {}, dequant[64], residual[64];
  for (int16_t& d : dequant) d = 1;
  coeffs[0] = -655;
  // Each pass multiplies by 46341 / 65536 and rounds down, so -655 becomes -464 and then -329, and
  // (-329 + 8) >> 4 = -21. The DC kernel has a single rounding, (-655 + 15) >> 5 = -20, so the two
  // are not interchangeable even for a block holding only a DC.
  InverseTransformFull(coeffs, dequant, residual);
  for (int16_t v : residual) EXPECT_EQ(v, -21);
}

TEST(Vp6KernelsTest, TenCoefficientTransformEqualsTheFullOne) {
  std::mt19937 random(9);
  for (int trial = 0; trial < 500; ++trial) {
    int16_t coeffs[64] = {}, dequant[64], a[64], b[64];
    // Factors of 4 to 373 with coefficients of -60 to 60 keep the products within 22380, inside 16
    // bits.
    for (int16_t& d : dequant) d = int16_t(4 + random() % 370);
    for (int i = 0; i < 10; ++i) coeffs[i] = int16_t(int(random() % 121) - 60);
    // Both transforms read the same array one after the other, so the comparison also relies on
    // this call leaving the coefficients as they were.
    InverseTransform10(coeffs, dequant, a);
    InverseTransformFull(coeffs, dequant, b);
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << trial;
  }
}

TEST(Vp6KernelsTest, FullTransformOfOneAcCoefficient) {
  // Coefficient 1 (natural index 1) of 1000: the row pass spreads it over
  // row 0 by the odd butterfly, the column pass by C4.
  int16_t coeffs[64] = {}, dequant[64], residual[64];
  for (int16_t& d : dequant) d = 1;
  coeffs[1] = 1000;
  InverseTransformFull(coeffs, dequant, residual);
  // A 16.16 multiplication that rounds down, also for negative values, so m(k, -v) can be one
  // further from zero than m(k, v). The order of the products and sums below therefore matters.
  auto m = [](int k, int v) { return (k * v) >> 16; };
  const int a = m(64277, 1000), b = m(12785, 1000);
  const int ad = m(46341, a), bd = m(46341, b);
  // Here a = 980, b = 195, ad = 692 and bd = 137, giving the row 980, 829, 555, 195 and its
  // negated mirror.
  const int row[8] = {a, ad + bd, ad - bd, b, -b, -ad + bd, -ad - bd, -a};
  // Row outputs: x0 = Gd + Cd = a; x1 = Add + Hd = ad + bd; ...
  for (int c = 0; c < 8; ++c) {
    // Only row 0 is nonzero after the row pass, so each column is constant: column 0 gives e = 692
    // and (692 + 8) >> 4 = 43, column 7 gives e = -693 and -43.
    const int e = m(46341, row[c]);
    for (int r = 0; r < 8; ++r) ASSERT_EQ(residual[8 * r + c], (e + 8) >> 4) << r << "," << c;
  }
}

TEST(Vp6KernelsTest, ReconstructionWrapsInSixteenBitsThenClamps) {
  struct Case {
    // The sum wraps before it is clamped: 1 + 32767 becomes -32768 and ends as 0, not 255.
    // Saturating addition in a kernel would break this case.
    int prediction, residual, expected;
  } inter[] = {{250, 10, 255}, {3, -7, 0}, {100, 27, 127}, {1, 32767, 0}, {255, -32768, 0}};
  for (const Case& k : inter) {
    uint8_t dst[8 * 8], pred[8 * 8];
    int16_t residual[64], prediction16[64], scratch[64];
    std::memset(pred, k.prediction, sizeof pred);
    for (int i = 0; i < 64; ++i) {
      residual[i] = int16_t(k.residual);
      prediction16[i] = int16_t(k.prediction);
    }
    ReconstructInter(scratch, dst, pred, residual, 8);
    EXPECT_EQ(dst[9], k.expected) << k.prediction << " + " << k.residual;
    ReconstructPredicted(prediction16, residual, dst, 8);
    EXPECT_EQ(dst[63], k.expected) << k.prediction << " + " << k.residual;
  }
  struct IntraCase {
    // Intra blocks have no prediction and add 128 instead: -1 gives 127, while 32700 + 128 = 32828
    // wraps to a negative value and gives 0.
    int residual, expected;
  } intra[] = {{-128, 0}, {127, 255}, {-1, 127}, {32700, 0}};
  for (const IntraCase& k : intra) {
    uint8_t dst[8 * 8];
    int16_t residual[64], scratch[64];
    for (int16_t& r : residual) r = int16_t(k.residual);
    ReconstructIntra(scratch, dst, residual, 8);
    EXPECT_EQ(dst[0], k.expected) << k.residual;
  }
}

TEST(Vp6KernelsTest, TableChoosesTheTransformByEndPosition) {
  const Vp6Kernels& k = Vp6PlainKernels();
  const Vp6Kernels& v = Vp6VectorKernels();
  // The end position runs from 0 to 64 inclusive, so the table needs 65 entries.
  for (int n = 0; n <= 64; ++n) {
    const auto expected = n <= 1 ? InverseTransformDc : n <= 10 ? InverseTransform10 : InverseTransformFull;
    EXPECT_EQ(k.inverseTransform[n], expected) << n;
    // The vector functions are not named here, so entries 0, 2 and 11 stand for the three ranges
    // and the others are compared with them.
    EXPECT_EQ(v.inverseTransform[n], v.inverseTransform[n <= 1 ? 0 : n <= 10 ? 2 : 11]) << n;
  }
  EXPECT_NE(v.inverseTransform[2], v.inverseTransform[11]);
  EXPECT_EQ(&Vp6SelectedKernels(), &Vp6SelectedKernels());
}

TEST(Vp6KernelsTest, BlockCopiesAndWidening) {
  Plane p;
  // Seven is odd, so the values run through all 256 before repeating, eight rows later; a wrong
  // column or stride shows up as a mismatch.
  for (int i = 0; i < 32 * 32; ++i) p.samples[i] = uint8_t(i * 7);
  uint8_t area[16 * 12];
  CopyBlock12x12(p.At(0, 0), area, kStride, 16);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) ASSERT_EQ(area[16 * r + c], *p.At(r, c));
  int16_t wide[64];
  ExpandBlock8x8(p.At(1, 1), wide, kStride);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) ASSERT_EQ(wide[8 * r + c], *p.At(r + 1, c + 1));
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

// Every entry of a vector table against the plain one on random blocks,
// extremes included: all members agree bit for bit.
void ExpectMembersEqualThePlainOnes(const Vp6Kernels& vector) {
  const Vp6Kernels& plain = Vp6PlainKernels();
  std::mt19937 random(2024);
  // About a quarter of the samples are forced to 0 or 255, which brings out clamping far more
  // often than uniform noise would.
  auto sample = [&] { return uint8_t(random() % 4 == 0 ? (random() & 1) * 255 : random()); };
  for (int trial = 0; trial < 3000; ++trial) {
    uint8_t plane[40 * 40];
    for (uint8_t& s : plane) s = sample();
    const int stride = 40;
    const uint8_t* p1 = plane + 12 * stride + 12;
    // Offsets of -1 to 1 both ways cover the eight filtering cases and the equal pointers. In that
    // last case predictBlock writes nothing, which is why both outputs start with identical
    // contents.
    const int dr = int(random() % 3) - 1, dc = int(random() % 3) - 1;
    const uint8_t* p2 = p1 + dr * stride + dc;
    const int fx = int(random() % 8), fy = int(random() % 8), fourTap = int(random() % 2),
              set = int(random() % 17);
    int16_t a[64], b[64];
    for (int i = 0; i < 64; ++i) a[i] = b[i] = int16_t(i * 3);
    plain.predictBlock(p1, p2, a, stride, fx, fy, fourTap, set);
    vector.predictBlock(p1, p2, b, stride, fx, fy, fourTap, set);
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "predict " << dr << "," << dc << " " << fx << " " << fy << " " << fourTap;
    uint8_t c[64], d[64];
    std::memset(c, 7, sizeof c);
    std::memset(d, 7, sizeof d);
    plain.predictBlockBilinear(p1, p2, c, stride, fx, fy);
    vector.predictBlockBilinear(p1, p2, d, stride, fx, fy);
    ASSERT_EQ(std::memcmp(c, d, sizeof c), 0) << "bilinear";
    plain.expandBlock8x8(p1, a, stride);
    vector.expandBlock8x8(p1, b, stride);
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "expand";
    uint8_t copyA[40 * 40], copyB[40 * 40];
    std::memcpy(copyA, plane, sizeof plane);
    std::memcpy(copyB, plane, sizeof plane);
    plain.copyBlock8x8(plane + 3, copyA + 200, stride);
    vector.copyBlock8x8(plane + 3, copyB + 200, stride);
    ASSERT_EQ(std::memcmp(copyA, copyB, sizeof copyA), 0) << "copy";

    // The prediction loop filter across both kinds of edge, and the copy of
    // the area it works on.
    const int quantizer = int(random() % 64);
    for (int vertical = 0; vertical < 2; ++vertical) {
      uint8_t edgeA[40 * 40], edgeB[40 * 40];
      // Two thirds of the samples stay within 100 to 123, so that many steps across the edge are
      // small enough to be filtered; wide random steps would mostly fall beyond twice the
      // threshold and change nothing.
      for (int i = 0; i < 40 * 40; ++i) edgeA[i] = edgeB[i] = uint8_t(random() % 3 == 0 ? sample() : 100 + random() % 24);
      uint8_t* at = edgeA + 14 * stride + 14;
      if (vertical) {
        plain.loopFilterVerticalEdge(quantizer, at, stride);
        vector.loopFilterVerticalEdge(quantizer, edgeB + (at - edgeA), stride);
      } else {
        plain.loopFilterHorizontalEdge(quantizer, at, stride);
        vector.loopFilterHorizontalEdge(quantizer, edgeB + (at - edgeA), stride);
      }
      ASSERT_EQ(std::memcmp(edgeA, edgeB, sizeof edgeA), 0) << (vertical ? "vertical" : "horizontal") << " loop filter";
    }
    uint8_t fetchA[16 * 16], fetchB[16 * 16];
    std::memset(fetchA, 5, sizeof fetchA);
    std::memset(fetchB, 5, sizeof fetchB);
    // Only 12 of the 16 columns and rows belong to the copy; the fill value 5 must remain in the
    // rest.
    plain.copyBlock12x12(plane + 41, fetchA, stride, 16);
    vector.copyBlock12x12(plane + 41, fetchB, stride, 16);
    ASSERT_EQ(std::memcmp(fetchA, fetchB, sizeof fetchA), 0) << "12x12 copy";

    // Transforms: small coefficients, and anything at all.
    int16_t coeffs[64], dequant[64];
    // Every third trial uses arbitrary 16-bit values, so the vector code must match the plain
    // code's overflow behaviour as well as its results on ordinary data.
    const bool wild = trial % 3 == 0;
    for (int i = 0; i < 64; ++i) {
      coeffs[i] = int16_t(wild ? int(random()) : (random() % 3 == 0 ? int(random() % 61) - 30 : 0));
      dequant[i] = int16_t(wild ? int(random()) : int(4 + random() % 370));
    }
    // The end position is drawn independently of the coefficients, so a short transform may be
    // given nonzero values beyond its range, and both tables must still treat them alike.
    const int n = int(random() % 65);
    // The vector table's transforms read the same values in its own order.
    int16_t ordered[64], orderedDequant[64];
    for (int i = 0; i < 64; ++i) {
      // coefficientOrder[i] is the slot where the vector transform expects coefficient i. The
      // factors must move with the coefficients, or each product would pair the wrong two.
      ordered[vector.coefficientOrder[i]] = coeffs[i];
      orderedDequant[vector.coefficientOrder[i]] = dequant[i];
    }
    plain.inverseTransform[n](coeffs, dequant, a);
    vector.inverseTransform[n](ordered, orderedDequant, b);
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "transform " << n << (wild ? " wild" : "");

    // Reconstruction, sums past 16 bits included.
    int16_t residual[64], prediction[64], predA[64], predB[64], scratch[64];
    for (int i = 0; i < 64; ++i) {
      residual[i] = int16_t(wild ? int(random()) : int(random() % 601) - 300);
      prediction[i] = int16_t(wild ? int(random()) : int(random() % 256));
    }
    uint8_t outA[8 * 40], outB[8 * 40];
    std::memset(outA, 1, sizeof outA);
    std::memset(outB, 1, sizeof outB);
    // The scratch block is passed without being initialised, so no output may depend on its
    // contents. Rows are 40 bytes apart, leaving 32 guard bytes after each row of eight samples.
    plain.reconstructIntra(scratch, outA, residual, 40);
    vector.reconstructIntra(scratch, outB, residual, 40);
    ASSERT_EQ(std::memcmp(outA, outB, sizeof outA), 0) << "intra";
    plain.reconstructInter(scratch, outA, plane, residual, 40);
    vector.reconstructInter(scratch, outB, plane, residual, 40);
    ASSERT_EQ(std::memcmp(outA, outB, sizeof outA), 0) << "inter";
    // Each call has its own copy of the prediction, so anything one might leave in that buffer
    // cannot reach the other.
    std::memcpy(predA, prediction, sizeof predA);
    std::memcpy(predB, prediction, sizeof predB);
    plain.reconstructPredicted(predA, residual, outA, 40);
    vector.reconstructPredicted(predB, residual, outB, 40);
    ASSERT_EQ(std::memcmp(outA, outB, sizeof outA), 0) << "predicted";
  }
}

TEST(Vp6KernelTableTest, VectorMembersEqualThePlainOnes) {
  if (ProcessorKernelLevel() < kKernelsSse2) GTEST_SKIP() << "no SSE2";
  {
    SCOPED_TRACE("SSE2");
    ExpectMembersEqualThePlainOnes(Vp6VectorKernels());
  }
  // The AVX2 kernels may run only where the processor has those instructions; elsewhere this part
  // is passed over and the SSE2 comparison still counts.
  if (ProcessorKernelLevel() >= kKernelsAvx2) {
    SCOPED_TRACE("AVX2");
    ExpectMembersEqualThePlainOnes(Vp6Avx2Kernels());
    EXPECT_NE(Vp6Avx2Kernels().inverseTransform[64], Vp6VectorKernels().inverseTransform[64]);
    // Its order is a permutation that keeps the DC first.
    bool seen[64] = {};
    // With 64 entries, marking every slot proves that none is used twice; a duplicate would leave
    // another slot unfilled when coefficients are reordered.
    for (uint8_t position : Vp6Avx2Kernels().coefficientOrder) seen[position] = true;
    for (bool s : seen) EXPECT_TRUE(s);
    EXPECT_EQ(Vp6Avx2Kernels().coefficientOrder[0], 0);
  }
  // The members that have no vector form are the plain ones.
  const Vp6Kernels& plain = Vp6PlainKernels();
  const Vp6Kernels& vector = Vp6VectorKernels();
  EXPECT_EQ(vector.inverseTransform[0], plain.inverseTransform[0]);
  EXPECT_EQ(vector.deringBlockWeak, plain.deringBlockWeak);
  // A table that merely repeated the plain functions would pass the comparison above, so at least
  // this member must differ.
  EXPECT_NE(vector.predictBlock, plain.predictBlock);
}

}  // namespace
}  // namespace vxm
