/*
 * Checks how areas to repaint are kept as a few rectangles: merged when one contains another or
 * the list is full, cut apart where they overlap, and converted from raster units to pixels. A
 * pixel spans as many raster units a side as the factor says, four at factor 4. DisplaySurface
 * clips and grows what InvalidateRect gets before listing it. The last test follows the whole
 * path, from invalidation through Normalize and ToDevice to clipped renders, and compares the
 * pixels with those of a full repaint.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/display/display_surface.h"
#include "shape_scene.h"

namespace vxm {
namespace {

// Both x bounds come before both y bounds: R(0, 10, 12, 22) spans columns 0 to 10 and rows 12 to
// 22, the upper bounds excluded.
SRect R(int x0, int x1, int y0, int y1) { return SRect{x0, x1, y0, y1}; }

// Each area must stay that of the rectangle at the same index, as the merge functions take both
// arrays. Add does not check the capacity, so a test may hold four rectangles at most.
struct List {
  int32_t count = 0;
  SRect rects[4];
  int32_t areas[4] = {};
  void Add(const SRect& r) {
    rects[count] = r;
    areas[count] = DirtyRects::Area(r);
    ++count;
  }
};

TEST(DirtyRects, ContainedPairMergesUnforcedAndDisjointPairDoesNot) {
  List l;
  l.Add(R(0, 100, 0, 100));
  l.Add(R(10, 20, 10, 20));
  // Joined, the pair covers 10000, less than the 10100 of the two apart, so it merges without
  // force.
  EXPECT_EQ(DirtyRects::MergeCheapestPair(false, &l.count, l.rects, l.areas), 1);
  EXPECT_EQ(l.count, 1);
  EXPECT_EQ(l.rects[0], R(0, 100, 0, 100));
  l.Add(R(200, 210, 0, 10));
  // Here the joined rectangle would cover 21000 against 10100 apart, so only the forced call below
  // merges.
  EXPECT_EQ(DirtyRects::MergeCheapestPair(false, &l.count, l.rects, l.areas), 0);
  EXPECT_EQ(DirtyRects::MergeCheapestPair(true, &l.count, l.rects, l.areas), 1);
  EXPECT_EQ(l.rects[0], R(0, 210, 0, 100));
  EXPECT_EQ(l.areas[0], 21000);
}

TEST(DirtyRects, ForcedMergeTakesTheCheapestPairAndKeepsOrder) {
  List l;
  l.Add(R(0, 10, 0, 10));
  l.Add(R(100, 110, 0, 10));
  l.Add(R(0, 10, 12, 22));    // close to the first: the cheapest pair
  l.Add(R(300, 310, 300, 310));
  // Joining the first and third covers 220 for 200 of content, a waste of 20; the first and second
  // would waste 900. The result takes the earlier place and the rest move up.
  EXPECT_EQ(DirtyRects::MergeCheapestPair(true, &l.count, l.rects, l.areas), 1);
  ASSERT_EQ(l.count, 3);
  EXPECT_EQ(l.rects[0], R(0, 10, 0, 22));
  EXPECT_EQ(l.rects[1], R(100, 110, 0, 10));
  EXPECT_EQ(l.rects[2], R(300, 310, 300, 310));
}

TEST(DirtyRects, SplitOverlapJoinsMiddleToCheaperSideAndBottomOnTies) {
  // Equal widths: equal waste, the middle band joins the bottom.
  SRect a = R(0, 10, 0, 10), b = R(0, 10, 5, 15);
  DirtyRects::SplitOverlap(&a, &b);
  EXPECT_EQ(a, R(0, 10, 0, 5));
  EXPECT_EQ(b, R(0, 10, 5, 15));
  // A wide upper rectangle: the middle band (as wide as both) joins the top.
  a = R(0, 100, 0, 10), b = R(40, 60, 8, 30);
  // Rows 8 to 10 overlap. Given to the top they add nothing, while the bottom would have to widen
  // from 20 to 100 columns over its other 20 rows.
  DirtyRects::SplitOverlap(&a, &b);
  EXPECT_EQ(a, R(0, 100, 0, 10));
  EXPECT_EQ(b, R(40, 60, 10, 30));
  EXPECT_FALSE(DirtyRects::OverlapStrictly(a, b));
}

TEST(DirtyRects, NormalizeLeavesNoOverlap) {
  List l;
  l.Add(R(0, 40, 0, 40));
  l.Add(R(35, 80, 30, 70));
  l.Add(R(70, 120, 60, 100));
  DirtyRects::Normalize(&l.count, l.rects, l.areas);
  for (int i = 0; i < l.count; ++i)
    for (int j = i + 1; j < l.count; ++j) EXPECT_FALSE(DirtyRects::OverlapStrictly(l.rects[i], l.rects[j])) << i << j;
  // Every point of the inputs is still covered.
  const SRect inputs[3] = {R(0, 40, 0, 40), R(35, 80, 30, 70), R(70, 120, 60, 100)};
  // Samples every third unit, with upper bounds excluded as in the rectangles themselves.
  for (const SRect& in : inputs)
    for (int y = in.ymin; y < in.ymax; y += 3)
      for (int x = in.xmin; x < in.xmax; x += 3) {
        bool covered = false;
        for (int i = 0; i < l.count; ++i)
          covered |= x >= l.rects[i].xmin && x < l.rects[i].xmax && y >= l.rects[i].ymin && y < l.rects[i].ymax;
        ASSERT_TRUE(covered) << x << "," << y;
      }
}

TEST(ScreenRects, ForcedMergeAtFourAndDeviceConversionFloors) {
  ScreenRects s;
  for (int i = 0; i < 5; ++i) s.Add(R(i * 100, i * 100 + 10, 0, 10));
  EXPECT_EQ(s.count, 4);
  // Both bounds round towards minus infinity, so -3 / 2 gives -2 where integer division would give
  // -1, and an upper bound of 5 gives 2, not 3.
  EXPECT_EQ(ScreenRects::ToDevice(R(-3, 5, 1, 7), 2), R(-2, 2, 0, 3));
  EXPECT_EQ(ScreenRects::ToDevice(R(-3, 5, 1, 7), 4), R(-1, 1, 0, 1));
  EXPECT_EQ(ScreenRects::ToDevice(R(-3, 5, 1, 7), 1), R(-3, 5, 1, 7));
  SRect empty;
  EXPECT_TRUE(ScreenRects::ToDevice(empty, 4).IsEmpty());
}

TEST(DisplaySurface, InvalidationClipsGrowsMergesAndHonoursFlags) {
  DisplaySurface s(nullptr, nullptr, nullptr);
  s.raster.factor = 2;
  s.UpdateBounds();
  EXPECT_EQ(s.bounds, R(0, 4000, 0, 4000));  // no pixels: 2000 x 2000 scaled
  PixelSurface window(100, 50, kFormat32Alpha);
  s.BindPixels(&window, true);
  EXPECT_EQ(s.bounds, R(0, 200, 0, 100));
  s.InvalidateRect(R(10, 20, 10, 20), true);
  ASSERT_EQ(s.dirtyCount, 1);
  // Growth is 2 pixels a side, which is 4 raster units at factor 2.
  EXPECT_EQ(s.dirtyRects[0], R(6, 24, 6, 24));
  s.InvalidateRect(R(190, 260, 90, 120), false);  // clipped
  EXPECT_EQ(s.dirtyRects[1], R(190, 200, 90, 100));
  s.InvalidateRect(R(300, 310, 0, 10), false);    // outside
  EXPECT_EQ(s.dirtyCount, 2);
  s.InvalidateRect(R(100, 110, 0, 10), false);
  s.InvalidateRect(R(50, 60, 60, 70), false);     // the fourth forces a merge
  EXPECT_EQ(s.dirtyCount, 3);
  // The union spans every accepted rectangle, the grown one included, but not the one outside the
  // bounds.
  EXPECT_EQ(s.dirtyUnion, R(6, 200, 0, 100));
  s.ClearDirty();
  s.snapshot = 1;
  s.InvalidateRect(R(0, 10, 0, 10), false);
  EXPECT_EQ(s.dirtyCount, 0);
  // Reset first, so that the next call is refused for `valid` alone.
  s.snapshot = 0;
  s.valid = 0;
  s.InvalidateRect(R(0, 10, 0, 10), false);
  EXPECT_EQ(s.dirtyCount, 0);
}

// A stage of a background and a few shapes; one small square moves.
std::vector<testing::SceneShape> Stage(int squareX) {
  using namespace testing;
  auto quad = [](int x0, int y0, int x1, int y1, uint32_t argb) {
    SceneShape s;
    // Starts at the top left and lists the top, right and bottom sides; the left side is not
    // listed.
    s.subpaths.push_back({{x0 * kSceneUnit, y0 * kSceneUnit},
                          {{true, {}, {x1 * kSceneUnit, y0 * kSceneUnit}},
                           {true, {}, {x1 * kSceneUnit, y1 * kSceneUnit}},
                           {true, {}, {x0 * kSceneUnit, y1 * kSceneUnit}}}});
    s.argb = argb;
    return s;
  };
  std::vector<SceneShape> shapes;
  shapes.push_back(quad(0, 0, 120, 80, 0xFFFFFFFFu));
  shapes.push_back(quad(10, 10, 70, 60, 0xFF3366CCu));
  shapes.push_back(quad(50, 30, 110, 75, 0x80CC3300u));
  SceneShape moving = quad(squareX, 20, squareX + 8, 28, 0xFF00AA00u);
  // Moves just the top left corner, by one scene unit, so the left side slants slightly.
  moving.subpaths[0].start.x += 1;  // not pixel-aligned: anti-aliased edges
  shapes.push_back(moving);
  return shapes;
}

// In raster units: at factor 4 the square at 20 spans 80 to 112 both ways.
SRect SquareBounds(int squareX, int factor) {
  return SRect{squareX * factor, (squareX + 8) * factor, 20 * factor, 28 * factor};
}

TEST(DisplaySurface, MovingOneObjectRepaintsOnlyItsRectanglesAndMatchesAFullRepaint) {
  constexpr int kFactor = 4;
  PixelSurface partial(120, 80, kFormat32Alpha), full(120, 80, kFormat32Alpha);
  testing::SceneRenderer renderer(kFactor);
  renderer.Render(Stage(20), &partial, false);
  DisplaySurface stage(nullptr, nullptr, nullptr);
  stage.raster.factor = kFactor;
  stage.BindPixels(&partial, true);
  stage.InvalidateRect(SquareBounds(20, kFactor), true);
  stage.InvalidateRect(SquareBounds(90, kFactor), true);
  // Overlapping rectangles would be painted and counted twice in the loop below.
  DirtyRects::Normalize(&stage.dirtyCount, stage.dirtyRects, stage.dirtyAreas);
  ASSERT_EQ(stage.dirtyCount, 2);  // the old and the new rectangle, nothing else
  int64_t repainted = 0;
  for (int i = 0; i < stage.dirtyCount; ++i) {
    const SRect device = ScreenRects::ToDevice(stage.dirtyRects[i], kFactor);
    repainted += device.Width() * device.Height();
    // Both passes draw the new scene: the old rectangle gets back what the square had covered, the
    // new one gets the square.
    renderer.Render(Stage(90), &partial, false, &device);
  }
  EXPECT_EQ(repainted, 2 * 12 * 12);  // 8 pixels grown by 2 f raster units = 2 pixels a side
  EXPECT_LT(repainted * 30, 120 * 80);  // about a thirty-third of the stage
  stage.ClearDirty();
  renderer.Render(Stage(90), &full, false);
  // Compares whole rows, so a pixel changed outside the two rectangles fails the test as well.
  EXPECT_EQ(0, std::memcmp(partial.bits, full.bits, size_t(full.rowBytes) * 80));
}

}  // namespace
}  // namespace vxm
