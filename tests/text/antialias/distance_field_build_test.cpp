/*
 * Exercises the distance field builder from outline to evaluated distance. Most tests assemble an
 * outline with TestOutline, build a block through the Field wrapper and sample it in outline
 * units, comparing sign and size with values worked out by hand or by simple geometry. Others read
 * the block's own words to check the header and the tree of cells, or stop at the intermediate
 * edges, runs and corners held in FieldWork. Several feed invalid, degenerate, very busy or random
 * outlines, where a refused build gives null and a built field must stay finite or within the size
 * limit.
 */
#include "text/antialias/distance_field_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "tests/text/antialias/distance_field_test_shapes.h"
#include "text/antialias/distance_field.h"
#include "text/antialias/distance_field_work.h"
#include "text/antialias/glyph_cache.h"

namespace vxm {
namespace {

constexpr uint32_t kHandle = kDistanceFieldEngine;

// Owns one built block together with the frame that maps outline units into it. Declaring the move
// constructor rules out copying, which would free the same block twice; a move leaves null behind.
// The building constructor reads the outline for its frame first, so it needs a non-null outline,
// and block is null when the builder refuses.
struct Field {
  void* block = nullptr;
  FieldFrame frame{};
  Field() = default;
  Field(const GlyphOutline* outline, uint32_t level, float tolerance = 0.0002f) {
    frame = FrameOf(*outline);
    block = BuildDistanceField(kHandle, outline, FieldBuildParams{level, tolerance, 0.0f});
  }
  Field(Field&& o) noexcept : block(o.block), frame(o.frame) { o.block = nullptr; }
  ~Field() { FreeData(kHandle, block); }
  // The field's distance at a point in outline units.
  float At(float x, float y) const {
    // The frame carries the point into the field's unit square, and the result is in those units
    // too: for an 800-unit square the scale is 1/1120, so 400 outline units come back as about
    // 0.357.
    return EvaluateField(kHandle, block, frame.scale * x + frame.xOffset, frame.scale * y + frame.yOffset);
  }
  uint32_t Size() const { return FieldSize(kHandle, block); }
};

struct TreeStats {
  uint32_t deepest = 0;
  uint32_t cells = 0;
  std::map<uint32_t, uint32_t> types;
};

// Counts a cell and then everything below it. A word at or above kFieldLeafBase is a leaf with its
// type in the top byte; a lower word is the offset of four child words, 4 bytes apart. Inner cells
// are counted as well, so a root split once gives 5 cells and a deepest level of 1.
void Walk(const uint8_t* block, uint32_t word, uint32_t depth, TreeStats* stats) {
  ++stats->cells;
  stats->deepest = std::max(stats->deepest, depth);
  if (word >= kFieldLeafBase) {
    ++stats->types[word >> 24];
    return;
  }
  for (uint32_t k = 0; k < 4; ++k) Walk(block, ReadFieldWord(block, word + 4 * k), depth + 1, stats);
}

TreeStats StatsOf(const void* field) {
  TreeStats stats;
  const auto* b = static_cast<const uint8_t*>(field);
  Walk(b, ReadFieldWord(b, kFieldHeaderSize), 0, &stats);
  return stats;
}

// Signed distance to the square [x0, x1] x [y0, y1], positive inside.
float SquareDistance(float x, float y, float x0, float y0, float x1, float y1) {
  // Both values are negative inside, and the larger belongs to the nearest side: at (120, 500) in
  // the square 100 to 900 they are -20 and -400, giving 20. Outside, a negative one is clamped to
  // 0, so (930, 70) gives -hypot(30, 30), about -42.4.
  const float dx = std::max(x0 - x, x - x1), dy = std::max(y0 - y, y - y1);
  if (dx <= 0 && dy <= 0) return -std::max(dx, dy);
  return -std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
}

struct SignCase {
  float x, y;
  int sign;
};

class SquareSigns : public ::testing::TestWithParam<bool> {};

TEST_P(SquareSigns, PositiveInsideNegativeOutside) {
  TestOutline shape;
  shape.Square(100, 100, 900, 900, GetParam());
  Field field(shape.Done(), 7);
  ASSERT_NE(field.block, nullptr);
  const SignCase cases[] = {
      {500, 500, 1},  {120, 500, 1},  {880, 880, 1},  {105, 105, 1},   // inside, corners included
      {80, 500, -1},  {500, 950, -1}, {50, 50, -1},   {950, 950, -1},  // outside, beyond the corners
      {910, 500, -1}, {500, 95, -1},  {0, 1000, -1},  {-300, -300, -1},
  };
  for (const SignCase& c : cases) {
    const float d = field.At(c.x, c.y);
    EXPECT_EQ(d > 0 ? 1 : -1, c.sign) << c.x << "," << c.y << " d=" << d;
  }
  // The centre lies 400 units from every side.
  EXPECT_NEAR(field.At(500, 500), 400 * field.frame.scale, 0.001f);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, SquareSigns, ::testing::Bool());

TEST(DistanceFieldBuild, SquareDistanceIsExactNearTheOutline) {
  TestOutline shape;
  shape.Square(100, 100, 900, 900, true);
  Field field(shape.Done(), 7);
  ASSERT_NE(field.block, nullptr);
  const float s = field.frame.scale;
  float worst = 0;
  // The grid steps by 12 units from -100 to 1100 on both axes. With a scale of 1/1120 the band of
  // 0.02 reaches about 22 units to either side of the outline, and the allowed error of 0.001 is
  // about 1.1 units.
  for (int j = 0; j <= 100; ++j) {
    for (int i = 0; i <= 100; ++i) {
      const float x = -100 + 12 * i, y = -100 + 12 * j;
      const float exact = s * SquareDistance(x, y, 100, 100, 900, 900);
      if (std::fabs(exact) > 0.02f) continue;  // only the band near the edges is refined
      worst = std::max(worst, std::fabs(field.At(x, y) - exact));
    }
  }
  EXPECT_LT(worst, 0.001f);
}

TEST(DistanceFieldBuild, HoleIsOutside) {
  for (bool outerCounterClockwise : {true, false}) {
    TestOutline shape;
    shape.Square(100, 100, 900, 900, outerCounterClockwise);
    // The inner square runs the other way, so the windings of the two contours cancel to 0 in the
    // hole.
    shape.Square(300, 300, 700, 700, !outerCounterClockwise);
    Field field(shape.Done(), 4);
    ASSERT_NE(field.block, nullptr);
    EXPECT_LT(field.At(500, 500), 0) << outerCounterClockwise;
    EXPECT_LT(field.At(350, 650), 0);
    EXPECT_GT(field.At(200, 500), 0);
    EXPECT_GT(field.At(800, 800), 0);
    EXPECT_LT(field.At(50, 500), 0);
    // The hole's centre is 200 units from its sides.
    EXPECT_NEAR(field.At(500, 500), -200 * field.frame.scale, 0.002f);
  }
}

TEST(DistanceFieldBuild, NestedContoursOfOneDirectionStayInside) {
  TestOutline shape;
  shape.Square(100, 100, 900, 900, true);
  // With both contours in the same direction the winding adds up to 2 in the inner square, which
  // is not 0 and so still counts as inside.
  shape.Square(300, 300, 700, 700, true);
  Field field(shape.Done(), 4);
  ASSERT_NE(field.block, nullptr);
  EXPECT_GT(field.At(500, 500), 0);
  EXPECT_GT(field.At(200, 500), 0);
}

TEST(DistanceFieldBuild, CornerCellsTellConvexFromConcave) {
  // An L: five convex corners and one concave one at (400, 400).
  TestOutline shape;
  shape.Polygon({{100, 100}, {900, 100}, {900, 400}, {400, 400}, {400, 900}, {100, 900}});
  Field field(shape.Done(), 7);
  ASSERT_NE(field.block, nullptr);
  TreeStats stats = StatsOf(field.block);
  EXPECT_GT(stats.types[kCellCornerOutside], 0u);
  EXPECT_GT(stats.types[kCellCornerInside], 0u);
  const SignCase cases[] = {
      {395, 395, 1},  {380, 420, 1},  {420, 380, 1},   // inside by the concave corner
      {410, 410, -1}, {450, 450, -1}, {405, 600, -1},  // in its notch
      {905, 95, -1},  {895, 105, 1},  {905, 405, -1},  {895, 395, 1},
  };
  for (const SignCase& c : cases) {
    const float d = field.At(c.x, c.y);
    EXPECT_EQ(d > 0 ? 1 : -1, c.sign) << c.x << "," << c.y << " d=" << d;
  }
  // Diagonally beyond a convex corner the distance is the distance to it.
  EXPECT_NEAR(field.At(930, 70), -std::hypot(30.0f, 30.0f) * field.frame.scale, 0.0005f);
}

TEST(DistanceFieldBuild, CurvedOutline) {
  // A circle of radius 400 about (500, 500) from eight quadratic arcs.
  TestOutline shape;
  const double pi = std::acos(-1.0);
  const float r = 400, c = 500;
  // Each control point lies where the tangents at the arc's ends meet, at radius 400 / cos(22.5
  // degrees), about 433. The arcs then join without a corner and bulge at most about 1.25 units
  // beyond the true circle, far less than the 0.01 allowed at the centre, which is about 11 units.
  const float k = static_cast<float>(1.0 / std::cos(pi / 8));
  shape.Move(c + r, c);
  for (int i = 1; i <= 8; ++i) {
    const double a = pi / 4 * i, m = a - pi / 8;
    shape.Curve(c + r * k * static_cast<float>(std::cos(m)), c + r * k * static_cast<float>(std::sin(m)),
                c + r * static_cast<float>(std::cos(a)), c + r * static_cast<float>(std::sin(a)));
  }
  Field field(shape.Done(), 7);
  ASSERT_NE(field.block, nullptr);
  EXPECT_NEAR(field.At(500, 500), r * field.frame.scale, 0.01f);
  EXPECT_GT(field.At(500, 890), 0);
  EXPECT_LT(field.At(500, 915), 0);
  EXPECT_LT(field.At(850, 850), 0);
  EXPECT_GT(field.At(760, 760), 0);
  // A smooth outline needs no corner cells; its curvature is refined
  // further than a level-3 field may go.
  TreeStats stats = StatsOf(field.block);
  EXPECT_EQ(stats.types[kCellCornerOutside] + stats.types[kCellCornerInside], 0u);
  EXPECT_GT(stats.deepest, 3u);
  Field coarse(shape.Done(), 3);
  EXPECT_LE(StatsOf(coarse.block).deepest, 3u);
  EXPECT_LT(coarse.Size(), field.Size());
}

TEST(DistanceFieldBuild, LevelBoundsTheSmallestCell) {
  TestOutline shape;
  shape.Polygon({{100, 100}, {900, 100}, {900, 400}, {400, 400}, {400, 900}, {100, 900}});
  const GlyphOutline* outline = shape.Done();
  for (uint32_t level : {0u, 3u, 4u, 7u}) {
    Field field(outline, level);
    ASSERT_NE(field.block, nullptr);
    TreeStats stats = StatsOf(field.block);
    EXPECT_LE(stats.deepest, level);
    // The header's count covers inner cells and leaves, as Walk does, so a mismatch means that the
    // tree and its header disagree. Level 0 allows the root cell alone.
    EXPECT_EQ(stats.cells, ReadFieldWord(static_cast<const uint8_t*>(field.block), kFieldCellCountAt));
  }
}

TEST(DistanceFieldBuild, LevelAboveSevenIsHeldAtSeven) {
  TestOutline shape;
  shape.Square(100, 100, 900, 600, true);
  const GlyphOutline* outline = shape.Done();
  Field seven(outline, 7);
  ASSERT_NE(seven.block, nullptr);
  // The low bytes of these are 8, 15, 255 and 255, each above 7, so each must give the very bytes
  // of level 7.
  for (uint32_t level : {8u, 15u, 255u, 0xFFFFFFFFu}) {
    Field held(outline, level);
    ASSERT_NE(held.block, nullptr);
    ASSERT_EQ(held.Size(), seven.Size()) << level;
    EXPECT_EQ(std::memcmp(held.block, seven.block, seven.Size()), 0) << level;
  }
  // Only the low 8 bits count: 0x103 is level 3.
  Field three(outline, 3), masked(outline, 0x103);
  ASSERT_EQ(masked.Size(), three.Size());
  EXPECT_EQ(std::memcmp(masked.block, three.block, three.Size()), 0);
}

TEST(DistanceFieldBuild, HeaderDescribesTheFrame) {
  TestOutline shape;
  shape.Square(100, 200, 900, 600, true);
  Field field(shape.Done(77), 3);
  ASSERT_NE(field.block, nullptr);
  FieldHeader h;
  ASSERT_TRUE(ReadFieldHeader(field.block, &h));
  EXPECT_EQ(h.glyphCode, 77u);
  EXPECT_EQ(h.size, field.Size());
  EXPECT_EQ(ReadFieldWord(static_cast<const uint8_t*>(field.block), kFieldRootAt), 72u);
  // Side 800 x 1.4 = 1120; the box is centred in the unit square.
  EXPECT_FLOAT_EQ(h.scale, 1.0f / 1120.0f);
  EXPECT_FLOAT_EQ(h.em, 1024.0f / 1120.0f);
  // In x the centre 500 must land on 560, so 60 is added before scaling: 100 becomes 160/1120 and
  // 900 becomes 960/1120. In y the centre is 400 and the shift 160: 200 becomes 360/1120 and 600
  // becomes 760/1120.
  EXPECT_NEAR(h.xMin, 160.0f / 1120, 1e-6);
  EXPECT_NEAR(h.xMax, 960.0f / 1120, 1e-6);
  EXPECT_NEAR(h.yMin, 360.0f / 1120, 1e-6);
  EXPECT_NEAR(h.yMax, 760.0f / 1120, 1e-6);
  EXPECT_NEAR(h.xMin + h.xMax, 1.0f, 1e-6);
  EXPECT_NEAR(h.yMin + h.yMax, 1.0f, 1e-6);
  for (uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(ReadFieldWord(static_cast<const uint8_t*>(field.block), kFieldReservedAt + 4 * k), 0u);
  }
}

TEST(DistanceFieldBuild, RepeatedEndPointIsDropped) {
  TestOutline plain, repeated;
  plain.Polygon({{100, 100}, {900, 100}, {700, 800}});
  repeated.Move(100, 100);
  repeated.Line(900, 100);
  repeated.Line(900, 100);  // no movement
  repeated.Line(700, 800);
  repeated.Curve(300, 300, 700, 800);  // a curve back to where it is: dropped too
  repeated.Line(100, 100);
  Field a(plain.Done(), 4), b(repeated.Done(), 4);
  ASSERT_NE(a.block, nullptr);
  ASSERT_NE(b.block, nullptr);
  ASSERT_EQ(a.Size(), b.Size());
  EXPECT_EQ(std::memcmp(a.block, b.block, a.Size()), 0);
}

TEST(DistanceFieldBuild, JointOfThreeDegreesIsSmoothFiveACorner) {
  struct Case {
    double degrees;
    bool corner;
  };
  for (const Case& c : {Case{3.0, false}, Case{5.0, true}}) {
    // A long line, a turn by the angle, another line, then back around a
    // wide triangle whose other corners are sharp.
    const double a = c.degrees * std::acos(-1.0) / 180.0;
    TestOutline shape;
    shape.Move(100, 100);
    shape.Line(500, 100);
    shape.Line(500 + 400 * static_cast<float>(std::cos(a)), 100 + 400 * static_cast<float>(std::sin(a)));
    shape.Line(500, 700);
    shape.Line(100, 100);
    const GlyphOutline* outline = shape.Done();
    // MakeFieldEdges stops before a tree is built, so the joint can be examined directly: an odd
    // endFeature marks a corner, and edges that meet smoothly share one run while a corner starts
    // another.
    FieldWork work;
    ASSERT_TRUE(MakeFieldEdges(*outline, FrameOf(*outline), work));
    ASSERT_EQ(work.edgeCount, 4u);
    // The joint at (500, 100) ends edge 0.
    EXPECT_EQ(work.edges[0].endFeature % 2 == 1, c.corner) << c.degrees;
    EXPECT_EQ(work.edges[0].run == work.edges[1].run, !c.corner) << c.degrees;
  }
}

TEST(DistanceFieldBuild, CornerRecordsPairTangentsWithRuns) {
  for (bool counterClockwise : {true, false}) {
    TestOutline shape;
    shape.Square(100, 100, 900, 900, counterClockwise);
    const GlyphOutline* outline = shape.Done();
    FieldWork work;
    ASSERT_TRUE(MakeFieldEdges(*outline, FrameOf(*outline), work));
    ASSERT_EQ(work.runCount, 4u);
    for (uint32_t k = 0; k < 4; ++k) {
      const FieldCorner& c = work.corners[k];
      EXPECT_EQ(c.type, 2) << "a square's corners are convex";
      // Each tangent runs along the edge of its run, away from the joint.
      for (const auto& [tx, ty, run] : {std::tuple{c.t1x, c.t1y, c.first}, std::tuple{c.t2x, c.t2y, c.second}}) {
        // The stored number is halved to get a run's index, and each side of the square is a run
        // of one edge. A tangent that leaves its joint against the edge's direction gives a dot
        // product of -1, so the absolute value is compared.
        const FieldEdge& e = work.edges[work.runs[run / 2].firstEdge];
        const float along = std::fabs(tx * e.ux + ty * e.uy);
        EXPECT_NEAR(along, 1.0f, 1e-5f);
      }
    }
  }
}

TEST(DistanceFieldBuild, OutlinesWithoutAreaOrSenseGiveNoField) {
  TestOutline empty, movesOnly, lone, nan, tooMany;
  movesOnly.Move(1, 1);
  movesOnly.Move(500, 500);
  lone.Move(100, 100);
  nan.Move(100, 100);
  nan.Line(NAN, 200);
  nan.Line(100, 100);
  tooMany.Move(0, 0);
  for (uint32_t i = 0; i < kMaxFieldEdges + 1; ++i) tooMany.Line(static_cast<float>(i % 2 ? i : 0), static_cast<float>(i));
  for (TestOutline* t : {&empty, &movesOnly, &lone, &nan, &tooMany}) {
    const GlyphOutline* o = t->Done();
    EXPECT_EQ(BuildDistanceField(kHandle, o, FieldBuildParams{4, 0.0002f, 0}), nullptr) << t->segments.size();
  }
  // Field could not be used here, as it reads the outline for its frame before building.
  EXPECT_EQ(BuildDistanceField(kHandle, nullptr, FieldBuildParams{4, 0.0002f, 0}), nullptr);
}

TEST(DistanceFieldBuild, DegenerateOutlinesStayFinite) {
  TestOutline line, point, huge, flat;
  line.Move(100, 100);
  line.Line(900, 900);  // one open edge
  point.Move(500, 500);
  point.Curve(500, 500, 500, 500.0001f);
  huge.Square(-1e30f, -1e30f, 1e30f, 1e30f, true);
  flat.Square(100, 500, 900, 500.5f, true);  // thinner than a grid step
  for (TestOutline* t : {&line, &point, &huge, &flat}) {
    Field field(t->Done(), 7);
    if (field.block == nullptr) continue;  // refusing is fine; what it builds must be sound
    EXPECT_LE(field.Size(), kFieldMaxSize);
    for (int j = 0; j <= 20; ++j) {
      for (int i = 0; i <= 20; ++i) {
        // Samples are given in the field's own unit square, not through At, so an extreme frame
        // does not enter into them. No two points of that square are more than about 1.41 apart,
        // which makes 2 a loose bound.
        const float d = EvaluateField(kHandle, field.block, i / 20.0f, j / 20.0f);
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_LE(std::fabs(d), 2.0f);
      }
    }
  }
}

TEST(DistanceFieldBuild, BusiestAllowedOutlineBuildsInBoundedTime) {
  // The most edges an outline may have, as a fine zigzag comb of teeth.
  TestOutline comb;
  const uint32_t teeth = kMaxFieldEdges / 2 - 2;
  comb.Move(0, 0);
  for (uint32_t t = 0; t < teeth; ++t) {
    comb.Line(static_cast<float>(2 * t + 1), 1000);
    comb.Line(static_cast<float>(2 * t + 2), 0);
  }
  comb.Line(0, -10);
  comb.Line(0, 0);
  const auto start = std::chrono::steady_clock::now();
  Field field(comb.Done(), 7);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_NE(field.block, nullptr);
  EXPECT_LE(field.Size(), kFieldMaxSize);
  EXPECT_LT(seconds, 20.0);
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

struct Point {
  float x, y;
};

// Independent references for a simple polygon: the winding number and the
// distance to its nearest side.
int PolygonWinding(const std::vector<Point>& p, float x, float y) {
  int w = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point a = p[i], b = p[(i + 1) % p.size()];
    const double cross = (double{b.x} - a.x) * (double{y} - a.y) - (double{x} - a.x) * (double{b.y} - a.y);
    // The half-open test on y counts a corner lying on the scan line once, not twice. Only sides
    // to the right of the point count: upward ones add 1 and downward ones take 1 away, so a point
    // inside gives 1 or -1 by the drawing direction, and one outside gives 0.
    if (a.y <= y && b.y > y && cross > 0) ++w;
    if (a.y > y && b.y <= y && cross < 0) --w;
  }
  return w;
}

double PolygonDistance(const std::vector<Point>& p, double x, double y) {
  double best = 1e30;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point a = p[i], b = p[(i + 1) % p.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The projection onto the side's line, then held to the side itself: for the side (0, 0) to
    // (10, 0) and the point (13, 4), t is 1.3, becomes 1, and the distance is hypot(3, 4) = 5.
    // Sides must have some length, or the divisor is zero.
    double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)));
  }
  return best;
}

TEST(DistanceFieldBuild, RandomStarPolygonsMatchAnIndependentReference) {
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
  };
  for (int shape = 0; shape < 12; ++shape) {
    // A star-shaped polygon about (500, 400): simple, with sharp and flat
    // corners of both kinds.
    const int n = 5 + shape * 3;
    std::vector<Point> points;
    for (int k = 0; k < n; ++k) {
      // The random part moves a corner by less than a third of the step to the next, so the angles
      // keep increasing and the sides cannot cross; a share above 1 could swap neighbours.
      const double a = 2 * std::acos(-1.0) * (k + 0.3 * next()) / n;
      const float r = 120 + 300 * next();
      points.push_back({500 + r * static_cast<float>(std::cos(a)), 400 + r * static_cast<float>(std::sin(a))});
    }
    if (shape % 2 == 1) std::reverse(points.begin(), points.end());
    TestOutline t;
    t.Move(points[0].x, points[0].y);
    for (int k = 1; k < n; ++k) t.Line(points[k].x, points[k].y);
    t.Line(points[0].x, points[0].y);
    Field field(t.Done(), 7);
    ASSERT_NE(field.block, nullptr);
    const float s = field.frame.scale;
    for (int k = 0; k < 2000; ++k) {
      const float x = 20 + 960 * next(), y = -80 + 960 * next();
      const double exact = PolygonDistance(points, x, y) * s;
      const int winding = PolygonWinding(points, x, y);
      const float d = field.At(x, y);
      // Right by the outline a tiny error may flip the sign, so the sign is checked only beyond
      // 0.004 and the size only below 0.006; points between the two are checked for both.
      if (exact > 0.004) {
        EXPECT_EQ(d > 0, winding != 0) << shape << ": " << x << "," << y << " d=" << d;
      }
      // Cells are refined only as far out as half their diagonal, so the
      // field is exact in a narrow band about the outline.
      if (exact < 0.006) {
        EXPECT_NEAR(std::fabs(d), exact, 0.0005) << shape << ": " << x << "," << y;
      }
    }
  }
}

TEST(DistanceFieldBuild, RandomSegmentSoupNeverBreaksTheBuilder) {
  uint32_t seed = 77;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const float scales[] = {1.0f, 1000.0f, 1e-3f, 1e6f};
  for (int round = 0; round < 60; ++round) {
    TestOutline t;
    const uint32_t count = 1 + next() % 40;
    const float scale = scales[round % 4];
    for (uint32_t k = 0; k < count; ++k) {
      const auto kind = static_cast<uint32_t>(next() % 4);  // 3 is no kind at all
      const float x = scale * static_cast<float>(next() % 2048) - scale * 512;
      const float y = scale * static_cast<float>(next() % 2048) - scale * 512;
      // Segments are pushed straight into the list, so they may start without a move, be
      // unconnected or have an unknown kind.
      t.segments.push_back({kind, x, y, x + scale * static_cast<float>(next() % 64), y - scale * 17});
    }
    const GlyphOutline* outline = t.Done();
    for (uint32_t level : {3u, 7u}) {
      void* block = BuildDistanceField(kHandle, outline, FieldBuildParams{level, 0.0002f, 0.0f});
      if (block == nullptr) continue;
      EXPECT_LE(FieldSize(kHandle, block), kFieldMaxSize);
      for (int k = 0; k < 50; ++k) {
        const float d = EvaluateField(kHandle, block, static_cast<float>(next() % 1025) / 1024.0f,
                                      static_cast<float>(next() % 1025) / 1024.0f);
        EXPECT_TRUE(std::isfinite(d));
      }
      FreeData(kHandle, block);
    }
  }
}

}  // namespace
}  // namespace vxm
