/*
 * Pins the numbers behind the bitmap filters: rounding, blending and rectangle subtraction first,
 * then how far each filter grows a rectangle. The rectangle tests go through FilterRectOf, which
 * hands a filter an input rectangle, a unit and a scale, and compare the result with values worked
 * out by hand or with the filter's own Geometry. Several tests change one filter object step by
 * step, so a later expectation depends on the settings left by the earlier ones.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "filter_surfaces.h"
#include "render/filters/filter_pixels.h"
#include "render/filters/filter_records.h"

namespace vxm {
namespace {

using filtertest::kUnitScale;

// Values outside the int32 range, NaN and infinity all give INT32_MIN, even when they are large
// and positive, so callers cannot tell the direction of an overflow from the result.
TEST(FilterArithmetic, RoundToIntGoesToEvenAndNeverOverflows) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {{0.5, 0},  {1.5, 2},  {2.5, 2},  {-0.5, 0},          {-1.5, -2},       {2.4999, 2},
               {52.3, 52}, {5.0, 5}, {-7.6, -8}, {2147483647.0, INT32_MAX}, {2147483648.0, INT32_MIN},
               {-2147483649.0, INT32_MIN}, {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
               {std::numeric_limits<double>::infinity(), INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
  EXPECT_EQ(RoundToIntF(3.5f), 4);
  EXPECT_EQ(RoundToIntF(std::nanf("")), INT32_MIN);
}

// The third argument is taken from 256 to give the destination's weight: 0 keeps the destination
// whole, 256 drops it. Products truncate before the source is added, so 255 * 128 / 256 gives 127.
TEST(FilterArithmetic, BlendOverIsPremultipliedSourceOverPerChannel) {
  EXPECT_EQ(BlendOverValue(0xFFFFFFFF, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(BlendOverValue(0xFFFFFFFF, 0x80000000, 128), 0xFF7F7F7Fu);  // 255 * 128 / 256 + 128 in alpha
  EXPECT_EQ(BlendOverValue(0x80402010, 0xFF102030, 255), 0xFF102030u);   // 128 / 256 truncates to 0
  EXPECT_EQ(BlendOverValue(0x80402010, 0, 256), 0u);
  uint32_t d = 0x40404040;
  const uint32_t s = 0x20100804;
  BlendOver(&d, &s, 0x20);
  EXPECT_EQ(d, 0x5848403Cu);  // 64 * 224 / 256 = 56 in every channel, then the source added
}

// The result is what remains of the second rectangle outside the first, with coordinates ordered
// xmin, xmax, ymin, ymax. Left and right strips take the full height, so top and bottom span only
// 10 to 20 and no strips overlap.
TEST(FilterArithmetic, SubtractRectGivesTheStripsOutsideInOrder) {
  const SRect a = {10, 20, 10, 20};
  SRect out[4];
  const SRect b = {5, 25, 0, 30};
  ASSERT_EQ(SubtractRect(&a, &b, out), 4);
  EXPECT_EQ(out[0], (SRect{5, 10, 0, 30}));   // left, full height
  EXPECT_EQ(out[1], (SRect{20, 25, 0, 30}));  // right
  EXPECT_EQ(out[2], (SRect{10, 20, 0, 10}));  // top, across the overlap
  EXPECT_EQ(out[3], (SRect{10, 20, 20, 30}));
  const SRect inside = {12, 18, 12, 18};
  EXPECT_EQ(SubtractRect(&a, &inside, out), 0);
  const SRect apart = {40, 50, 40, 50};
  ASSERT_EQ(SubtractRect(&a, &apart, out), 1);
  EXPECT_EQ(out[0], apart);
}

// From 11 passes on the halving is an integer division: 13 gives 6 and 31 gives 15. It truncates
// towards zero, so -5 gives -2.
TEST(FilterArithmetic, GrowthSpreadTable) {
  const float expected[] = {0.0f, 1.0f, 2.1f, 2.7f, 3.1f, 3.5f, 3.8f, 4.0f, 4.2f, 4.4f, 4.6f, 5.0f, 6.0f, 6.0f}  /* passes / 2 from 11 on */;
  for (int p = 0; p < 14; ++p) EXPECT_FLOAT_EQ(BlurGrowthSpread(p), expected[p]) << p;
  EXPECT_FLOAT_EQ(BlurGrowthSpread(31), 15.0f);
  EXPECT_FLOAT_EQ(BlurGrowthSpread(-5), -2.0f);
}

// The same rectangle goes in as both input arguments; unit is the number of rectangle units in a
// pixel.
SRect FilterRectOf(const BitmapFilter& f, const SRect& in, int unit = 1, const double* scale = kUnitScale) {
  SRect out;
  f.GetFilterRect(&in, &in, &out, unit, scale);
  return out;
}

TEST(FilterRects, BlurRoundsThenHalves) {
  BlurFilter blur;  // 4 x 4, one pass: RoundToInt(5.0) >> 1 = 2
  const SRect r = {0, 100, 0, 100};
  EXPECT_EQ(FilterRectOf(blur, r), (SRect{-2, 102, -2, 102}));
  EXPECT_EQ(FilterRectOf(blur, r, 20), (SRect{-40, 140, -40, 140}));  // whole pixels times the unit
  blur.blurX = 10;
  blur.blurY = 1;
  blur.passes = 3;
  // Both widths fit (blur - 1) * scale + 1: 9 * 2 + 1 = 19, while a blur of 1 stays 1 at any
  // scale. The spread for three passes is 2.7, and 2.7 * 19 + 1 = 52.3.
  const double twice[2] = {2.0, 2.0};  // bx = 19: RoundToInt(52.3) >> 1 = 26; by = 1: RoundToInt(3.7) >> 1 = 2
  EXPECT_EQ(FilterRectOf(blur, r, 1, twice), (SRect{-26, 126, -2, 102}));
  blur.passes = 1;
  blur.blurX = 6;  // RoundToInt(7.0) >> 1 = 3: rounded, then halved by the shift
  EXPECT_EQ(FilterRectOf(blur, r).xmin, -3);
  blur.passes = 0;  // spread 0: RoundToInt(1) >> 1
  EXPECT_EQ(FilterRectOf(blur, r), r);
  blur.blurX = std::nan("");
  blur.passes = 1;
  EXPECT_EQ(FilterRectOf(blur, r).xmin, -1);  // NaN counts as no blur
  // blurY is still 1 from above, and the NaN width acts like 1 too: RoundToInt(1.0 * 1 + 1) >> 1 =
  // 1.
  EXPECT_EQ(blur.Outset(kUnitScale), (SPoint{1, 1}));
}

// Offsets are split into whole pixels and 256ths: 4 * cos 45 * 256 is about 724, which is 2 * 256
// + 212. The result also covers the object itself, so a side the shadow moves away from stays
// where it was.
TEST(FilterRects, DropShadowGrowsTowardsItsDirection) {
  ShadowFilter shadow(kFilterDropShadow);  // distance 4 at 45 degrees, blur 4, one pass
  const ShadowGeometry g = shadow.Geometry(kUnitScale);
  EXPECT_EQ(g.offsetX, 2);
  EXPECT_EQ(g.fractionX, 212);  // X = RoundToInt(724.08 + 65536) = 66260
  EXPECT_EQ(g.offsetY, 2);
  EXPECT_EQ(g.fractionY, 212);
  EXPECT_EQ(g.marginX, 2);  // RoundToInt((1.0 * 4 + 1) * 0.5): the half goes to the even 2
  const SRect r = {0, 100, 0, 100};
  EXPECT_EQ(FilterRectOf(shadow, r), (SRect{0, 104, 0, 104}));  // offset + margin right and down only
  EXPECT_EQ(FilterRectOf(shadow, r, 20), (SRect{0, 180, 0, 180}));
  shadow.shadow.angle = 3.14159265;  // to the left: the left side grows by |offset| + margin
  // The x offset is -4 and the margin 2, so xmin is -6; the y offset is 0, which leaves the margin
  // alone above and below.
  EXPECT_EQ(FilterRectOf(shadow, r), (SRect{-6, 100, -2, 102}));
  shadow.shadow.inner = true;
  EXPECT_EQ(FilterRectOf(shadow, r), r);  // cut to the object
  EXPECT_EQ(shadow.Outset(kUnitScale), (SPoint{0, 0}));
}

// Glow margins halve before rounding, so blur 6 gives 4 where BlurFilter gives 3.
TEST(FilterRects, GlowGrowsEverySideAndBevelGrowsByOffsetAndMargin) {
  ShadowFilter glow(kFilterGlow);  // blur 6: RoundToInt(3.5) = 4
  const SRect r = {10, 20, 10, 20};
  EXPECT_EQ(FilterRectOf(glow, r), (SRect{6, 24, 6, 24}));
  ShadowFilter bevel(kFilterBevel);  // offsets 2, margins 2, inner by default
  bevel.shadow.inner = false;
  // The last two angles make one offset negative each, x at 2.5 and y at -1.0, yet the rectangle
  // still grows equally on opposite sides because the absolute offset counts.
  for (double angle : {0.785398163, 2.5, -1.0}) {
    bevel.shadow.angle = angle;
    const ShadowGeometry g = bevel.Geometry(kUnitScale);
    const int32_t gx = std::abs(g.offsetX) + g.marginX, gy = std::abs(g.offsetY) + g.marginY;
    EXPECT_EQ(FilterRectOf(bevel, r), (SRect{10 - gx, 20 + gx, 10 - gy, 20 + gy})) << angle;
  }
  GradientFilter gradientGlow(false);
  gradientGlow.shadow.inner = false;
  gradientGlow.shadow.distance = 0;
  EXPECT_EQ(FilterRectOf(gradientGlow, r), (SRect{8, 22, 8, 22}));
}

TEST(FilterRects, ShadowOffsetsStayFractionalBeyondTwoHundredFiftySixPixels) {
  ShadowFilter shadow(kFilterDropShadow);
  shadow.shadow.angle = 3.14159265358979;  // straight left
  shadow.shadow.distance = 300.5;
  const ShadowGeometry g = shadow.Geometry(kUnitScale);
  // The fraction is never negative, so the whole part rounds down: -300.5 is held as -301 and 128
  // / 256.
  EXPECT_EQ(g.offsetX * 256 + g.fractionX, -300 * 256 - 128);
  EXPECT_GE(g.fractionX, 0);
  EXPECT_LT(g.fractionX, 256);
  shadow.shadow.distance = std::nan("");
  EXPECT_EQ(shadow.Geometry(kUnitScale).offsetX, 0);
  shadow.shadow.distance = 1e300;  // far outside: huge but bounded rectangles
  const SRect out = FilterRectOf(shadow, {0, 100, 0, 100}, 20);
  EXPECT_FALSE(out.IsEmpty());
  EXPECT_GE(out.xmin, kRectHugeMin);
}

// Half of each matrix dimension, rounded down, is added on both sides: 5 / 2 = 2 in x and 3 / 2 =
// 1 in y.
TEST(FilterRects, ConvolutionGrowsByHalfTheMatrixAndColourMatrixNotAtAll) {
  ConvolutionFilter convolution;
  ASSERT_TRUE(convolution.SetMatrixSize(5, 3));
  EXPECT_EQ(FilterRectOf(convolution, {0, 10, 0, 10}), (SRect{-2, 12, -1, 11}));
  EXPECT_EQ(convolution.Outset(kUnitScale), (SPoint{2, 1}));
  ColorMatrixFilter matrix;
  EXPECT_EQ(FilterRectOf(matrix, {3, 10, 4, 10}), (SRect{3, 10, 4, 10}));
  EXPECT_EQ(matrix.Outset(kUnitScale), (SPoint{0, 0}));
}

}  // namespace
}  // namespace vxm
