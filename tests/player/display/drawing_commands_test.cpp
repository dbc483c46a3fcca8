/*
 * Tests a recorded list of drawing commands, first as stored data and then as painted pixels.
 * Drawing calls append commands to a DrawingCommands, which takes the movie version from its owner
 * and reports changes back to it. The first tests read the stored commands, capacity and bounds
 * directly. The scene tests turn the list into edge and fill chains, give those to the raster and
 * compare single pixels. Coordinates are in twips, 20 to a pixel, while line widths are passed in
 * pixels.
 */
#include <gtest/gtest.h>

#include "player/display/drawing_commands.h"
#include "render/raster/gradient_fill.h"
#include "tests/player/movie/shape_test_support.h"

namespace vxm {
namespace {

// Supplies a version chosen by the test and counts change notices. Tests declare it before the
// list that holds its address, so it outlives that list.
class CountingOwner : public DrawingOwner {
 public:
  explicit CountingOwner(int32_t version = 8) : version(version) {}
  int32_t DrawingMovieVersion() override { return version; }
  void DrawingChanged() override { ++changes; }
  int32_t version;
  int changes = 0;
};

TEST(DrawingCommands, CapacityGrowsBy50ThenByHalfTheCountFrom1000) {
  CountingOwner owner;
  DrawingCommands list(&owner);
  for (int i = 0; i < 50; ++i) list.LineTo(i, i);
  EXPECT_EQ(list.capacity(), 50);
  list.LineTo(0, 0);
  EXPECT_EQ(list.capacity(), 100);
  while (list.count() < 1000) list.LineTo(1, 1);
  EXPECT_EQ(list.capacity(), 1000);
  list.LineTo(2, 2);
  EXPECT_EQ(list.capacity(), 1500);
  // The command that triggered the growth must itself land in the enlarged storage.
  EXPECT_EQ(list.at(1000).a[0], 2);
}

TEST(DrawingCommands, StylesAreStoredClamped) {
  CountingOwner owner;
  DrawingCommands list(&owner);
  list.BeginFill(0x123456, 50, false);
  // BeginFill stores two commands, a slot kept for a closing side and then the fill. LineStyle
  // stores one, hence indices 2 and 3 below.
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.at(0).code, DrawingCommand::kCloseSlot);
  EXPECT_EQ(list.at(1).code, DrawingCommand::kSolidFill);
  EXPECT_EQ(list.at(1).a[1], 0x123456);
  // Alpha is kept as percent times 255 without dividing, so 50 becomes 12750 and 100 becomes
  // 25500.
  EXPECT_EQ(list.at(1).a[2], 50 * 255);
  list.LineStyle(300, 0xFF0000, 150, false, 0x20, 10);
  const DrawingCommand& line = list.at(2);
  // Width stops at 255 pixels: 300 is cut to 255 * 20 = 5100 twips.
  EXPECT_EQ(line.a[0], 5100);
  EXPECT_EQ(line.a[2], 25500);
  EXPECT_EQ(line.a[5], 256);  // miter limit raised
  list.LineStyle(1, 0, -5, false, 0x10, 5000);
  EXPECT_EQ(list.at(3).a[2], 0);
  EXPECT_EQ(list.at(3).a[5], 0);  // not a miter join
  const int32_t ratios[2] = {0, 300};
  const uint32_t colours[2] = {0, 0xFFFFFF};
  const double alphas[2] = {100, 100};
  // A ratio of 300 does not fit the 0 to 255 range, so the gradient is refused. The count staying
  // at 4 shows that not even a closing slot is left behind.
  EXPECT_FALSE(list.BeginGradientFill(true, 2, colours, alphas, ratios, SMatrix{}, false, 0, false));
  EXPECT_EQ(list.count(), 4);
  EXPECT_GT(owner.changes, 4);
}

SRect Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  SRect r;
  r.xmin = x0, r.ymin = y0, r.xmax = x1, r.ymax = y1;
  return r;
}

void ExpectRect(const SRect& got, const SRect& want, int32_t slack = 0) {
  EXPECT_NEAR(got.xmin, want.xmin, slack);
  EXPECT_NEAR(got.ymin, want.ymin, slack);
  EXPECT_NEAR(got.xmax, want.xmax, slack);
  EXPECT_NEAR(got.ymax, want.ymax, slack);
}

TEST(DrawingCommands, BoundsByVersionAndStrokeWidth) {
  {
    CountingOwner owner(8);
    DrawingCommands list(&owner);
    list.LineStyle(2, 0, 100, false, 0, 0);  // 40 twips
    list.MoveTo(100, 100);
    list.CurveTo(200, 300, 300, 100);  // the curve reaches y = 200
    // The control point is at y = 300, but the curve's midpoint is at (100 + 2 * 300 + 100) / 4 =
    // 200.
    ExpectRect(list.EdgeBounds(), Rect(100, 100, 300, 200));
    // Half of the 40 twip stroke, 20, is added on each side.
    ExpectRect(list.Bounds(), Rect(80, 80, 320, 220));
  }
  {
    CountingOwner owner(6);
    DrawingCommands list(&owner);
    list.LineStyle(2, 0, 100, false, 0, 0);
    list.MoveTo(100, 100);
    list.CurveTo(200, 300, 300, 100);
    // Below version 8: the control box grown by the full width.
    ExpectRect(list.Bounds(), Rect(60, 60, 340, 340));
    // Below version 8 both queries give the same box, so the stroke is part of EdgeBounds too: 100
    // - 40 = 60 and 300 + 40 = 340.
    ExpectRect(list.EdgeBounds(), list.Bounds());
  }
}

TEST(DrawingCommands, MiterJoinsMakeTheBoundsExact) {
  CountingOwner owner(8);
  DrawingCommands list(&owner);
  list.LineStyle(4, 0, 100, false, 0x20, 0x300);  // 80 twips, miter limit 3
  list.MoveTo(0, 0);
  list.LineTo(1000, 0);
  list.LineTo(1000, 1000);
  // The estimate grows by (768 + 256) * 80 / 512 = 160; built strokes reach
  // half the width (40) past the corner.
  const SRect exact = list.Bounds();
  // The estimate would give 1000 + 160 = 1160, so the upper limit of 1100 tells built strokes
  // apart from it.
  EXPECT_GE(exact.xmax, 1040 - 2);
  EXPECT_LE(exact.xmax, 1100);
  EXPECT_GE(exact.ymin, -60);
  EXPECT_LE(exact.xmin, -38);
  ExpectRect(exact, list.ComputeBounds(SMatrix{}));
}

TEST(DrawingCommands, ClearAndCopy) {
  CountingOwner owner;
  DrawingCommands list(&owner);
  const int32_t ratios[2] = {0, 255};
  const uint32_t colours[2] = {0xFF0000, 0x0000FF};
  const double alphas[2] = {100, 50};
  SMatrix m;
  SMatrix::SetScale(0x8000, 0x8000, &m);
  ASSERT_TRUE(list.BeginGradientFill(false, 2, colours, alphas, ratios, m, false, 0x0400 | 0x1F0, false));
  list.MoveTo(5, 5);
  CountingOwner other;
  DrawingCommands copy(&other);
  copy.CopyFrom(list);
  ASSERT_EQ(copy.count(), list.count());
  const DrawingCommand& a = list.at(1);
  const DrawingCommand& b = copy.at(1);
  ASSERT_NE(b.matrix, nullptr);
  // The copy needs its own matrix and gradient, or its contents would depend on the source list
  // staying unchanged.
  EXPECT_NE(a.matrix, b.matrix);
  EXPECT_EQ(b.matrix->a, 0x8000);
  EXPECT_NE(a.gradient, b.gradient);
  EXPECT_EQ(b.gradient->colors[1][3], 127);
  const int before = owner.changes;
  // Clearing gives up the storage as well as the commands, and notifies the owner once, not once
  // per command.
  list.Clear();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.capacity(), 0);
  EXPECT_TRUE(list.Bounds().IsEmpty());
  EXPECT_EQ(owner.changes, before + 1);
}

class DrawnScene : public ::testing::Test {
 protected:
  DrawnScene() : fixture_(32, 32, 4) {}
  void Draw(DrawingCommands* list) {
    DrawingTarget t;
    t.raster = &fixture_.context();
    t.owner = &fixture_.owner();
    edges_ = nullptr;
    t.edges = &edges_;
    t.fills = &fills_;
    // Maps twips to samples, 4 to a pixel: 600 twips become 120 samples, or 30 pixels.
    SMatrix::SetFromDoubles(&t.matrix, 4 / 20.0, 0, 0, 4 / 20.0, 0, 0);
    list->BuildEdges(t, false);
    fixture_.context().ResetBuckets();
    fixture_.context().backgroundFromTarget = 1;
    fixture_.context().AddObject(edges_, fills_, nullptr, nullptr);
    fixture_.context().PaintBands();
  }
  // This body runs before the members are destroyed, so the fixture's owner still exists when the
  // edges are freed through it.
  ~DrawnScene() override {
    FreeEdgeChain(&fixture_.owner(), edges_);
    FreeFillChain(fills_);
  }
  shapetest::RenderFixture fixture_;
  RasterEdge* edges_ = nullptr;
  FillRecord* fills_ = nullptr;
};

TEST_F(DrawnScene, TriangleEndFillWritesItsClosingSide) {
  CountingOwner owner;
  DrawingCommands list(&owner);
  list.BeginFill(0x00FF00, 50, false);
  list.MoveTo(0, 0);
  list.LineTo(600, 0);
  list.LineTo(0, 600);
  list.EndFill();
  // EndFill leaves the closing slot second from the end. BuildEdges later rewrites it in place as
  // a line back to the start, so drawing changes the list it reads.
  const int32_t slot = list.count() - 2;
  EXPECT_EQ(list.at(slot).code, DrawingCommand::kCloseSlot);
  Draw(&list);
  EXPECT_EQ(list.at(slot).code, DrawingCommand::kLine);
  EXPECT_EQ(list.at(slot).a[0], 0);
  EXPECT_EQ(list.at(slot).a[1], 0);
  ASSERT_NE(fills_, nullptr);
  EXPECT_EQ(fills_->colour.Alpha(), 127u);
  // Green at half alpha over white inside, white outside.
  EXPECT_EQ(fixture_.Pixel(5, 5), 0xFF80FF80u);
  // The slanted side runs along x + y = 30 pixels, which puts (5, 5) inside and (25, 25) outside.
  EXPECT_EQ(fixture_.Pixel(25, 25), 0xFFFFFFFFu);
}

TEST_F(DrawnScene, StrokedSquareOutline) {
  CountingOwner owner;
  DrawingCommands list(&owner);
  list.LineStyle(2, 0x0000FF, 100, false, 0, 0);
  list.MoveTo(100, 100);
  list.LineTo(500, 100);
  list.LineTo(500, 500);
  list.LineTo(100, 500);
  list.LineTo(100, 100);
  Draw(&list);
  // The top side lies at y = 5 pixels, so the 2 pixel stroke spans 4 to 6 and covers pixel row 5
  // fully.
  EXPECT_EQ(fixture_.Pixel(15, 5), 0xFF0000FFu);   // on the top side
  EXPECT_EQ(fixture_.Pixel(15, 15), 0xFFFFFFFFu);  // inside, unfilled
}

}  // namespace
}  // namespace vxm
