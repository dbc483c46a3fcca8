// The display list's stage surface, background colour and screen
// rectangles; bare display objects and the shared count of movie data.
#include <vector>

#include "render/display/display_surface.h"
#include "render/pixels/pixel_surface.h"
#include "tests/player/timeline/timeline_fixture.h"

namespace vxm::test {
namespace {

// Shared helpers for tests that drive the display list and then read its state directly. Several
// tests clear the dirty list first, so that a later count reflects only the call under test.
class StageSurfaceTest : public TimelineTest {
 protected:
  DisplaySurface& stage() { return *list().stage; }
  // Both x edges come first, then both y edges: R(0, 64, 0, 48) is 64 wide and 48 high.
  static SRect R(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) { return SRect{xmin, xmax, ymin, ymax}; }
  // The buffer holds kMax rectangles, the cap on the screen list, and only the first n are copied
  // out. Collecting does not empty the surface's dirty list.
  std::vector<SRect> Collect() {
    SRect out[DirtyRects::kMax];
    int n = list().CollectScreenRects(out);
    return std::vector<SRect>(out, out + n);
  }
};

bool Same(const SRect& a, const SRect& b) {
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

TEST_F(StageSurfaceTest, BackgroundColourTakesEffectOnlyAboveThePriorityHeld) {
  EXPECT_EQ(list().backgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(list().backgroundPriority, 0);
  stage().ClearDirty();

  list().SetBackgroundColor(0xFF112233, 1);
  EXPECT_EQ(list().backgroundColor, 0xFF112233u);
  ASSERT_EQ(stage().dirtyCount, 1);  // a new colour repaints the whole stage
  EXPECT_TRUE(Same(stage().dirtyRects[0], stage().bounds));

  stage().ClearDirty();
  list().SetBackgroundColor(0xFF445566, 1);  // equal priority: nothing
  EXPECT_EQ(list().backgroundColor, 0xFF112233u);
  EXPECT_EQ(stage().dirtyCount, 0);

  // The higher priority is recorded although the colour is equal, and with no visible change
  // nothing is marked dirty. This sets up the reset below, which priority 2 blocks.
  list().SetBackgroundColor(0xFF112233, 2);  // same colour: priority only
  EXPECT_EQ(list().backgroundPriority, 2);
  EXPECT_EQ(stage().dirtyCount, 0);

  list().ResetBackgroundColor();  // priority 2 holds
  EXPECT_EQ(list().backgroundColor, 0xFF112233u);
  EXPECT_EQ(list().backgroundPriority, 2);
}

TEST_F(StageSurfaceTest, ResetBelowPriorityTwoPaintsWhiteAgain) {
  // Priority 1 is above the initial 0, so the colour is taken, yet low enough for the reset to
  // replace it and return the priority to 0.
  list().SetBackgroundColor(0, 1);  // 0: no background
  EXPECT_EQ(list().backgroundColor, 0u);
  stage().ClearDirty();
  list().ResetBackgroundColor();
  EXPECT_EQ(list().backgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(list().backgroundPriority, 0);
  EXPECT_EQ(stage().dirtyCount, 1);
}

TEST_F(StageSurfaceTest, SetSurfaceBindsTheWindowPixelsBorrowedAndRepaintsThem) {
  EXPECT_TRUE(Same(stage().bounds, R(0, 2000, 0, 2000)));
  auto* window = new PixelSurface(64, 48, kFormat32);
  ASSERT_NE(window->bits, nullptr);
  stage().ClearDirty();
  list().SetSurface(window);
  EXPECT_EQ(stage().pixels, window);
  EXPECT_EQ(stage().surfaceBorrowed, 1);
  EXPECT_EQ(stage().format, uint32_t(kFormat32));
  EXPECT_TRUE(Same(stage().bounds, R(0, 64, 0, 48)));
  ASSERT_EQ(stage().dirtyCount, 1);
  EXPECT_TRUE(Same(stage().dirtyRects[0], R(0, 64, 0, 48)));

  // Unbinding comes before the delete, so the stage no longer refers to the window's pixels when
  // they go. The bounds fall back to the 2000 by 2000 used without a surface.
  list().SetSurface(nullptr);  // the window's surface is not freed here
  EXPECT_EQ(stage().format, uint32_t(kFormatNone));
  EXPECT_TRUE(Same(stage().bounds, R(0, 2000, 0, 2000)));
  EXPECT_EQ(window->width, 64);
  delete window;
}

TEST_F(StageSurfaceTest, InvalidateAllMarksTheRootChanged) {
  // Both marks are cleared beforehand, so finding them set afterwards shows that InvalidateAll set
  // them.
  list().needsUpdate = false;
  list().root->flags &= ~uint32_t(kObjDirty);
  stage().ClearDirty();
  list().InvalidateAll();
  EXPECT_TRUE(list().needsUpdate);
  EXPECT_NE(list().root->flags & kObjDirty, 0u);
  ASSERT_EQ(stage().dirtyCount, 1);
  EXPECT_TRUE(Same(stage().dirtyRects[0], stage().bounds));
}

TEST_F(StageSurfaceTest, ScreenRectanglesAreDevicePixelsFlooredAndNormalised) {
  stage().raster.factor = 2;
  stage().UpdateBounds();
  stage().ClearDirty();
  // With false the rectangle is not grown. Divided by factor 2, the edges 3, 9, 5 and 11 floor to
  // 1, 4, 2 and 5.
  stage().InvalidateRect(R(3, 9, 5, 11), false);
  std::vector<SRect> got = Collect();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(Same(got[0], R(1, 4, 2, 5)));
  EXPECT_EQ(stage().dirtyCount, 1);  // the surface's list stays
  list().ClearScreenRects();

  // Two that overlap a little are kept apart, then re-cut so no pixel repaints twice.
  stage().ClearDirty();
  // Growing by 4 gives 96 to 304 on both axes, which is 48 to 152 in device pixels; the next one
  // becomes 138 to 242.
  list().InvalidateRect(R(100, 300, 100, 300));  // grown by 2 f = 4
  list().InvalidateRect(R(280, 480, 280, 480));
  ASSERT_EQ(stage().dirtyCount, 2);
  got = Collect();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(DirtyRects::OverlapStrictly(got[0], got[1]));
  // Device {48,152,48,152} and {138,242,138,242}: equal waste joins the
  // middle band to the bottom piece.
  EXPECT_TRUE(Same(got[0], R(48, 152, 48, 138)));
  // The middle band, y 138 to 152, spans x 48 to 242. Joining it to either piece covers 90 x 90
  // extra pixels, hence the tie.
  EXPECT_TRUE(Same(got[1], R(48, 242, 138, 242)));
  list().ClearScreenRects();
  EXPECT_EQ(list().screen.count, 0);
}

TEST_F(StageSurfaceTest, ScreenListHoldsAtMostFour) {
  // The six rectangles lie 90 apart and never touch, yet the count stops at the cap.
  for (int i = 0; i < 6; ++i) list().AddScreenRect(R(i * 100, i * 100 + 10, 0, 10));
  EXPECT_EQ(list().screen.count, DirtyRects::kMax);
}

TEST_F(StageSurfaceTest, NewDisplayObjectIsBareAndLinkedNowhere) {
  DisplayObject* o = NewDisplayObject(gc_);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->parent, nullptr);
  EXPECT_EQ(o->next, nullptr);
  EXPECT_EQ(o->firstChild, nullptr);
  EXPECT_EQ(o->displayList, nullptr);
  EXPECT_FALSE(o->HasPrivateExtras());
  delete o;
}

TEST_F(StageSurfaceTest, SpritesOverOneMovieDataShareOneCount) {
  auto* original = new (gc_) Sprite(player_);
  auto* copy = new (gc_) Sprite(player_);
  ASSERT_NE(original, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(original->AddDataRef(), 1);
  // The count's pointer is shared by hand before the copy adds its reference, so that call returns
  // 2 where the original's first returned 1.
  copy->dataShareCount = original->dataShareCount;
  EXPECT_EQ(copy->AddDataRef(), 2);
  EXPECT_EQ(*original->dataShareCount, 2);
  EXPECT_EQ(original->dataShareCount, copy->dataShareCount);
  delete copy;  // one holder left
  // The count is still readable through the original, because deleting one holder only lowers it.
  EXPECT_EQ(*original->dataShareCount, 1);
  delete original;
}

}  // namespace
}  // namespace vxm::test
