/*
 * Checks blending between a start and an end value by a 16.16 ratio, for rectangles, matrices and
 * colours. A ratio of 0 must give back the start and 0x10000 the end exactly, while values in
 * between round halves up. The matrix blend also takes a flag that selects fixed or float
 * arithmetic and converts its operands to match.
 */
#include "core/base/lerp.h"

#include <gtest/gtest.h>

namespace vxm {
namespace {

SRect Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  SRect r;
  r.xmin = xmin, r.xmax = xmax, r.ymin = ymin, r.ymax = ymax;
  return r;
}

TEST(RatioInterpolation, RectEndsAndMiddle) {
  const SRect start = Rect(0, 100, -50, 50), end = Rect(20, 301, 50, 51);
  SRect out;
  LerpRect(start, end, 0, &out);
  EXPECT_EQ(out, start);
  LerpRect(start, end, 0x10000, &out);
  EXPECT_EQ(out, end);
  LerpRect(start, end, 0x8000, &out);
  EXPECT_EQ(out, Rect(10, 201, 0, 51));  // 100.5 and 50.5 round up
  // Empty rectangles blend like any other values.
  LerpRect(SRect(), Rect(0, 0, 0, 0), 0x8000, &out);
  // The empty marker gets no special treatment: halfway to 0 it becomes 0x4000000, so the result
  // no longer counts as empty.
  EXPECT_EQ(out.xmin, 0x7FFFFFF / 2 + 1);
}

TEST(RatioInterpolation, MatrixModesFollowTheVersion8Rules) {
  SMatrix start, end, out;
  start.a = 0x10000, start.tx = 0;
  end.a = 0x30000, end.c = 0x10000, end.tx = 101;
  // Operands go in by pointer because the call may rewrite them in the chosen mode. Here tx is
  // 50.5, rounded up to 51.
  LerpMatrix(&start, &end, 0x8000, &out, false);
  EXPECT_EQ(out.mode, kMatrixFixed);
  EXPECT_EQ(out.a, 0x20000);
  EXPECT_EQ(out.c, 0x8000);
  EXPECT_EQ(out.tx, 51);
  LerpMatrix(&start, &end, 0x10000, &out, false);
  EXPECT_TRUE(SMatrix::NearlyEqualFixed(out, end, 0));
  LerpMatrix(&start, &end, 0, &out, false);
  EXPECT_TRUE(SMatrix::NearlyEqualFixed(out, start, 0));

  // A copy takes the conversion, so start itself stays in fixed mode.
  SMatrix fixed_start = start;
  SMatrix float_end;
  SMatrix::SetFloatScale(3.0f, 1.0f, &float_end);
  float_end.tx = 101;
  LerpMatrix(&fixed_start, &float_end, 0x4000, &out, true);
  EXPECT_EQ(fixed_start.mode, kMatrixFloat);
  EXPECT_EQ(float_end.mode, kMatrixFloat);
  EXPECT_EQ(out.mode, kMatrixFloat);
  // A quarter of the way from 1.0 to 3.0. The translation stays an integer even in float mode.
  EXPECT_EQ(out.Af(), 1.5f);
  EXPECT_EQ(out.tx, 25);  // 101 / 4 = 25.25
  // The fixed branch converts float operands back.
  LerpMatrix(&fixed_start, &float_end, 0, &out, false);
  EXPECT_EQ(fixed_start.mode, kMatrixFixed);
  // The end operand is converted even though a ratio of 0 gives it no weight.
  EXPECT_EQ(float_end.mode, kMatrixFixed);
  EXPECT_EQ(out.a, 0x10000);
}

TEST(RatioInterpolation, ColorLanesAndBytes) {
  const uint16_t lanes_start[4] = {0, 255, 10, 200}, lanes_end[4] = {255, 0, 11, 200};
  uint16_t lanes[4];
  LerpColorLanes(lanes_start, lanes_end, 0x8000, lanes);
  EXPECT_EQ(lanes[0], 128);
  EXPECT_EQ(lanes[1], 128);  // 255 - 127.5 rounds up
  // 10.5 rounds up to 11.
  EXPECT_EQ(lanes[2], 11);
  EXPECT_EQ(lanes[3], 200);
  LerpColorLanes(lanes_start, lanes_end, 0x10000, lanes);
  EXPECT_EQ(lanes[0], 255);
  EXPECT_EQ(lanes[1], 0);

  const uint8_t zero[4] = {0, 1, 0, 9}, one[4] = {1, 0, 255, 9};
  uint8_t out[4];
  LerpColor(zero, one, 0x8000, out);
  EXPECT_EQ(out[0], 1);  // 0 -> 1 at one half: half up
  // The rounding applies to the step and not to the sum, which is why a falling value lags behind.
  EXPECT_EQ(out[1], 1);  // 1 -> 0 at one half: -0.5 rounds to 0, the start stays
  EXPECT_EQ(out[2], 128);
  EXPECT_EQ(out[3], 9);
  LerpColor(zero, one, 0, out);
  EXPECT_EQ(out[2], 0);
  // A negative ratio is held at the start instead of extrapolating below it, which a byte could
  // not represent.
  LerpColor(zero, one, -5, out);
  EXPECT_EQ(out[2], 0);
  LerpColor(zero, one, 0x20000, out);  // beyond the end: the end unchanged
  EXPECT_EQ(out[2], 255);
}

}  // namespace
}  // namespace vxm
