// Objects that show a script bitmap in the stage render: on whole device
// pixels at one device pixel a pixel they are copied 1:1 (no render data is
// built for them) with the pixels the rasteriser gives; pixel snapping
// rounds their place first or sends them to the rasteriser.
#include <cstring>
#include <random>
#include <vector>

#include "display_tree_fixture.h"
#include "player/display/attached_bitmap.h"
#include "player/movie/character.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm::test {
namespace {

enum Snapping { kNever = 0, kAlways = 1, kAuto = 2 };

class BitmapObjectDirectTest : public DisplayTreeTest {
 protected:
  void SetUp() override {
    DisplayTreeTest::SetUp();
    MovieBuilder b(8);
    b.tags().FrameEnd();
    movie_ = Start(b.Build());
  }
  void TearDown() override {
    if (bitmap_ != nullptr) bitmap_->Release(nullptr);
    DisplayTreeTest::TearDown();
  }

  // A 9 x 7 bitmap of random pixels (every alpha in the transparent form).
  void MakeBitmap(bool transparent, uint32_t seed) {
    if (bitmap_ != nullptr) bitmap_->Release(nullptr);
    bitmap_ = new BitmapData(nullptr, 9, 7, transparent, 0);
    ASSERT_TRUE(bitmap_->IsValid());
    std::mt19937 random(seed);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) bitmap_->SetPixel32(x, y, uint32_t(random()));
  }
  // Shows the bitmap at depth 1 of the movie, at (x, y) twips scaled by scale.
  DisplayObject* Show(int32_t snapping, bool smoothing, int32_t x, int32_t y, double scale = 1) {
    DisplayObject* parent = movie_->displayObject;
    list().RemoveAtDepth(parent, 1);
    Character* c = NewAttachedBitmapCharacter(movie_, bitmap_, snapping, smoothing);
    EXPECT_NE(c, nullptr);
    PlaceRecord record;
    record.flags = kPlaceHasCharacter;
    record.character = c;
    record.depth = 1;
    DisplayObject* o = list().PlaceObject(parent, &record);
    EXPECT_NE(o, nullptr);
    c->attachedSource->SetUser(o);
    SMatrix::SetFromDoubles(&o->matrix, scale, 0, 0, scale, x, y);
    return o;
  }
  std::vector<uint32_t> Picture() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < kSize; ++y) out.insert(out.end(), Row(y), Row(y) + kSize);
    return out;
  }
  // The bitmap rasterised over white under the stage's matrix and m: what
  // the render walk draws when it does not copy.
  std::vector<uint32_t> Rasterised(bool smoothing, int32_t x, int32_t y, double scale = 1) {
    Fill(kWhite);
    BitmapSurface view;
    view.InitView(bitmap_->surface(), bitmap_->width(), bitmap_->height());
    SMatrix m;
    SMatrix::SetFromDoubles(&m, scale * kFactor / 20.0, 0, 0, scale * kFactor / 20.0, x * kFactor / 20,
                            y * kFactor / 20);
    SColorTransform identity;
    identity.SetIdentity();
    DrawBitmapInto(pixels_, &view, m, identity, {0, kSize, 0, kSize}, smoothing, kFactor, raster().bitmapFlags);
    return Picture();
  }

  Sprite* movie_ = nullptr;
  BitmapData* bitmap_ = nullptr;
};

TEST_F(BitmapObjectDirectTest, WholePixelsAtUnitScaleAreCopiedWithTheRasterisersPixels) {
  for (bool transparent : {false, true}) {
    for (bool smoothing : {false, true}) {
      SCOPED_TRACE(testing::Message() << "transparent " << transparent << " smoothing " << smoothing);
      MakeBitmap(transparent, 7 + transparent);
      const std::vector<uint32_t> expected = Rasterised(smoothing, 100, 60);
      // Every mode copies on whole pixels.
      for (int32_t snapping : {kNever, kAlways, kAuto}) {
        DisplayObject* o = Show(snapping, smoothing, 100, 60);
        Draw();
        EXPECT_EQ(o->renderRecords, nullptr) << snapping;  // copied, not rasterised
        EXPECT_EQ(Picture(), expected) << snapping;
      }
      // Partly outside the stage: only the part inside is copied.
      const std::vector<uint32_t> corner = Rasterised(smoothing, -60, 700);
      DisplayObject* o = Show(kNever, smoothing, -60, 700);
      Draw();
      EXPECT_EQ(o->renderRecords, nullptr);
      EXPECT_EQ(Picture(), corner);
    }
  }
}

TEST_F(BitmapObjectDirectTest, PixelSnappingRoundsThePlaceOrRasterises) {
  MakeBitmap(true, 3);
  // 106 twips is 21 raster units at factor 4: a quarter pixel past 5.
  const std::vector<uint32_t> onFive = Rasterised(false, 100, 100);
  const std::vector<uint32_t> offFive = Rasterised(false, 106, 100);
  const std::vector<uint32_t> doubledOnFive = Rasterised(false, 100, 100, 2);
  const std::vector<uint32_t> doubledOffFive = Rasterised(false, 106, 100, 2);
  ASSERT_NE(onFive, offFive);
  ASSERT_NE(doubledOnFive, doubledOffFive);
  struct Case {
    int32_t snapping;
    double scale;
    bool copied;
    const std::vector<uint32_t>* picture;
  } cases[] = {
      {kNever, 1, false, &offFive},          // left where it is, rasterised
      {kAlways, 1, true, &onFive},           // rounded, copied
      {kAuto, 1, true, &onFive},             // rounded at unit scale, copied
      {kAuto, 2, false, &doubledOffFive},    // scaled: rasterised where it is
      {kAlways, 2, false, &doubledOnFive},   // rounded, then rasterised
      {kNever, 2, false, &doubledOffFive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "snapping " << c.snapping << " scale " << c.scale);
    DisplayObject* o = Show(c.snapping, false, 106, 100, c.scale);
    Draw();
    EXPECT_EQ(o->renderRecords == nullptr, c.copied);
    EXPECT_EQ(Picture(), *c.picture);
  }
}

TEST_F(BitmapObjectDirectTest, ColourTransformsAndMasksAreRasterisedAndDisposedBitmapsShowNothing) {
  MakeBitmap(false, 5);
  DisplayObject* o = Show(kAuto, false, 100, 100);
  SColorTransform half;
  half.SetIdentity();
  half.redMul = 128;
  half.Classify();
  o->SetColorTransform(half);
  Draw();
  EXPECT_NE(o->renderRecords, nullptr);
  const uint32_t tinted = Pixel(6, 6);
  EXPECT_EQ((tinted >> 16) & 0xFF, ((bitmap_->GetPixel(1, 1) >> 16) & 0xFF) * 128 / 256);

  // Forced (inside a timeline mask) the walk rasterises; the copy reports
  // what it did.
  RenderState state = StageState();
  SMatrix::SetFromDoubles(&state.matrix, kFactor / 20.0, 0, 0, kFactor / 20.0, 20, 20);
  o = Show(kAuto, false, 100, 100);
  EXPECT_EQ(DrawBitmapObjectDirect(o, &raster(), &state, true), 0);
  Fill(kWhite);
  raster().BeginFrame(pixels_, nullptr, kFactor);
  raster().ResetBuckets();
  EXPECT_EQ(DrawBitmapObjectDirect(o, &raster(), &state, false), 1);
  EXPECT_EQ(Pixel(5, 5), bitmap_->GetPixel(0, 0));

  o = Show(kAuto, false, 100, 100);
  bitmap_->FreePixels();
  Draw();
  EXPECT_EQ(o->renderRecords, nullptr);
  EXPECT_EQ(Mismatches([](int, int) { return kWhite; }, 0), 0);
}

}  // namespace
}  // namespace vxm::test
