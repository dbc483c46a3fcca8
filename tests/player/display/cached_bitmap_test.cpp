// Objects drawn through their bitmap cache: the same pixels as drawn
// directly, moves that only repaint the old and new areas without drawing
// the cache again, changes inside that dirty only their part of the cache,
// the size limit, and the pixels freed with the last request.
#include <vector>

#include "display_tree_fixture.h"
#include "render/display/cached_bitmap.h"
#include "tools/lib/movie_bytes.h"

namespace vxm::test {
namespace {

class CachedBitmapTest : public DisplayTreeTest {
 protected:
  static CachedBitmap* CacheOf(const DisplayObject* o) { return o->extras().cacheSurface; }
  // A clip (character 3) of two squares, placed at (x, y) twips, cached.
  Sprite* PlayClip(std::optional<Bytes> filters = std::nullopt, int32_t x = 100, int32_t y = 100) {
    MovieBuilder b(8);
    b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 100, 100));  // 5 x 5 px red
    b.tags().Tag(Solid(2, {0, 0, 255, 255}, 0, 0, 60, 60));    // 3 x 3 px blue
    tools::TagStream inner;
    inner.Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
    inner.Tag(tools::EncodePlacement(PlaceAt(2, 2, 200, 0)));
    inner.FrameEnd();
    b.tags().Tag(tools::EncodeSprite(3, inner));
    tools::Placement clip = PlaceAt(3, 1, x, y);
    clip.code = 70;
    clip.bitmapCache = 1;
    clip.filterList = filters;
    b.tags().Tag(tools::EncodePlacement(clip));
    b.tags().FrameEnd();
    Sprite* m = Start(b.Build());
    m->StopPlaying();
    return m;
  }
  std::vector<uint32_t> Snapshot() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < kSize; ++y) out.insert(out.end(), Row(y), Row(y) + kSize);
    return out;
  }
  // Repaints what is dirty over a sentinel; the pixels repainted.
  int Repaint() {
    Fill(0xFF123456);
    list().RenderDirtyRegions();
    list().ClearScreenRects();
    int touched = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) touched += Pixel(x, y) != 0xFF123456u;
    return touched;
  }
};

TEST_F(CachedBitmapTest, ACachedClipDrawsTheSamePixelsAsADirectOne) {
  Sprite* m = PlayClip();
  DisplayObject* clip = At(m->displayObject, 1);
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(clip->DrawsThroughCache());
  Draw();
  const std::vector<uint32_t> cached = Snapshot();
  ASSERT_NE(CacheOf(clip)->content, nullptr);
  EXPECT_EQ(Pixel(7, 7), kRed);
  EXPECT_EQ(Pixel(16, 6), kBlue);
  clip->SetCacheAsBitmap(false);
  Draw();
  EXPECT_EQ(CacheOf(clip)->content, nullptr);  // the last reason went: the pixels too
  EXPECT_FALSE(clip->DrawsThroughCache());
  EXPECT_EQ(Snapshot(), cached);  // whole pixels: no anti-aliased edge to differ
}

TEST_F(CachedBitmapTest, MovingACachedClipRepaintsOldAndNewAreasAndKeepsItsPixels) {
  Sprite* m = PlayClip();
  DisplayObject* clip = At(m->displayObject, 1);
  Repaint();
  const PixelSurface* content = CacheOf(clip)->content;
  ASSERT_NE(content, nullptr);
  const uint64_t built = list().renderDataBuilt;
  SMatrix::SetFromDoubles(&clip->matrix, 1, 0, 0, 1, 300, 500);  // 10 px right, 20 px down
  clip->Invalidate();
  const int touched = Repaint();
  EXPECT_EQ(list().renderDataBuilt, built);      // not drawn again: moved
  EXPECT_EQ(CacheOf(clip)->content, content);    // the same pixels, no new allocation
  EXPECT_EQ(Pixel(17, 27), kRed);
  EXPECT_EQ(Pixel(26, 26), kBlue);
  EXPECT_EQ(Pixel(7, 7), kWhite);                // repainted where it was
  EXPECT_EQ(Pixel(35, 5), 0xFF123456u);          // far from both places: untouched
  EXPECT_LT(touched, 2 * 16 * 13);               // the two areas, grown for anti-aliasing
  // A move by a fraction of a pixel draws the cache again.
  SMatrix::SetFromDoubles(&clip->matrix, 1, 0, 0, 1, 305, 500);
  clip->Invalidate();
  Repaint();
  EXPECT_GT(list().renderDataBuilt, built);
}

TEST_F(CachedBitmapTest, AChangeInsideDirtiesOnlyItsRectangleOfTheCache) {
  Sprite* m = PlayClip();
  DisplayObject* clip = At(m->displayObject, 1);
  Repaint();
  DisplayObject* blue = At(clip, 2);
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->surface, CacheOf(clip));  // descendants draw into the cache
  SColorTransform green;
  green.SetIdentity();
  green.redMul = green.blueMul = 0;
  green.greenAdd = 255;
  green.Classify();
  blue->SetColorTransform(green);
  blue->Invalidate();
  Update();
  CachedBitmap* cache = CacheOf(clip);
  ASSERT_EQ(cache->dirtyCount, 1);
  // The blue square's 3 x 3 pixels at (15, 5), grown by 2 pixels a side.
  const SRect dirty = cache->dirtyRects[0];
  EXPECT_LE(dirty.Width(), 7 * kFactor);
  EXPECT_LE(dirty.Height(), 7 * kFactor);
  EXPECT_GE(dirty.xmin, 12 * kFactor);
  const int touched = Repaint();
  EXPECT_LE(touched, 7 * 7);
  EXPECT_EQ(Pixel(16, 6), 0xFF00FF00u);
  EXPECT_EQ(cache->dirtyCount, 0);
}

TEST_F(CachedBitmapTest, AShadowMovesWithItsClipAndLeavesNothingBehind) {
  // A hard black drop shadow, distance 4 px at 45 degrees.
  Bytes shadow = {1, 0, 0, 0, 0, 255};
  tools::ByteWriter w;
  w.U32(0x10000);
  w.U32(0x10000);
  w.U32(0xC910);
  w.U32(0x40000);
  w.U16(256);
  w.U8(0x20 | 1);
  const Bytes rest = w.Take();
  shadow.insert(shadow.end(), rest.begin(), rest.end());
  Sprite* m = PlayClip(shadow);
  DisplayObject* clip = At(m->displayObject, 1);
  Repaint();
  EXPECT_EQ(Pixel(7, 7), kRed);
  EXPECT_EQ(Pixel(11, 11), 0xFF000000u);  // the shadow of the red square's corner
  SMatrix::SetFromDoubles(&clip->matrix, 1, 0, 0, 1, 300, 400);
  clip->Invalidate();
  Repaint();
  EXPECT_EQ(Pixel(11, 11), kWhite);  // the old shadow repainted away
  EXPECT_EQ(Pixel(21, 26), 0xFF000000u);
  // The filter rectangle grows what is drawn, not what is hit.
  SRect bounds;
  clip->GetBounds(&bounds, false, false);
  EXPECT_EQ(bounds.xmax - bounds.xmin, 260);  // the two squares, 13 px, without the shadow
}

TEST_F(CachedBitmapTest, ACacheOverTheSizeLimitDrawsDirectly) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 2900 * 20, 100));  // 2900 px wide
  tools::Placement wide = PlaceAt(1, 1, 0, 100);
  wide.code = 70;
  wide.bitmapCache = 1;
  b.tags().Tag(tools::EncodePlacement(wide));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  DisplayObject* shape = At(m->displayObject, 1);
  Repaint();
  EXPECT_FALSE(shape->DrawsThroughCache());
  EXPECT_EQ(CacheOf(shape)->content, nullptr);
  EXPECT_EQ(Pixel(20, 7), kRed);  // drawn all the same
}

}  // namespace
}  // namespace vxm::test
