/*
 * Pins the arithmetic of the integer rectangle and point helpers and of the vector length
 * functions: what counts as empty, which edges are inclusive, which way halves round, and where
 * results clamp instead of wrapping. The cases are independent of each other and work on local
 * values, mostly calling static functions that write through an output pointer or change a
 * rectangle in place. Angles and ratios are 16.16 fixed point, with kFixedOne standing for one
 * degree or a ratio of 1.
 */
#include "core/base/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/base/fixed_math.h"

namespace vxm {
namespace {

// The argument order is both x sides and then both y sides, not two corners.
SRect Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  SRect r;
  r.xmin = xmin, r.xmax = xmax, r.ymin = ymin, r.ymax = ymax;
  return r;
}

// Relies on the default constructor producing the empty rectangle.
SRect Empty() { return SRect(); }

TEST(RectEmptiness, EmptyIsTheSpecialSideValueNotZeroSize) {
  SRect r;
  r.SetEmpty();
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.xmax, 0x7FFFFFF);
  // A rectangle of zero width and height still covers one point, so it is not empty. Code that
  // tests for emptiness by comparing widths would get this wrong.
  EXPECT_FALSE(Rect(3, 3, 4, 4).IsEmpty());
  r.SetHuge();
  EXPECT_EQ(r, Rect(-4194304, 4194303, -4194304, 4194303));
}

TEST(RectIncludePoint, EmptyBecomesThePointThenGrows) {
  SRect r;
  // The first point has to replace the empty rectangle outright. Taking plain minimums and
  // maximums would leave xmax at its huge marker value.
  SRect::IncludePoint({5, 7}, &r);
  EXPECT_EQ(r, Rect(5, 5, 7, 7));
  SRect::IncludePoint({-1, 9}, &r);
  EXPECT_EQ(r, Rect(-1, 5, 7, 9));
  SRect::IncludePoint({0, 8}, &r);
  EXPECT_EQ(r, Rect(-1, 5, 7, 9));
}

struct RectPairCase {
  SRect a, b;
  SRect union_rect, intersection;
  bool overlaps;
};

// Edges are inclusive: rectangles that meet at x = 10 overlap and share a strip of zero width,
// while starting at 11 leaves nothing in common. An empty operand is ignored by the union and
// makes the intersection empty.
TEST(RectCombination, UnionIntersectAndOverlap) {
  const RectPairCase cases[] = {
      {Empty(), Rect(0, 10, 0, 10), Rect(0, 10, 0, 10), Empty(), false},
      {Rect(0, 10, 0, 10), Empty(), Rect(0, 10, 0, 10), Empty(), false},
      {Rect(0, 10, 0, 10), Rect(10, 20, 0, 10), Rect(0, 20, 0, 10), Rect(10, 10, 0, 10), true},
      {Rect(0, 10, 0, 10), Rect(11, 20, 0, 10), Rect(0, 20, 0, 10), Empty(), false},
      {Rect(0, 10, 0, 10), Rect(2, 3, -5, 4), Rect(0, 10, -5, 10), Rect(2, 3, 0, 4), true},
      {Rect(0, 10, 0, 10), Rect(0, 10, 11, 12), Rect(0, 10, 0, 12), Empty(), false},
  };
  for (const RectPairCase& c : cases) {
    SRect u, i;
    SRect::Union(c.a, c.b, &u);
    SRect::Intersect(c.a, c.b, &i);
    EXPECT_EQ(u, c.union_rect);
    EXPECT_EQ(i, c.intersection);
    EXPECT_EQ(SRect::Overlaps(c.a, c.b), c.overlaps);
  }
}

TEST(RectContainment, EmptyRectContainsOnlyItsSentinelPoint) {
  const SRect r = Rect(0, 10, 0, 10);
  EXPECT_TRUE(SRect::ContainsPoint(r, {0, 10}));
  EXPECT_FALSE(SRect::ContainsPoint(r, {11, 5}));
  // The results fit a plain inclusive comparison against the marker stored in the sides, with no
  // separate test for emptiness.
  EXPECT_TRUE(SRect::ContainsPoint(Empty(), {kRectEmpty, kRectEmpty}));
  EXPECT_FALSE(SRect::ContainsPoint(Empty(), {0, 0}));
  EXPECT_TRUE(SRect::ContainsRect(r, Rect(1, 10, 0, 2)));
  EXPECT_FALSE(SRect::ContainsRect(r, Rect(-1, 10, 0, 2)));
}

TEST(RectInset, InvertingMakesEmpty) {
  SRect r = Rect(0, 10, 0, 10);
  SRect::Inset(5, &r);
  EXPECT_EQ(r, Rect(5, 5, 5, 5));
  r = Rect(0, 10, 0, 10);
  // Insetting 0..10 by 6 gives 6..4; the crossed sides turn the whole rectangle empty instead of
  // being kept or swapped.
  SRect::Inset(6, &r);
  EXPECT_TRUE(r.IsEmpty());
  r = Rect(0, 10, 0, 10);
  SRect::Outset(3, &r);
  EXPECT_EQ(r, Rect(-3, 13, -3, 13));
  r = Empty();
  // Growing must skip an empty rectangle, since moving the marker by 3 would make it look like a
  // real one.
  SRect::Outset(3, &r);
  EXPECT_TRUE(r.IsEmpty());
}

TEST(RectOffsetAndScale, EmptyStaysEmptyAndHostileValuesSaturate) {
  SRect r = Empty();
  SRect::Offset(10, 10, &r);
  EXPECT_EQ(r, Empty());
  r = Rect(0, 10, 0, 10);
  SRect::Offset(-5, 7, &r);
  EXPECT_EQ(r, Rect(-5, 5, 7, 17));
  r = Rect(INT32_MAX - 5, INT32_MAX, INT32_MIN, INT32_MIN + 5);
  // Each side clamps by itself, so INT32_MAX - 5 and INT32_MAX both end at INT32_MAX and the width
  // collapses to zero.
  SRect::Offset(100, -100, &r);
  EXPECT_EQ(r, Rect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN));
  r = Rect(1, 2, 3, 4);
  SRect::ScaleBy(&r, 10);
  EXPECT_EQ(r, Rect(10, 20, 30, 40));
  // A negative factor turns 10..20 into -10..-20, which is inverted and therefore becomes empty.
  SRect::ScaleBy(&r, -1);
  EXPECT_TRUE(r.IsEmpty());
  r = Rect(-0x40000000, 0x40000000, 0, 1);
  SRect::ScaleBy(&r, 4);
  EXPECT_EQ(r, Rect(INT32_MIN, INT32_MAX, 0, 4));
}

TEST(RectAnchor, IndexesCornersMiddlesAndCentre) {
  const SRect r = Rect(0, 10, -3, 20);
  // Indexes 0 to 3 are the corners, 4 to 7 the middles of the sides and 8 the centre. The middle
  // of -3..20 is 8.5 and is taken as 8.
  const SPoint expected[] = {{0, 20}, {10, 20}, {10, -3}, {0, -3}, {5, 20}, {10, 8}, {5, -3}, {0, 8}, {5, 8}};
  for (int i = 0; i < 9; ++i) {
    SPoint p;
    SRect::AnchorPoint(r, i, &p);
    EXPECT_EQ(p, expected[i]) << i;
  }
  SPoint p;
  // An index outside the list falls back to the centre.
  SRect::AnchorPoint(r, -1, &p);
  EXPECT_EQ(p, (SPoint{5, 8}));
  SRect::AnchorPoint(Rect(-3, 0, -3, 0), 8, &p);
  EXPECT_EQ(p, (SPoint{-2, -2}));  // arithmetic halving rounds down
}

TEST(RectMeasures, NearlyEqualDistanceAndDiagonal) {
  EXPECT_TRUE(SRect::NearlyEqual(Empty(), Empty(), 0));
  EXPECT_FALSE(SRect::NearlyEqual(Empty(), Rect(0, 0, 0, 0), 100));
  // The tolerance applies to each side separately and is inclusive: here every side is off by
  // exactly 2.
  EXPECT_TRUE(SRect::NearlyEqual(Rect(0, 10, 0, 10), Rect(2, 8, -2, 12), 2));
  EXPECT_FALSE(SRect::NearlyEqual(Rect(0, 10, 0, 10), Rect(3, 10, 0, 10), 2));
  EXPECT_EQ(SRect::DiagonalLength(Rect(0, 3000, 0, 4000)), 5000);
  EXPECT_EQ(SRect::Distance(Rect(0, 10, 0, 10), Rect(5, 20, 5, 20)), 0);
  // The distance is measured between the nearest edges: gaps of 3000 and 4000 give 5000.
  // Overlapping rectangles are at distance 0.
  EXPECT_EQ(SRect::Distance(Rect(0, 10, 0, 10), Rect(3010, 3020, 4010, 4020)), 5000);
  EXPECT_EQ(SRect::Distance(Rect(3010, 3020, 0, 10), Rect(0, 10, 4010, 4020)), 5000);
}

TEST(RectMapBetween, FollowsTheMovedReference) {
  // The reference doubles to the right: the rect moves by its own width per reference width.
  SRect r = Rect(0, 50, 0, 20);
  // The left reference side moves by 10 and the right by 110. The rectangle is 50 wide against a
  // reference of 100, so its sides move by 10 * 50 / 100 = 5 and 110 * 50 / 100 = 55, giving 5 and
  // 105.
  SRect::MapBetween(Rect(0, 100, 0, 100), Rect(10, 210, 0, 100), &r);
  EXPECT_EQ(r, Rect(5, 105, 0, 20));
  // A zero-size reference counts as 1 and truncating division is used.
  r = Rect(0, 3, 0, 3);
  SRect::MapBetween(Rect(0, 0, 0, 0), Rect(-1, 1, 0, 0), &r);
  EXPECT_EQ(r, Rect(-3, 6, 0, 3));
  r = Rect(0, 3, 0, 3);
  // Both sides move by 1 * 3 / 2, which is cut from 1.5 to 1.
  SRect::MapBetween(Rect(0, 2, 0, 2), Rect(1, 3, 0, 2), &r);
  EXPECT_EQ(r, Rect(1, 4, 0, 3));
}

TEST(VectorLength, FastTableLengths) {
  struct Case {
    int32_t x, y, length;
  } cases[] = {{3000, 4000, 5000}, {0, -7, 7}, {0, 0, 0}, {100, 100, 141}, {-4000, 3000, 5000}, {1, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(FastVectorLength(c.x, c.y), c.length) << c.x << "," << c.y;
  // Within a tenth of a percent of the true length elsewhere.
  for (int32_t y = 0; y <= 100000; y += 777) {
    const double exact = std::hypot(100000.0, y);
    EXPECT_NEAR(FastVectorLength(100000, y), exact, exact * 1e-3) << y;
  }
  EXPECT_EQ(FastVectorLength(INT32_MIN, 0), INT32_MAX);
  EXPECT_EQ(FastVectorLength(INT32_MIN, INT32_MIN), INT32_MAX);  // saturates rather than wraps negative
  // The figures fit the sum of the absolute parts less half the smaller one, halved downwards: 10
  // + 4 - 2 = 12, and 3 + 3 - 1 = 5.
  EXPECT_EQ(OctagonalLength({10, -4}), 12);
  EXPECT_EQ(OctagonalLength({-3, -3}), 5);
  EXPECT_EQ(SPoint::OctagonalDistance({10, 0}, {0, 4}), 12);
  EXPECT_EQ(SPoint::Distance({3000, 0}, {0, 4000}), 5000);
  EXPECT_DOUBLE_EQ(FloatVectorLength(3.0f, 4.0f), 5.0);
}

TEST(PointLerp, HalvesRoundUpAndHostileValuesSaturate) {
  SPoint out;
  // The ratio is the weight of the first point, not of the second: 0 yields the second point and
  // kFixedOne the first.
  SPoint::Lerp({1, 1}, {0, 0}, 0x8000, &out);
  EXPECT_EQ(out, (SPoint{1, 1}));
  SPoint::Lerp({10, -10}, {20, 20}, 0, &out);
  EXPECT_EQ(out, (SPoint{20, 20}));
  SPoint::Lerp({10, -10}, {20, 20}, kFixedOne, &out);
  EXPECT_EQ(out, (SPoint{10, -10}));
  SPoint::Lerp({INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, 2 * kFixedOne, &out);
  EXPECT_EQ(out, (SPoint{INT32_MAX, INT32_MIN}));
  // Halves round towards positive infinity, so 1.5 becomes 2 but -1.5 becomes -1.
  SPoint::Scale({3, -3}, 0x8000, &out);
  EXPECT_EQ(out, (SPoint{2, -1}));
}

TEST(PointPolar, AngleAndFromPolarAgree) {
  const SPoint origin{100, 100};
  EXPECT_EQ(SPoint::Angle({100, 200}, &origin), 90 * kFixedOne);
  // A null origin means (0, 0), and angles below the x axis come out negative instead of running
  // on to 225.
  EXPECT_EQ(SPoint::Angle({-5, -5}, nullptr), -135 * kFixedOne);
  SPoint p;
  SPoint::FromPolar(1000, 90 * kFixedOne, &origin, &p);
  EXPECT_EQ(p, (SPoint{100, 1100}));
  SPoint::FromPolar(1000, 180 * kFixedOne, nullptr, &p);
  EXPECT_EQ(p, (SPoint{-1000, 0}));
}

TEST(PointNormalize, SmallVectorsUseFloatsLargeOnesTheTable) {
  SPoint v{3, 4};
  SPoint::Normalize(&v, 10);
  EXPECT_EQ(v, (SPoint{6, 8}));
  v = {0, 0};
  // A zero vector has no direction, so it is left alone and no division by its length takes place.
  SPoint::Normalize(&v, 10);
  EXPECT_EQ(v, (SPoint{0, 0}));
  v = {1, 1};
  SPoint::Normalize(&v, 1);  // 0.7071 rounds to 1
  EXPECT_EQ(v, (SPoint{1, 1}));
  v = {30000, 40000};  // square above 2^31: fixed-point path
  SPoint::Normalize(&v, 5);
  EXPECT_EQ(v, (SPoint{3, 4}));
  v = {1000000, 0};  // k = FixedDiv(500, 1000000) = 33/65536: the fixed path is coarse
  SPoint::Normalize(&v, 500);
  EXPECT_EQ(v, (SPoint{504, 0}));
  v = {INT32_MIN, INT32_MIN};
  // The factor 100 / length is far below 1/65536 here, so it rounds to 0 in 16.16 and the vector
  // collapses to zero.
  SPoint::Normalize(&v, 100);
  EXPECT_EQ(v, (SPoint{0, 0}));
}

TEST(DoubleTolerance, NaNIsNeverNear) {
  // The tolerance is inclusive. The NaN cases fail because any ordered comparison with NaN is
  // false.
  EXPECT_TRUE(NearlyEqual(1.0, 1.5, 0.5));
  EXPECT_FALSE(NearlyEqual(1.0, 1.6, 0.5));
  EXPECT_FALSE(NearlyEqual(NAN, NAN, 1e300));
  EXPECT_FALSE(NearlyEqual(INFINITY, INFINITY, 1.0));  // inf - inf is NaN
}

}  // namespace
}  // namespace vxm
