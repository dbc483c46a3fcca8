/*
 * Checks how StageView turns a frame in twips, a window in pixels and a quality number into a view
 * matrix and into raster settings on the DisplaySurface it points at. Qualities 0, 1 and 2 give
 * factors 1, 2 and 4, and the matrix maps twips to factor-scaled pixels, so at factor 4 full size
 * is 4 / 20 = 0.2. With version8Rules set the scale is read as a float through Af(); without it
 * the tests compare the 16.16 word.
 */
#include <gtest/gtest.h>

#include "core/base/fixed_math.h"
#include "render/display/stage_view.h"

namespace vxm {
namespace {

// Braced SRect values run min x, max x, min y, max y; at 20 twips a pixel, 11000 / 20 = 550.
const SRect kFrame{0, 11000, 0, 8000};  // 550 x 400 pixels

class StageViewTest : public ::testing::Test {
 protected:
  // view takes the address of stage, so stage must stay declared first: members are built in
  // declaration order.
  StageViewTest() : stage(nullptr, nullptr, nullptr), view(&stage) {}
  DisplaySurface stage;
  StageView view;
};

TEST_F(StageViewTest, DegenerateWindowShowsTheFrameAtFullSize) {
  view.version8Rules = false;
  EXPECT_TRUE(view.SetStageView(kFrame, SRect{}, 0, kScaleShowAll));
  EXPECT_EQ(view.view.mode, kMatrixFixed);
  EXPECT_EQ(view.view.a, FixedDiv(550, 11000));  // 0.05 in 16.16
  EXPECT_EQ(view.view.tx, 0);
  EXPECT_EQ(stage.raster.factor, 1);
  EXPECT_EQ(stage.raster.ditherMode, 1u);
  EXPECT_EQ(stage.raster.bitmapFlags, 0u);
  EXPECT_TRUE(view.rootChanged);
}

TEST_F(StageViewTest, TinyFramesCountAsSixteenTwips) {
  view.version8Rules = true;
  // Unclamped, 32 / 10 would give 3.2; counting the side as 16 gives 32 / 16 = 2.
  view.SetStageView(SRect{0, 10, 0, 10}, SRect{0, 32, 0, 32}, 0, kScaleExactFit);
  EXPECT_FLOAT_EQ(view.view.Af(), 2.0f);
  EXPECT_FLOAT_EQ(view.view.Df(), 2.0f);
}

TEST_F(StageViewTest, NoScaleUsesTheFactorOverTwenty) {
  view.version8Rules = true;
  view.SetStageView(kFrame, SRect{0, 800, 0, 600}, 2, kScaleNoScale);
  EXPECT_FLOAT_EQ(view.view.Af(), 0.2f);
  EXPECT_EQ(stage.raster.factor, 4);
  EXPECT_EQ(stage.raster.ditherMode, 2u);
  EXPECT_EQ(stage.raster.bitmapFlags, 1u);
  view.SetStageView(kFrame, SRect{0, 800, 0, 600}, 0, kScaleNoScale);
  EXPECT_FLOAT_EQ(view.view.Af(), 0.05f);
  view.version8Rules = false;
  view.SetStageView(kFrame, SRect{0, 800, 0, 600}, 2, kScaleNoScale);
  // The fixed-point form truncates: 262144 / 20 = 13107.
  EXPECT_EQ(view.view.a, (4 << 16) / 20);
}

TEST_F(StageViewTest, CentredOriginSnapsToAWholePixelAndAnchorsMove) {
  view.version8Rules = true;
  // At factor 4 the window is 2204 x 1600; show-all takes the smaller of 2204 / 11000 and 1600 /
  // 8000, hence 0.2.
  view.SetStageView(kFrame, SRect{0, 551, 0, 400}, 2, kScaleShowAll);
  EXPECT_FLOAT_EQ(view.view.Af(), 0.2f);
  EXPECT_EQ(view.view.tx, 0);  // 1102 - 1100 = 2, down to a multiple of 4
  view.SetStageView(kFrame, SRect{0, 600, 0, 400}, 2, kScaleShowAll | kAlignRight);
  EXPECT_EQ(view.view.tx, 2400 - 2200);
  view.SetStageView(kFrame, SRect{0, 600, 0, 500}, 2, kScaleShowAll | kAlignBottom | kAlignLeft);
  EXPECT_EQ(view.view.tx, 0);
  EXPECT_FLOAT_EQ(view.view.Af(), 2400.0f / 11000.0f);
  // Height 8000 * 0.21818 truncates to 1745, leaving 255, which snaps down to 252.
  EXPECT_EQ(view.view.ty, (2000 - int(8000 * double(view.view.Af()))) & ~3);
  view.SetStageView(kFrame, SRect{0, 1100, 0, 400}, 0, kScaleNoBorder);
  EXPECT_FLOAT_EQ(view.view.Af(), 0.1f);  // the larger of 1100 / 11000 and 400 / 8000
}

TEST_F(StageViewTest, SameInputsTwiceInvalidateNothingTheSecondTime) {
  PixelSurface window(550, 400, kFormat32);
  stage.BindPixels(&window, true);
  EXPECT_TRUE(view.SetStageView(kFrame, SRect{0, 550, 0, 400}, 1, kScaleShowAll));
  EXPECT_EQ(stage.dirtyCount, 1);
  EXPECT_EQ(stage.bounds, (SRect{0, 1100, 0, 800}));
  stage.ClearDirty();
  // Both traces of the first call are reset by hand, so whatever shows up below comes from the
  // second call alone.
  view.rootChanged = false;
  EXPECT_FALSE(view.SetStageView(kFrame, SRect{0, 550, 0, 400}, 1, kScaleShowAll));
  EXPECT_EQ(stage.dirtyCount, 0);
  EXPECT_FALSE(view.rootChanged);
  // A view lock keeps a request at the same factor out.
  view.viewLock = 1;
  EXPECT_FALSE(view.SetStageView(kFrame, SRect{0, 300, 0, 200}, 1, kScaleShowAll));
  // Quality 2 moves the factor from 2 to 4, and that gets past the lock.
  EXPECT_TRUE(view.SetStageView(kFrame, SRect{0, 300, 0, 200}, 2, kScaleShowAll));
}

TEST_F(StageViewTest, DeviceScaleAndSnapshotMode) {
  view.version8Rules = true;
  view.SetStageView(kFrame, SRect{0, 275, 0, 200}, 2, kScaleShowAll);
  double x, y;
  // 1100 / 11000 = 0.1, and 0.1 * 20 / 4 = 0.5: the factor is divided out again.
  view.GetDeviceScale(&x, &y);
  EXPECT_NEAR(x, 0.5, 1e-7);
  stage.snapshot = 1;
  view.GetDeviceScale(&x, &y);
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_DOUBLE_EQ(y, 1.0);
  stage.snapshot = 0;
  view.SetStageView(kFrame, SRect{0, 550, 0, 400}, 2, kScaleShowAll);
  // Overwrites the matrix entry directly to get a scale just short of 1; the 1e-6 tolerance below
  // tells it apart from the 1.0 reported for 0.5.
  view.view.a = SMatrix::FloatToWord(0.99995f * 0.2f);
  stage.snapshot = 1;
  view.GetDeviceScale(&x, &y);
  EXPECT_NEAR(x, 0.99995, 1e-6);
}

TEST_F(StageViewTest, ObjectViewFitsBoundsToTheTargetOrigin) {
  view.version8Rules = true;
  SMatrix identity;
  SMatrix::SetIdentity(&identity, true);
  const SRect bounds{2000, 4000, 1000, 2000};  // 100 x 50 pixels
  // The smaller ratio, 200 / 2000 against 200 / 1000, scales both axes, so the far corner lands at
  // y = 100 and not at 200.
  EXPECT_TRUE(view.SetObjectView(bounds, identity, SRect{0, 50, 0, 50}, 2));
  SPoint corner{2000, 1000}, far{4000, 2000}, out;
  SMatrix::TransformPoint(view.view, corner, &out);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);
  SMatrix::TransformPoint(view.view, far, &out);
  EXPECT_EQ(out.x, 200);  // 50 pixels at f = 4
  EXPECT_EQ(out.y, 100);
}

}  // namespace
}  // namespace vxm
