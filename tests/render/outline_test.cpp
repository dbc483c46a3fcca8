// Curves, the edge builder and the stroker.
#include <gtest/gtest.h>

#include <cmath>

#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "raster_fixture.h"
#include "render/display/curve.h"
#include "render/display/edge_builder.h"
#include "render/display/stroker.h"

namespace vxm {
namespace {

using testing::PixelAt;

// Control points are integers, so midpoints round toward minus infinity: (1,1)-(2,2) gives 1.5,
// stored as 1, and (-1,-1)-(0,0) gives -0.5, stored as -1, where truncation would give 0.
TEST(Curves, ConstructionBoundsAndFlatness) {
  Curve a = Curve::MakeLine({1, 1}, {2, 2});
  EXPECT_EQ(a.C(), (SPoint{1, 1}));
  EXPECT_EQ(Curve::MakeLine({-1, -1}, {0, 0}).C(), (SPoint{-1, -1}));
  Curve c = Curve::Make({0, 0}, {5, 10}, {10, 0});
  SRect hull, exact;
  Curve::Bounds(c, &hull);
  Curve::ExactBounds(c, &exact);
  // The hull takes in the control point, so it reaches y = 10. The curve itself peaks at t = 1/2,
  // where y = 0/4 + 10/2 + 0/4 = 5.
  EXPECT_EQ(hull.ymax, 10);
  EXPECT_EQ(exact.ymax, 5);
  EXPECT_EQ(Curve::AxisExtreme(0, 5, 10), 0);
  EXPECT_EQ(Curve::Deviation(a), 0);
  EXPECT_EQ(Curve::Deviation(Curve::Make({0, 0}, {5, 5}, {10, 10})), 0);
  // The chord's midpoint is (5, 0) and the control point (5, 10), hence 10. A control point on
  // that midpoint, as in the two curves above, gives 0.
  EXPECT_EQ(Curve::Deviation(c), 10);
  EXPECT_FALSE(Curve::IsSharplyBent(Curve::Make({0, 0}, {5, 3}, {10, 0})));
  EXPECT_TRUE(Curve::IsSharplyBent(Curve::Make({0, 0}, {5, 40}, {10, 0})));
}

TEST(Curves, SplitsFormSumsBeforeShifting) {
  Curve first, second;
  // The new control point is (1 + 1) >> 1 = 1. Halving each term before adding would give 0 + 0
  // and pull the curve off its own start point.
  Curve::SplitHalf(Curve::Make({1, 1}, {1, 1}, {9, 9}), &first, &second);
  EXPECT_EQ(first.C(), (SPoint{1, 1}));
  EXPECT_EQ(first.P1(), second.P0());
  // 0x8000 is one half in 16.16 fixed point. The half points of the two legs are (50, 0) and (100,
  // 50), and halfway between those lies (75, 25).
  Curve::SplitAt(Curve::Make({0, 0}, {100, 0}, {100, 100}), 0x8000, &first, &second);
  EXPECT_EQ(first.P1(), (SPoint{75, 25}));
  SPoint cubic[4];
  // The inner cubic points lie two thirds of the way from each end to the quadratic control point:
  // x = 300 * 2/3 = 200, and y = 300 - 300 * 2/3 = 100.
  Curve::ToCubic(Curve::Make({0, 0}, {300, 0}, {300, 300}), cubic);
  EXPECT_EQ(cubic[1], (SPoint{200, 0}));
  EXPECT_EQ(cubic[2], (SPoint{300, 100}));
}

TEST(Curves, CrossingCountsAreHalfOpenInY) {
  EXPECT_EQ(Curve::CrossingCount(Curve::MakeLine({0, 5}, {10, 5}), {-1, 5}), 0);
  Curve v = Curve::MakeLine({5, 0}, {5, 10});
  // The row of the lower end (y = 10) is left out and that of the upper end (y = 0) counted, so
  // two pieces sharing an end point count once there. The ray runs toward larger x: a point at x =
  // 0 meets the line at x = 5, a point at x = 6 does not.
  EXPECT_EQ(Curve::CrossingCount(v, {0, 10}), 0);
  EXPECT_EQ(Curve::CrossingCount(v, {0, 0}), 1);
  EXPECT_EQ(Curve::CrossingCount(v, {6, 5}), 0);
  Curve arch = Curve::Make({0, 0}, {50, 100}, {100, 0});
  // Outside the box the piece counts as its (horizontal) chord: even either way.
  EXPECT_EQ(Curve::CrossingCount(arch, {-10, 20}), 0);
  // The arch peaks at y = 50 over x = 50. From (50, 20) the ray meets only the falling right half.
  // (50, 80) is inside the hull, which reaches 100, but beyond the curve, so nothing is crossed.
  EXPECT_EQ(Curve::CrossingCount(arch, {50, 20}), 1);
  EXPECT_EQ(Curve::CrossingCount(arch, {50, 80}), 0);
}

// Fixture that owns the edge list its tests build. A test that frees the chain early must set list
// back to nullptr, because the destructor frees whatever list still points to.
class Builder : public ::testing::Test {
 protected:
  // InitPages runs InitMemory before the page heap is fetched, and it does so inside the
  // initializer because allocator needs the heap at construction.
  Builder() : allocator(InitPages(), sizeof(RasterEdge)) {
    owner.edgeAllocator = &allocator;
    owner.version = 8;
  }
  // The body runs before the members are destroyed, so the edges go back while allocator and owner
  // still exist.
  ~Builder() override { FreeEdgeChain(&owner, list); }
  static PageHeap* InitPages() {
    InitMemory();
    return ProcessPageHeap();
  }
  // The snapshot keeps list order. New edges are put at the head, so index 0 is the edge added
  // last.
  std::vector<RasterEdge*> Edges() {
    std::vector<RasterEdge*> v;
    for (RasterEdge* e = list; e; e = e->next) v.push_back(e);
    return v;
  }
  FixedAllocator allocator;
  EdgeOwner owner;
  RasterEdge* list = nullptr;
};

TEST_F(Builder, LinesAreOrientedAndHorizontalOnesDropped) {
  EdgeBuilder b(&owner, &list);
  b.AddCurve(Curve::MakeLine({0, 5}, {10, 5}));
  EXPECT_TRUE(Edges().empty());
  // The line runs from y = 10 up to y = 0. The edge is stored with y0 < y1, and direction -1 keeps
  // the fact that the ends were swapped.
  b.AddCurve(Curve::MakeLine({0, 10}, {0, 0}));
  auto e = Edges();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]->y0, 0);
  EXPECT_EQ(e[0]->y1, 10);
  EXPECT_EQ(e[0]->direction, -1);
  EXPECT_EQ(e[0]->straight, 1);
  // 600 rows still make one edge: the 256-row limit on curves does not apply to straight lines.
  b.AddCurve(Curve::MakeLine({0, 0}, {0, 600}));
  EXPECT_EQ(Edges().size(), 2u);
}

TEST_F(Builder, ControlPointsNearTheRangeSnapOthersSplitAtTheExtremum) {
  EdgeBuilder b(&owner, &list);
  // The control y of 8 lies 2 outside the end points' range 10..50 and is moved to 10, leaving one
  // monotonic edge.
  b.AddCurve(Curve::Make({0, 10}, {20, 8}, {40, 50}));
  ASSERT_EQ(Edges().size(), 1u);
  EXPECT_EQ(Edges()[0]->cy, 10);
  FreeEdgeChain(&owner, list);
  list = nullptr;
  // Here the control y of 7 lies 3 outside 10..11, so the curve is cut at its extremum, t = 3/7.
  // Each half must then be monotonic in y, which the loop checks through cy.
  b.AddCurve(Curve::Make({0, 10}, {20, 7}, {40, 11}));
  auto e = Edges();
  ASSERT_EQ(e.size(), 2u);
  for (RasterEdge* edge : e) {
    EXPECT_LT(edge->y0, edge->y1);
    EXPECT_GE(edge->cy, edge->y0);
    EXPECT_LE(edge->cy, edge->y1);
  }
}

TEST_F(Builder, TallCurvesSplitToAtMost256Rows) {
  EdgeBuilder b(&owner, &list);
  // The y values are evenly spaced, so each halving halves the height: 600, then 300, which is
  // still over 256, then 150. Two rounds give four edges.
  b.AddCurve(Curve::Make({0, 0}, {300, 300}, {0, 600}));
  auto e = Edges();
  EXPECT_EQ(e.size(), 4u);
  for (RasterEdge* edge : e) EXPECT_LE(edge->y1 - edge->y0, 256);
}

TEST_F(Builder, WideCurvesSplitOnlyFromVersionEight) {
  for (int version : {7, 8}) {
    owner.version = version;
    EdgeBuilder b(&owner, &list);
    // Only 10 rows tall but 1000 wide, so the height limit never cuts it. From version 8 the width
    // limit does, and 1000 / 256 needs at least four pieces.
    b.AddCurve(Curve::Make({0, 0}, {500, 5}, {1000, 10}));
    auto e = Edges();
    if (version == 7) {
      EXPECT_EQ(e.size(), 1u);
    } else {
      EXPECT_GE(e.size(), 4u);
      for (RasterEdge* edge : e) EXPECT_LE(std::abs(edge->x1 - edge->x0), 256);
    }
    FreeEdgeChain(&owner, list);
    list = nullptr;
  }
}

TEST_F(Builder, FarLeftSegmentBecomesAVerticalAtTheLimit) {
  EdgeBuilder b(&owner, &list);
  // Coordinates are clamped to -16320. The segment lies wholly to the left, yet it is kept as a
  // vertical edge and not dropped, so rows down to y = 100 still have their crossing.
  b.AddCurve(Curve::MakeLine({-20000, -20000}, {-20000, 100}));
  auto e = Edges();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]->x0, -16320);
  EXPECT_EQ(e[0]->x1, -16320);
  EXPECT_EQ(e[0]->y0, -16320);
  EXPECT_EQ(e[0]->y1, 100);
  FreeEdgeChain(&owner, list);
  list = nullptr;
  // Both ends lie past the limit in y, so no row is left to cross and no edge is made.
  b.AddCurve(Curve::MakeLine({0, 20000}, {10, 30000}));
  EXPECT_TRUE(Edges().empty());
  // A piece clamped to no height is dropped rather than crossed on one row.
  b.AddCurve(Curve::MakeLine({-20000, -20000}, {-20000, -16320}));
  EXPECT_TRUE(Edges().empty());
}

TEST_F(Builder, BoundsOnlyGrowsBitmapAndGradientFillBounds) {
  RasterContext ctx;
  FillRecord bitmap(&ctx), solid(&ctx);
  bitmap.kind = kFillBitmap;
  EdgeBuilder b(&owner, &list);
  b.fill0 = &bitmap;
  b.fill1 = &solid;
  // In this mode the builder makes no edges and only widens the bounds of the fills that need
  // them. kBoundsFirst selects bounds[0], so bounds[1] exists but stays empty, and the solid fill
  // gets no bounds at all.
  b.boundsFlags = EdgeBuilder::kBoundsOnly | EdgeBuilder::kBoundsFirst;
  b.AddCurve(Curve::Make({0, 0}, {50, 100}, {100, 0}));
  EXPECT_TRUE(Edges().empty());
  ASSERT_NE(bitmap.bounds, nullptr);
  EXPECT_EQ(bitmap.bounds[0].xmax, 100);
  // The true peak of the curve, 100 / 2 = 50, and not the control point's 100.
  EXPECT_EQ(bitmap.bounds[0].ymax, 50);
  EXPECT_TRUE(bitmap.bounds[1].IsEmpty());
  EXPECT_EQ(solid.bounds, nullptr);
}

TEST_F(Builder, ShortWideCurveStepsWithoutOverflow) {
  // One row tall and 16000 wide: 32-bit forward differences would overflow.
  RasterContext ctx;
  testing::Scene scene;
  PixelSurface s(64, 4, kFormat32Alpha);
  ctx.BeginFrame(&s, nullptr, 1);
  ctx.ResetBuckets();
  FillRecord* f = scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), 1);
  // These two edges live on the stack and are linked by hand, so they must not pass through
  // FreeEdgeChain.
  RasterEdge curve{};
  curve.x0 = 0, curve.y0 = 1, curve.cx = 16000, curve.cy = 1, curve.x1 = 16000, curve.y1 = 2;
  curve.straight = 0, curve.rule = 1, curve.fill0 = f;
  RasterEdge right{};
  right.x0 = right.x1 = 30, right.y0 = 0, right.y1 = 4, right.rule = 1, right.fill0 = f;
  curve.next = &right;
  ctx.AddObject(&curve, f, nullptr, nullptr);
  ActiveEdge probe{};
  // The edge is started on its own first row, y = 1. An overflow in the setup would throw x out of
  // the 0..16000 span checked below.
  probe.Init(curve, 1, true, ctx.tables->crossingHandlers);
  EXPECT_GE(probe.x, 0);
  EXPECT_LE(probe.x, 16000);
  ctx.PaintBands();
  // No pixels are compared: the painting above passes by running to its end.
  SUCCEED();
}

TEST(Steppers, TallCurveUsesTheLastReciprocal) {
  RasterEdge e{};
  e.x0 = 0, e.y0 = 0, e.cx = 10, e.cy = 128, e.x1 = 0, e.y1 = 256, e.straight = 0;
  ActiveEdge a{};
  RasterTables* t = SharedRasterTables();
  a.Init(e, 0, false, t->crossingHandlers);
  // 256 rows at two steps a row. The first x step is 2 * (cx - x0) / steps with 24 fraction bits:
  // 2 * 10 * 2^24 / 512 = 655360.
  EXPECT_EQ(a.stepsLeft, 512);
  EXPECT_EQ(a.dx, int64_t(10) * (int64_t(1) << 24) / 512 * 2);
  EXPECT_EQ(a.stepper, StepCurve);
  // Followed point by point, x comes back to 0 at the end.
  for (int y = 1; y < 256; ++y) a.stepper(&a, y);
  EXPECT_LE(std::abs(a.x), 1);
  RasterEdge v{};
  v.x0 = v.x1 = 7, v.y0 = 0, v.y1 = 10;
  a.Init(v, 3, true, t->crossingHandlers);
  // A vertical line has the same x on every row, so its stepper does nothing and x stays at 7.
  EXPECT_EQ(a.stepper, StepNothing);
  EXPECT_EQ(a.x, 7);
}

class Strokes : public Builder {
 protected:
  // Bounds of the edges' end points in both x and y, whatever the name says. Control points are
  // left out, so a bulge between end points would not show.
  SRect YRange() {
    SRect r;
    r.SetEmpty();
    for (RasterEdge* e = list; e; e = e->next) {
      SRect::IncludePoint({e->x0, e->y0}, &r);
      SRect::IncludePoint({e->x1, e->y1}, &r);
    }
    return r;
  }
};

TEST_F(Strokes, WidthsAreRaisedToOnePixelAndHintedDown) {
  owner.rasterFactor = 4;
  Stroker s(&owner, &list, 0, 256);
  // With rasterFactor 4 one pixel is 4 units, so a width of 1 is raised to 4. With hinting, 7
  // drops to 4, the whole pixel below it.
  s.SetWidth(1, nullptr);
  EXPECT_EQ(s.width, 4);
  Stroker hinted(&owner, &list, Stroker::kPixelHinting, 256);
  hinted.SetWidth(7, nullptr);
  EXPECT_EQ(hinted.width, 4);
}

TEST_F(Strokes, HorizontalLinesSnapByWidth) {
  owner.rasterFactor = 4;
  // Unsnapped, 5 plus or minus half the width gives 1..9, -1..11, -3..13 and 1..9. The first two
  // are moved onto pixel boundaries, multiples of 4. The third is too wide and the fourth, with
  // length 12, too short, so both keep their plain position.
  struct Case {
    int length, width, top, bottom;
  } cases[] = {{20, 8, 0, 8}, {20, 12, 0, 12}, {20, 16, -3, 13}, {12, 8, 1, 9}};
  for (const Case& c : cases) {
    Stroker s(&owner, &list, Stroker::kStartCapNone | Stroker::kEndCapNone, 256);
    s.SetWidth(c.width, nullptr);
    s.AddCurve(Curve::MakeLine({0, 5}, {c.length, 5}));
    s.EndStroke();
    SRect r = YRange();
    EXPECT_EQ(r.ymin, c.top) << c.length << " " << c.width;
    EXPECT_EQ(r.ymax, c.bottom) << c.length << " " << c.width;
    FreeEdgeChain(&owner, list);
    list = nullptr;
  }
}

TEST_F(Strokes, HintingSnapsEveryCoordinate) {
  owner.rasterFactor = 4;
  struct Case {
    // Width 8 is two pixels, so points snap to boundaries: x 1 to 0, x 30 to 32, y 5 to 4, then 4
    // either way. Width 4 is one pixel, so points snap to pixel centres: x 1 to 2, 30 stays, y 5
    // to 6, then 2 either way.
    int width;
    SRect expected;  // xmin, xmax, ymin, ymax
  } cases[] = {{8, {0, 32, 0, 8}}, {4, {2, 30, 4, 8}}};
  for (const Case& c : cases) {
    Stroker s(&owner, &list, Stroker::kPixelHinting | Stroker::kStartCapNone | Stroker::kEndCapNone, 256);
    s.SetWidth(c.width, nullptr);
    s.AddCurve(Curve::MakeLine({1, 5}, {30, 5}));
    s.EndStroke();
    SRect r = YRange();
    EXPECT_EQ(r, c.expected) << c.width;
    FreeEdgeChain(&owner, list);
    list = nullptr;
  }
}

TEST_F(Strokes, RoundArcPiecesByAngle) {
  owner.vectorOutput = true;  // one edge per piece
  Stroker s(&owner, &list, Stroker::kStartCapNone, 256);
  s.width = 40;
  const SPoint centre{100, 100};
  // The counts fit pieces of at most 45 degrees: 90 needs two, and 170 / 45 = 3.8 needs four. Half
  // a degree is a chord of about 17 units at radius 2000, flat enough for a straight edge.
  struct Case {
    double degrees;
    size_t pieces;
  } cases[] = {{90, 2}, {30, 1}, {0.5, 1}, {170, 4}};
  for (const Case& c : cases) {
    double r = 2000, a = c.degrees * M_PI / 180;
    SPoint p{int32_t(std::lround(100 + r * std::cos(a))), int32_t(std::lround(100 + r * std::sin(a)))};
    s.RoundArc(p, {2100, 100}, centre);
    EXPECT_EQ(Edges().size(), c.pieces) << c.degrees;
    if (c.degrees < 1) {
      EXPECT_EQ(Edges()[0]->straight, 1);
    }
    FreeEdgeChain(&owner, list);
    list = nullptr;
  }
}

TEST_F(Strokes, MiterLimitCutsTheTip) {
  owner.vectorOutput = true;
  // The two outer sides of a 40-wide stroke turning at (100, 0), each 20 away from it. Extended,
  // they meet at (120, -20), which is 20 * sqrt(2) = 28.3 from the corner.
  const Curve a = Curve::MakeLine({0, -20}, {100, -20});
  const Curve b = Curve::MakeLine({120, 0}, {120, 100});
  {
    Stroker s(&owner, &list, Stroker::kJoinMiter, 768);
    s.width = 40;
    s.MiterJoin(a, b, {100, 0}, 0);
    auto e = Edges();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1]->x1, 120);  // first line ends at the tip (120, -20)
    EXPECT_EQ(e[1]->y1, -20);
    FreeEdgeChain(&owner, list);
    list = nullptr;
  }
  // With limit 256 the cut falls 20 from the corner, one half width, along the diagonal. That is
  // the line x - y = 128.28, which meets y = -20 at x = 108.28 and x = 120 at y = -8.28.
  Stroker s(&owner, &list, Stroker::kJoinMiter, 256);
  s.width = 40;
  s.MiterJoin(a, b, {100, 0}, 0);
  auto e = Edges();
  ASSERT_EQ(e.size(), 3u);
  // (100, -20) -> (108, -20) -> (120, -8) -> (120, 0), prepended in reverse.
  EXPECT_EQ((SPoint{e[2]->x1, e[2]->y1}), (SPoint{108, -20}));
  EXPECT_EQ((SPoint{e[1]->x1, e[1]->y1}), (SPoint{120, -8}));
}

TEST_F(Strokes, ZeroLengthSegmentAddsNothingAndADotGetsRoundCaps) {
  owner.rasterFactor = 1;
  Stroker s(&owner, &list, 0, 256);
  s.SetWidth(20, nullptr);
  s.AddCurve(Curve::MakeLine({50, 50}, {50, 50}));
  s.EndStroke();
  EXPECT_TRUE(Edges().empty());
  EXPECT_EQ(s.started, 0);
  // With the pen point placed by hand and no segment drawn, ending the stroke makes a dot of
  // diameter 20, so it spans 50 - 10 to 50 + 10. The x ends may be one unit off through rounding.
  s.penPoint = {50, 50};
  s.EndStroke();
  SRect r = YRange();
  EXPECT_EQ(r.ymin, 40);
  EXPECT_EQ(r.ymax, 60);
  EXPECT_LE(std::abs(r.xmin - 40), 1);
  EXPECT_LE(std::abs(r.xmax - 60), 1);
}

TEST_F(Strokes, ClosedPathGetsAJoinInsteadOfCaps) {
  owner.rasterFactor = 1;
  for (uint16_t neverClose : {uint16_t(0), Stroker::kNeverClose}) {
    Stroker s(&owner, &list, uint16_t(Stroker::kJoinBevel | Stroker::kStartCapSquare | Stroker::kEndCapSquare |
                                       neverClose),
              256);
    s.SetWidth(10, nullptr);
    s.AddCurve(Curve::MakeLine({0, 0}, {100, 0}));
    s.AddCurve(Curve::MakeLine({100, 0}, {100, 100}));
    s.AddCurve(Curve::MakeLine({100, 100}, {0, 0}));
    s.EndStroke();
    // The last side arrives at the origin diagonally. A square cap there puts a corner at x = -5 *
    // sqrt(2), about -7, while the start cap reaches only -5 and a bevel join less. Hence the test
    // for less than -5.
    SRect r = YRange();
    // Square caps stick out past the start point; a closing join does not.
    EXPECT_EQ(r.xmin < -5, neverClose != 0) << neverClose;
    FreeEdgeChain(&owner, list);
    list = nullptr;
  }
}

TEST_F(Strokes, ThinLinesCoverOnePixelRow) {
  owner.rasterFactor = 1;
  RasterContext ctx;
  testing::Scene scene;
  PixelSurface surface(16, 16, kFormat32Alpha);
  ctx.BeginFrame(&surface, nullptr, 1);
  ctx.ResetBuckets();
  FillRecord* f = scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), 1);
  Stroker s(&owner, &list, 0, 256);
  s.SetWidth(1, f);
  s.AddCurve(Curve::MakeLine({2, 5}, {10, 5}));
  s.EndStroke();
  // The context is only lent the edges: list still points to them, and the fixture frees them
  // after the test.
  ctx.AddObject(list, f, nullptr, nullptr);
  ctx.PaintBands();
  int filled = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (PixelAt(surface, x, y)) {
        ++filled;
        EXPECT_EQ(y, 5);
      }
  // x from 2 to 10 covers pixels 2..9, so the caps of this one-pixel line add no pixel at either
  // end.
  EXPECT_EQ(filled, 8);
}

TEST_F(Strokes, VectorOutputHairlinesPassThroughWithTheirWidth) {
  owner.vectorOutput = true;
  Stroker s(&owner, &list, 0, 256);
  s.SetWidth(3, nullptr);
  // Vector output keeps a hairline as its centre line: one edge, in drawing order, with the width
  // carried in edgeTag, where raster output would build an outline around it.
  s.AddCurve(Curve::MakeLine({0, 10}, {0, 0}));
  s.EndStroke();
  auto e = Edges();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]->edgeTag, 3);
  EXPECT_EQ(e[0]->y0, 10);  // not reoriented in vector output
  EXPECT_EQ(e[0]->rule, 2);
}

}  // namespace
}  // namespace vxm
