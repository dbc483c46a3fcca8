/*
 * Exercises the convolution and colour matrix filters on small surfaces with computable results.
 * The parameterised tests run twice, with gRasterMmxFlag set and cleared, so the integer and the
 * general routines face the same expectations; the fixture restores that global afterwards.
 * Convolve and ThroughMatrix build the rectangles and a target, call Apply and hand the target
 * back. A convolution reads its fields as they stand, whereas a colour matrix needs Analyze after
 * each change, because the choice of routine rests on the flags and fixed-point values derived
 * there.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "filter_surfaces.h"
#include "render/filters/filter_records.h"
#include "render/pixels/pixel_conversions.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

using filtertest::At;
using filtertest::kUnitScale;

// Runs a test body with the integer routines on and off.
class WithIntegerRoutines : public ::testing::TestWithParam<bool> {
 protected:
  // The tables are requested before the flag is saved and overridden, so that anything this call
  // does to the flag cannot undo the test's choice.
  void SetUp() override {
    SharedRasterTables();
    saved_ = gRasterMmxFlag;
    gRasterMmxFlag = GetParam() ? 1 : 0;
  }
  // Runs even when an assertion has ended the test body early, so a failing case does not change
  // the routines used by later tests.
  void TearDown() override { gRasterMmxFlag = saved_; }
  uint32_t saved_ = 0;
};

// The matrix is sized first because the loop writes straight into it, and `values` must not hold
// more than columns x rows entries. A failed ASSERT_TRUE leaves only this helper, not the calling
// test.
void SetMatrix(ConvolutionFilter* f, int columns, int rows, std::initializer_list<float> values) {
  ASSERT_TRUE(f->SetMatrixSize(columns, rows));
  int i = 0;
  for (float v : values) f->matrix[i++] = v;
}

// Applies with targetRect = the filter rectangle; target pixel (x + outset)
// holds the output for source pixel x.
filtertest::Surface Convolve(ConvolutionFilter& f, vxm::PixelSurface& source, const SRect* bounds = nullptr) {
  // The x range comes first and then the y range, not left, top, right, bottom.
  const SRect rect = {0, source.width, 0, source.height};
  SRect out;
  f.GetFilterRect(&rect, &rect, &out, 1, kUnitScale);
  // The fill value makes a pixel that Apply failed to write stand out. For a 3 by 3 kernel the
  // target is one pixel larger on every side, so a 9 by 6 source gives 11 by 8.
  auto target = filtertest::Filled(int(out.Width()), int(out.Height()), 0x5A5A5A5A);
  EXPECT_TRUE(f.Apply(&source, &rect, target.get(), &out, bounds != nullptr ? bounds : &rect, kUnitScale));
  return target;
}

using ConvolutionFilterApply = WithIntegerRoutines;

// The source is opaque, so converting to and from premultiplied form cannot lose anything and
// equality can be exact. Target columns 0 and 1 both show source column 0, and columns 9 and 10
// both show column 8.
TEST_P(ConvolutionFilterApply, IdentityReproducesOpaquePixelsAndRepeatsTheEdges) {
  std::mt19937 rng(3);
  auto source = filtertest::Make(9, 6, [&](int, int) { return 0xFF000000u | (rng() & 0xFFFFFF); });
  ConvolutionFilter f;
  SetMatrix(&f, 3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
  auto target = Convolve(f, *source);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 11; ++x) {
      // The grown frame repeats the nearest edge pixel.
      const int sx = x - 1 < 0 ? 0 : x - 1 > 8 ? 8 : x - 1, sy = y - 1 < 0 ? 0 : y - 1 > 5 ? 5 : y - 1;
      ASSERT_EQ(At(*target, x, y), At(*source, sx, sy)) << x << "," << y;
    }
  }
}

// Catches a quotient that lands one too low. By the multiplier rule given in the next test, M is
// 7282 for a divisor of 9: nine times 128 is 1152, and 1152 x 7282 / 65536 is just above 128. With
// 7281 it would fall just below and give 127.
TEST_P(ConvolutionFilterApply, BoxOfOnesOverNineKeepsAUniformRegion) {
  for (uint32_t v : {0u, 1u, 128u, 254u, 255u}) {
    auto source = filtertest::Filled(6, 6, 0xFF000000u | v << 16 | v << 8 | v);
    ConvolutionFilter f;
    SetMatrix(&f, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    f.divisor = 9;
    auto target = Convolve(f, *source);
    for (uint32_t p : filtertest::Pixels(*target)) ASSERT_EQ(p, At(*source, 0, 0)) << v;
  }
}

TEST_P(ConvolutionFilterApply, IntegerAndGeneralRoutinesAgreeOnAWholeKernel) {
  // A sharpening kernel with negative weights, divisor 3, bias 2, opaque input.
  std::mt19937 rng(11);
  auto source = filtertest::Make(12, 10, [&](int, int) { return 0xFF000000u | (rng() & 0xFFFFFF); });
  ConvolutionFilter f;
  SetMatrix(&f, 3, 3, {0, -1, 0, -1, 7, -1, 0, -1, 0});
  f.divisor = 3;
  f.bias = 2;
  auto withFlag = Convolve(f, *source);
  const uint32_t saved = gRasterMmxFlag;
  // Clearing the flag forces the general routine, so the first result comes from the routine the
  // parameter chose and the second does not depend on it.
  gRasterMmxFlag = 0;
  auto general = Convolve(f, *source);
  gRasterMmxFlag = saved;
  // floor(sum * M / 65536) + bias against RoundToInt(sum / 3 + bias - 0.499):
  // M = 1 + floor(65536 / 3) is a little large, so a negative multiple of 3
  // lands one lower; everything else agrees.
  int differing = 0;
  // For a sum of -3, M = 21846 gives -65538 / 65536, whose floor is -2, and the bias makes it 0.
  // The general routine rounds -1 + 2 - 0.499 = 0.501 to 1. Hence a difference of one is accepted.
  for (int y = 0; y < withFlag->height; ++y) {
    for (int x = 0; x < withFlag->width; ++x) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = int(At(*withFlag, x, y) >> shift & 255), b = int(At(*general, x, y) >> shift & 255);
        ASSERT_LE(std::abs(a - b), 1) << x << "," << y;
        differing += a != b;
      }
    }
  }
  // The target has 14 x 12 pixels of four channels, 672 values in all, and only the exact negative
  // multiples of 3 among the sums may differ.
  EXPECT_LT(differing, 40);
  if (!GetParam()) {
    EXPECT_EQ(differing, 0);  // both ran the general routine
  }
}

TEST_P(ConvolutionFilterApply, ClampOffTakesTheColourBeyondTheEdges) {
  auto source = filtertest::Filled(5, 5, 0xFFFFFFFF);
  ConvolutionFilter f;
  SetMatrix(&f, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1});
  f.divisor = 9;
  f.clamp = false;
  // Alpha has to be convolved along with the colours here; otherwise it would not show how much of
  // the kernel lies outside the source.
  f.preserveAlpha = false;
  f.color = 0;  // transparent black
  auto target = Convolve(f, *source);
  EXPECT_EQ(At(*target, 3, 3), 0xFFFFFFFFu);  // all nine inside
  // An edge pixel sees 6 of 9 white: 170 of 255 in every channel, premultiplied.
  const uint32_t edge = At(*target, 1, 3);
  EXPECT_EQ(edge >> 24, 170u);
  // The average of 170 applies to the colour before premultiplication, so the stored colour is 170
  // x 170 / 255, about 113, and lies below the alpha.
  EXPECT_EQ(edge, PremultiplyArgb(0xFFAAAAAA, 170));
  EXPECT_LT(At(*target, 1, 1) >> 24, edge >> 24);  // the corner sees only 4
  EXPECT_EQ(At(*target, 0, 0) >> 24, 28u);         // beyond the corner: 1 of 9
}

// Even the smallest channel, 0x40 = 64, sums to 576 and is cut to 255. The alpha must stay 100
// instead of being summed, and the border pixels follow because they repeat the edge.
TEST_P(ConvolutionFilterApply, PreserveAlphaKeepsTheSourceAlphaWhereColoursSaturate) {
  auto source = filtertest::Filled(4, 4, PremultiplyArgb(0xFF406080, 100));
  ConvolutionFilter f;
  SetMatrix(&f, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1});  // divisor 1: every sum saturates
  auto target = Convolve(f, *source);
  for (uint32_t p : filtertest::Pixels(*target)) ASSERT_EQ(p, PremultiplyArgb(0xFFFFFFFF, 100));
}

INSTANTIATE_TEST_SUITE_P(Routines, ConvolutionFilterApply, ::testing::Bool());

// Each source pixel has its own value, so a shifted copy would be noticed. Neither filter may
// enlarge the rectangle, or the pixel lists would already differ in length.
TEST(ConvolutionFilterEdges, EmptyMatrixCopiesAndDivisorZeroDividesByOne) {
  auto source = filtertest::Make(3, 3, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16 + y); });
  ConvolutionFilter empty;
  auto copy = Convolve(empty, *source);
  EXPECT_EQ(filtertest::Pixels(*copy), filtertest::Pixels(*source));
  ConvolutionFilter zero;
  SetMatrix(&zero, 1, 1, {1});
  zero.divisor = 0;
  auto same = Convolve(zero, *source);
  EXPECT_EQ(filtertest::Pixels(*same), filtertest::Pixels(*source));
}

TEST(ConvolutionFilterEdges, BadKernelsAndBoundsNeverHangOrReadOutside) {
  auto source = filtertest::Filled(200, 200, 0xFFFFFFFF);
  ConvolutionFilter huge;  // a placement's largest kernel over a large object
  // 255 x 255 is 65025 weights. Over the 40000 source pixels alone that makes 2.6 billion
  // products, so Apply has to refuse the work rather than finish it.
  ASSERT_TRUE(huge.SetMatrixSize(255, 255));
  for (int i = 0; i < 255 * 255; ++i) huge.matrix[i] = 1;
  const SRect rect = {0, 200, 0, 200};
  SRect grown;
  huge.GetFilterRect(&rect, &rect, &grown, 1, kUnitScale);
  auto target = filtertest::Filled(int(grown.Width()), int(grown.Height()), 0x12345678);
  EXPECT_FALSE(huge.Apply(source.get(), &rect, target.get(), &grown, &rect, kUnitScale));
  // The fill value is still there, so the refusal came before this pixel was written.
  EXPECT_EQ(At(*target, 200, 200), 0x12345678u);
  // NaN weights and empty bounds with clamp: defined pixels, no reads outside.
  ConvolutionFilter odd;
  SetMatrix(&odd, 3, 3, {std::nanf(""), 1, 1, 1, 1, 1, 1, 1, 1});
  // Clamping repeats the nearest pixel inside the bounds, and empty bounds contain none. The
  // lookup must notice this instead of clamping to an index outside the source.
  const SRect none = {0, 0, 0, 0};
  auto small = filtertest::Filled(3, 3, 0xFFFFFFFF);
  const SRect smallRect = {0, 3, 0, 3};
  auto out = filtertest::Filled(5, 5, 0x12345678);
  const SRect outRect = {-1, 4, -1, 4};
  EXPECT_TRUE(odd.Apply(small.get(), &smallRect, out.get(), &outRect, &none, kUnitScale));
  EXPECT_EQ(At(*out, 2, 2), 0u);  // nothing valid to repeat: transparent
  // An 8-bit target cannot take the filter's 32-bit output and is refused, although the source and
  // the kernel are the same as before.
  vxm::PixelSurface paletted(3, 3, kFormat8Bit);
  EXPECT_FALSE(odd.Apply(small.get(), &smallRect, &paletted, &outRect, &smallRect, kUnitScale));
}

// A colour matrix looks at one pixel at a time, so source, target and bounds share one rectangle
// and nothing is grown.
filtertest::Surface ThroughMatrix(ColorMatrixFilter& f, vxm::PixelSurface& source) {
  const SRect rect = {0, source.width, 0, source.height};
  auto target = filtertest::Filled(source.width, source.height, 0x5A5A5A5A);
  EXPECT_TRUE(f.Apply(&source, &rect, target.get(), &rect, &rect, kUnitScale));
  return target;
}

using ColorMatrixFilterApply = WithIntegerRoutines;

TEST_P(ColorMatrixFilterApply, IdentityAndAlphaScaleWorkOnPremultipliedPixels) {
  std::mt19937 rng(8);
  auto source = filtertest::Make(16, 4, [&](int, int) { return filtertest::RandomPremultiplied(rng); });
  ColorMatrixFilter identity;
  // A newly constructed filter must already be a valid identity, without a call to Analyze.
  ASSERT_TRUE(identity.alphaScaleOnly);
  EXPECT_EQ(filtertest::Pixels(*ThroughMatrix(identity, *source)), filtertest::Pixels(*source));
  ColorMatrixFilter half;
  // The matrix has four rows of five, so 18 = 3 x 5 + 3 is the weight of input alpha in output
  // alpha. Premultiplied colours contain the alpha as a factor, so halving it halves all four
  // bytes.
  half.matrix[18] = 0.5f;
  half.Analyze();
  ASSERT_TRUE(half.alphaScaleOnly);
  auto halved = ThroughMatrix(half, *source);
  for (int x = 0; x < 16; ++x) {
    const uint32_t p = At(*source, x, 1);
    // The integer divisions fix the rounding: halves are cut off, so 255 becomes 127.
    const uint32_t expected = ((p >> 24) / 2) << 24 | (((p >> 16) & 255) / 2) << 16 | (((p >> 8) & 255) / 2) << 8 |
                              (p & 255) / 2;
    ASSERT_EQ(At(*halved, x, 1), expected);
  }
}

// Only an alpha multiplier within 0..1 may scale the premultiplied words as a
// whole: past 1 the alpha saturates and the colour keeps its own value.
TEST_P(ColorMatrixFilterApply, AlphaMultipliersBeyondOneSaturateTheAlpha) {
  const struct {
    float alphaMultiplier;
    uint32_t colour, alpha;  // of the source pixel
  } cases[] = {
      {2.0f, 0xFF804020, 0x80},
      {1.25f, 0xFF2040FF, 0xF0},
      {8.0f, 0xFFFFFFFF, 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alphaMultiplier);
    ColorMatrixFilter f;
    f.matrix[18] = c.alphaMultiplier;
    f.Analyze();
    EXPECT_FALSE(f.alphaScaleOnly);
    auto source = filtertest::Filled(2, 1, PremultiplyArgb(c.colour, c.alpha));
    const uint32_t out = At(*ThroughMatrix(f, *source), 1, 0);
    EXPECT_EQ(out >> 24, 0xFFu);
    for (int shift = 0; shift < 24; shift += 8) {
      // The source colour came through premultiplication at a lower alpha.
      const int tolerance = int(512 / c.alpha);
      EXPECT_NEAR(int(out >> shift & 255), int(c.colour >> shift & 255), tolerance) << shift;
    }
  }
}

TEST_P(ColorMatrixFilterApply, OffsetsColourTransparentPixels) {
  const struct {
    float offsets[4];  // red, green, blue, alpha
    uint32_t expected;
  } cases[] = {
      {{255, 0, 0, 255}, 0xFFFF0000},
      {{255, 0, 0, 0}, 0x00000000},
      {{0, 255, 0, 255}, 0xFF00FF00},
      {{0, 0, 255, 128}, PremultiplyArgb(0xFF0000FF, 128)},
  };
  auto source = filtertest::Filled(3, 1, 0);
  for (const auto& c : cases) {
    ColorMatrixFilter f;
    // Index row x 5 + 4 is the constant term of each row. The source is all zero, so the output
    // comes from the offsets alone; with an alpha offset of 0 even a red of 255 premultiplies to
    // nothing.
    for (int row = 0; row < 4; ++row) f.matrix[row * 5 + 4] = c.offsets[row];
    f.Analyze();
    auto out = ThroughMatrix(f, *source);
    EXPECT_EQ(At(*out, 1, 0), c.expected) << c.offsets[0] << " " << c.offsets[3];
  }
}

TEST_P(ColorMatrixFilterApply, ChannelSwapIsExactAndRoutinesStayWithinOne) {
  std::mt19937 rng(21);
  // Every other pixel opaque: those the swap must give exactly.
  auto source = filtertest::Make(64, 4, [&](int x, int) {
    return x % 2 == 0 ? 0xFF000000u | (rng() & 0xFFFFFF) : filtertest::RandomPremultiplied(rng);
  });
  ColorMatrixFilter swap;  // red <- blue, blue <- red
  float m[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  std::copy(m, m + 20, swap.matrix);
  swap.Analyze();
  ASSERT_TRUE(swap.fixedReady);
  auto out = ThroughMatrix(swap, *source);
  for (int x = 0; x < 64; ++x) {
    const uint32_t p = At(*source, x, 2);
    // Translucent pixels are left out, because recovering their colour from premultiplied bytes is
    // already inexact.
    if (p >> 24 != 255) continue;
    // Alpha and green stay in place while the outer bytes change sides: 0xFF102030 must become
    // 0xFF302010.
    ASSERT_EQ(At(*out, x, 2), (p & 0xFF00FF00u) | (p >> 16 & 255) | (p & 255) << 16);
  }
  // A scaling matrix: the integer routine rounds half up, the float one to even.
  ColorMatrixFilter scale;
  for (int i : {0, 6, 12, 18}) scale.matrix[i] = 0.7f;
  scale.matrix[4] = 10.25f;
  scale.Analyze();
  ASSERT_TRUE(scale.fixedReady);
  auto a = ThroughMatrix(scale, *source);
  const uint32_t saved = gRasterMmxFlag;
  // Switches to whichever routine the parameter did not choose, so both runs compare the same pair
  // in opposite order.
  gRasterMmxFlag = gRasterMmxFlag ? 0 : 1;
  auto b = ThroughMatrix(scale, *source);
  gRasterMmxFlag = saved;
  for (int x = 0; x < 64; ++x) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int ca = int(At(*a, x, 2) >> shift & 255), cb = int(At(*b, x, 2) >> shift & 255);
      ASSERT_LE(std::abs(ca - cb), 2) << x << " " << shift;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, ColorMatrixFilterApply, ::testing::Bool());

TEST(ColorMatrixAnalysis, FixedFormOnlyWithinItsRange) {
  ColorMatrixFilter f;
  // The largest signed 16-bit value is 32767, so this weight misses the fixed form by one.
  f.matrix[0] = 16.0f;  // x 2048 = 32768: beyond 16 bits
  f.Analyze();
  EXPECT_FALSE(f.alphaScaleOnly);
  EXPECT_FALSE(f.fixedReady);
  f.matrix[0] = 1.0f;
  // The weight is back in range, so the offset alone must now rule out the fixed form.
  f.matrix[4] = 8001.0f;
  f.Analyze();
  EXPECT_FALSE(f.fixedReady);
  f.matrix[4] = 0.5f;
  f.Analyze();
  ASSERT_TRUE(f.fixedReady);
  EXPECT_EQ(f.fixed[2 * 0 + 0 * 4 + 2], 2048);  // red input to red output
  EXPECT_EQ(f.fixed[16 + 2], 4);                // red offset: 0.5 x 4 + 2
  // Comparisons with NaN are false, so a range test that only looks for values that are too large
  // would let it through.
  f.matrix[4] = std::nanf("");
  f.Analyze();
  EXPECT_FALSE(f.fixedReady);
  auto source = filtertest::Filled(2, 1, 0xFF102030);
  auto out = ThroughMatrix(f, *source);  // NaN reaches RoundToInt: a defined 0
  // Only the red row contains the NaN. Red becomes 0, while green 0x20, blue 0x30 and the full
  // alpha pass through unchanged.
  EXPECT_EQ(At(*out, 0, 0), 0xFF002030u);
  vxm::PixelSurface opaque16(2, 1, kFormat565);
  const SRect r = {0, 2, 0, 1};
  EXPECT_FALSE(f.Apply(source.get(), &r, &opaque16, &r, &r, kUnitScale));
}

}  // namespace
}  // namespace vxm
