// The stage pass: background, display tree and focus bars repainted per
// dirty rectangle into the bound pixels, and what a repaint touches.
#include <vector>

#include "display_tree_fixture.h"
#include "render/display/stage_view.h"

namespace vxm::test {
namespace {

constexpr uint32_t kSentinel = 0xFF123456;
constexpr uint32_t kYellow = 0xFFFFFF00;

class StageRenderTest : public DisplayTreeTest {
 protected:
  // Repaints what is dirty; returns how many pixels were written (the rest
  // keep the sentinel painted first).
  int RepaintCounting() {
    Fill(kSentinel);
    list().RenderDirtyRegions();
    int touched = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) touched += Pixel(x, y) != kSentinel;
    return touched;
  }
  std::vector<uint32_t> Snapshot() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < kSize; ++y) out.insert(out.end(), Row(y), Row(y) + kSize);
    return out;
  }
  // The whole stage drawn afresh into a second surface, the partial target rebound after.
  std::vector<uint32_t> FullRepaint() {
    PixelSurface fresh(kSize, kSize, kFormat32Alpha);
    list().SetSurface(&fresh);
    list().RenderDirtyRegions();
    std::vector<uint32_t> out;
    for (int y = 0; y < kSize; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(fresh.bits + size_t(y) * fresh.rowBytes);
      out.insert(out.end(), row, row + kSize);
    }
    list().SetSurface(pixels_);
    list().stage->ClearDirty();
    list().ClearScreenRects();
    return out;
  }
  Sprite* Play(MovieBuilder& b) {
    Sprite* m = Start(b.Build());
    m->StopPlaying();
    return m;
  }
};

TEST_F(StageRenderTest, BackgroundColourOrTheTargetUnderTheTree) {
  struct Case {
    const char* what;
    bool setColour;
    uint32_t colour;  // red in the low byte
    uint32_t expected;
  };
  const Case cases[] = {
      {"default white", false, 0, kWhite},
      {"background tag colour", true, 0xFF0000FFu, kRed},
      {"no background: the target shows", true, 0, kSentinel},
  };
  for (const Case& c : cases) {
    list().backgroundColor = 0xFFFFFFFF;
    list().backgroundPriority = 0;
    if (c.setColour) {
      list().backgroundColor = c.colour;
      list().InvalidateWholeSurface();
    }
    MovieBuilder b(8);
    b.tags().Tag(Solid(1, {0, 0, 255, 255}, 0, 0, 100, 100));  // 5 x 5 px at 20 twips per px
    b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 1, 200, 200)));
    b.tags().FrameEnd();
    Sprite* m = Play(b);
    RepaintCounting();
    EXPECT_EQ(Pixel(2, 2), c.expected) << c.what;
    EXPECT_EQ(Pixel(30, 30), c.expected) << c.what;
    EXPECT_EQ(Pixel(12, 12), kBlue) << c.what;
    list().RemoveObject(m->displayObject);
    player_->SetLevel(0, nullptr);
    delete m;
    list().RenderDirtyRegions();
    list().ClearScreenRects();
  }
}

TEST_F(StageRenderTest, MovingASmallObjectRepaintsItsOldAndNewRectanglesOnly) {
  MovieBuilder b(8);
  b.tags().Tag(tools::EncodeBackgroundColor({0, 255, 0, 255}));
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 600, 600));
  b.tags().Tag(Solid(2, {0, 0, 255, 255}, 0, 0, 60, 60));  // 3 x 3 px
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 1, 100, 100)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 2, 40, 40)));
  b.tags().FrameEnd();
  Sprite* m = Play(b);
  EXPECT_EQ(RepaintCounting(), kSize * kSize);  // the first repaint covers the stage
  list().ClearScreenRects();
  std::vector<uint32_t> previous = Snapshot();

  // Moves the small square from (2, 2) to (24, 2) pixels.
  DisplayObject* small = At(m->displayObject, 2);
  ASSERT_NE(small, nullptr);
  SMatrix::SetFromDoubles(&small->matrix, 1, 0, 0, 1, 480, 40);
  small->Invalidate();

  SRect rects[DirtyRects::kMax];
  int n = list().CollectScreenRects(rects);
  ASSERT_GE(n, 1);
  ASSERT_LE(n, 2);
  int64_t area = 0;
  for (int i = 0; i < n; ++i) area += int64_t{rects[i].Width()} * rects[i].Height();
  // Each 3 x 3 square grows by 2 pixels a side for anti-aliasing: at most 2 x 7 x 7.
  EXPECT_LE(area, 2 * 7 * 7);
  list().ClearScreenRects();

  int touched = RepaintCounting();
  EXPECT_GT(touched, 0);
  EXPECT_LE(touched, 2 * 7 * 7);
  EXPECT_EQ(Pixel(25, 3), kBlue);
  EXPECT_EQ(Pixel(3, 3), 0xFF00FF00u);          // green background where the square was
  EXPECT_EQ(Pixel(12, 12), kSentinel);          // the big square was not repainted
  // What was repainted, merged over the previous frame, equals a fresh full repaint.
  std::vector<uint32_t> partial = Snapshot();
  for (size_t i = 0; i < partial.size(); ++i) {
    if (partial[i] == kSentinel) partial[i] = previous[i];
  }
  std::vector<uint32_t> full = FullRepaint();
  int differ = 0;
  for (size_t i = 0; i < full.size(); ++i) differ += full[i] != partial[i];
  EXPECT_EQ(differ, 0);
}

TEST_F(StageRenderTest, PartialRepaintsOverManyFramesMatchFullRepaints) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 128}, 0, 0, 150, 90));
  b.tags().Tag(Solid(2, {0, 0, 255, 255}, 0, 0, 70, 130));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 1, 10, 10)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 2, 300, 300)));
  b.tags().FrameEnd();
  for (int f = 1; f < 6; ++f) {
    tools::Placement p;
    p.move = true;
    p.depth = static_cast<uint16_t>(1 + f % 2);
    p.matrix = tools::MatrixRecord::Translate(37 * f * 3, 23 * f * 2);
    b.tags().Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
  }
  Sprite* m = Play(b);
  list().RenderDirtyRegions();
  list().ClearScreenRects();
  for (int frame = 1; frame < 6; ++frame) {
    ASSERT_EQ(m->GotoFrame(frame, false), 0);
    list().RenderDirtyRegions();
    list().ClearScreenRects();
    std::vector<uint32_t> partial = Snapshot();
    EXPECT_EQ(FullRepaint(), partial) << "frame " << frame;
  }
}

TEST_F(StageRenderTest, FocusBarsAreThreePixelsWideInsideTheRectangle) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {0, 0, 255, 255}, 0, 0, 500, 500));  // pixels 5 to 30
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 1, 100, 100)));
  b.tags().FrameEnd();
  Sprite* m = Play(b);
  list().RenderDirtyRegions();
  list().ClearScreenRects();
  DisplayObject* square = At(m->displayObject, 1);
  ASSERT_NE(square, nullptr);
  list().focusObject = square;
  list().focusRect = SRect{5 * kFactor, 25 * kFactor, 5 * kFactor, 25 * kFactor};
  list().InvalidateFocusRect(nullptr);
  EXPECT_GT(list().stage->dirtyCount, 0);
  RepaintCounting();
  for (int i = 5; i < 25; ++i) {
    EXPECT_EQ(Pixel(5, i), kYellow) << i;
    EXPECT_EQ(Pixel(7, i), kYellow) << i;
    EXPECT_EQ(Pixel(22, i), kYellow) << i;
    EXPECT_EQ(Pixel(24, i), kYellow) << i;
    EXPECT_EQ(Pixel(i, 5), kYellow) << i;
    EXPECT_EQ(Pixel(i, 24), kYellow) << i;
  }
  EXPECT_EQ(Pixel(8, 12), kBlue);
  EXPECT_EQ(Pixel(25, 12), kBlue);  // just outside the rectangle
  // The object going away forgets the focus.
  list().RemoveObject(square);
  EXPECT_EQ(list().focusObject, nullptr);
  EXPECT_TRUE(list().focusRect.IsEmpty());
  RepaintCounting();
  for (int i = 5; i < 25; ++i) EXPECT_NE(Pixel(5, i), kYellow) << "the bars are repainted away, row " << i;
}

TEST_F(StageRenderTest, APassLeavesNoFillListedInTheRasterContext) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {0, 0, 255, 255}, 0, 0, 800, 800));  // the whole stage
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 1)));
  b.tags().FrameEnd();
  Sprite* m = Play(b);
  list().RenderDirtyRegions();
  list().ClearScreenRects();
  // A dirty rectangle in the middle: the square's fill is still inside at its bottom.
  list().InvalidateRect(SRect{10 * kFactor, 20 * kFactor, 10 * kFactor, 20 * kFactor});
  list().RenderDirtyRegions();
  EXPECT_EQ(list().stage->raster.fillHead, nullptr);
  // The object and its fills go; the next pass must not touch them.
  list().RemoveObject(At(m->displayObject, 1));
  list().RenderDirtyRegions();
  EXPECT_EQ(Pixel(15, 15), kWhite);
}

TEST_F(StageRenderTest, WithoutPixelsNothingIsRenderedAndTheDirtyListIsDropped) {
  list().SetSurface(nullptr);
  list().InvalidateWholeSurface();
  ASSERT_GT(list().stage->dirtyCount, 0);
  Fill(kSentinel);
  list().RenderDirtyRegions();
  EXPECT_EQ(list().stage->dirtyCount, 0);
  EXPECT_EQ(list().screen.count, 0);
  EXPECT_EQ(Pixel(0, 0), kSentinel);
}

TEST_F(StageRenderTest, StageViewScalesTheFrameIntoTheWindow) {
  struct Case {
    const char* what;
    uint32_t flags;
    SRect frame;
    int insideX, outsideX;
  };
  // A 20 x 10 pixel frame in a 40 x 40 window.
  const Case cases[] = {
      {"show all doubles and centres vertically", kScaleShowAll, {0, 400, 0, 200}, 39, -1},
      {"no scale keeps pixels, centred", kScaleNoScale, {0, 400, 0, 200}, 29, 31},
  };
  for (const Case& c : cases) {
    list().SetStageView(c.frame, SRect{0, kSize, 0, kSize}, 2, c.flags);
    MovieBuilder b(8);
    b.tags().Tag(Solid(1, {0, 0, 255, 255}, 0, 0, 400, 200));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 1)));
    b.tags().FrameEnd();
    Sprite* m = Play(b);
    RepaintCounting();
    EXPECT_EQ(Pixel(c.insideX, 20), kBlue) << c.what;
    if (c.outsideX >= 0) {
      EXPECT_EQ(Pixel(c.outsideX, 20), kWhite) << c.what;
    }
    list().RemoveObject(m->displayObject);
    player_->SetLevel(0, nullptr);
    delete m;
    list().RenderDirtyRegions();
    list().ClearScreenRects();
  }
}

TEST_F(StageRenderTest, SpritesOutlivingTheListLoseTheirBackReference) {
  auto* orphan = new (gc_) Sprite(player_);
  ASSERT_EQ(orphan->displayList, &list());
  PtrListIterator it(list().registeredSprites);
  bool found = false;
  while (void* item = it.Next()) found |= item == orphan;
  EXPECT_TRUE(found);
  delete player_;
  player_ = nullptr;
  EXPECT_EQ(orphan->displayList, nullptr);
  EXPECT_EQ(orphan->player, nullptr);
  delete orphan;  // must not reach the destroyed list or player
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

using ObjectAtPointTest = DisplayTreeTest;

TEST_F(ObjectAtPointTest, TheTopmostDrawnShapeUnderThePointIsFound) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 300, 300));
  b.tags().Tag(Ring(2, 400, 200));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));      // pixels 0..15
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 2, 200, 200)));  // ring 10..30, hole 15..25
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 3, 500, 500)));  // pixels 25..40
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  list().RenderDirtyRegions();
  DisplayObject* square = At(m->displayObject, 1);
  DisplayObject* ring = At(m->displayObject, 2);
  DisplayObject* corner = At(m->displayObject, 3);
  struct Case {
    int x, y;
    DisplayObject* expected;
  };
  const Case cases[] = {
      {5, 5, square},     // the square alone
      {12, 12, ring},     // ring over the square
      {20, 20, nullptr},  // the ring's hole over nothing
      {12, 20, ring},     // ring alone
      {27, 27, corner},   // the later square over the ring
      {38, 2, nullptr},   // nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list().ObjectAtPoint({c.x, c.y}), c.expected) << c.x << "," << c.y;
  }
  // Invisible objects are skipped: the square under the ring is found.
  ring->flags &= ~kObjVisible;
  EXPECT_EQ(list().ObjectAtPoint({12, 12}), square);
}

}  // namespace
}  // namespace vxm::test
