// Objects drawn through their bitmap cache: the same pixels as drawn
// directly, moves that only repaint the old and new areas without drawing
// the cache again, changes inside that dirty only their part of the cache,
// the size limit, and the pixels freed with the last request.
#include <string>
#include <tuple>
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
  // A colour transform that makes the object green, and its invalidation.
  static void TurnGreen(DisplayObject* o) {
    SColorTransform green;
    green.SetIdentity();
    green.redMul = green.blueMul = 0;
    green.greenAdd = 255;
    green.Classify();
    o->SetColorTransform(green);
    o->Invalidate();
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
  TurnGreen(blue);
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

// The requests that scripts make through the clip properties.
void RequestScrollRect(DisplayObject* o, int32_t x, int32_t y, int32_t width, int32_t height) {
  CachedBitmap* cache = o->EnsureCache();
  ASSERT_NE(cache, nullptr);
  cache->requestedFlags |= kCacheScrollRect;
  cache->scrollX = x;
  cache->scrollY = y;
  cache->scrollWidth = width;
  cache->scrollHeight = height;
  cache->stateFlags |= kCacheRedraw;
  o->Invalidate();
}
void RequestOpaqueBackground(DisplayObject* o, uint32_t rgb) {
  CachedBitmap* cache = o->EnsureCache();
  ASSERT_NE(cache, nullptr);
  cache->requestedFlags |= kCacheOpaqueBackground;
  cache->opaqueColor = rgb;
  cache->stateFlags |= kCacheRedraw;
  o->Invalidate();
}

constexpr uint32_t kGreen = 0xFF00FF00u;

// The clip at (5, 5) px holds red at its (0..5, 0..5) and blue at (10..13, 0..3).
struct AreaCase {
  const char* name;
  bool cached;
  bool scroll;  // scrollRect (2, 0, 10, 4) px: 2 px of the content scrolled out at the left
  bool opaque;  // green background
};

class CacheAreaTest : public CachedBitmapTest, public ::testing::WithParamInterface<AreaCase> {};

uint32_t ExpectedArea(const AreaCase& c, int x, int y) {
  const int cx = x - 5 + (c.scroll ? 2 : 0), cy = y - 5;  // content coordinates
  if (c.scroll && (x < 5 || x >= 15 || y < 5 || y >= 9)) return kWhite;
  if (cx >= 0 && cx < 5 && cy >= 0 && cy < 5) return kRed;
  if (cx >= 10 && cx < 13 && cy >= 0 && cy < 3) return kBlue;
  if (!c.opaque) return kWhite;
  if (c.scroll) return kGreen;  // the whole scroll rectangle
  return cx >= 0 && cx < 13 && cy >= 0 && cy < 5 ? kGreen : kWhite;  // the content's bounds
}

TEST_P(CacheAreaTest, ScrollRectAndOpaqueBackgroundDrawTheirArea) {
  const AreaCase& c = GetParam();
  Sprite* m = PlayClip();
  DisplayObject* clip = At(m->displayObject, 1);
  ASSERT_NE(clip, nullptr);
  if (!c.cached) clip->SetCacheAsBitmap(false);
  if (c.scroll) RequestScrollRect(clip, 40, 0, 200, 80);
  if (c.opaque) RequestOpaqueBackground(clip, 0x00FF00);
  Draw();
  EXPECT_EQ(clip->DrawsThroughCache(), c.cached);
  EXPECT_EQ(Mismatches([&](int x, int y) { return ExpectedArea(c, x, y); }, 0), 0);
  // Drawn again, from the cache's pixels where it has them: the same.
  Draw();
  EXPECT_EQ(Mismatches([&](int x, int y) { return ExpectedArea(c, x, y); }, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, CacheAreaTest,
                         ::testing::Values(AreaCase{"ScrollDirect", false, true, false},
                                           AreaCase{"ScrollCached", true, true, false},
                                           AreaCase{"OpaqueDirect", false, false, true},
                                           AreaCase{"OpaqueCached", true, false, true},
                                           AreaCase{"BothDirect", false, true, true},
                                           AreaCase{"BothCached", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CachedBitmapTest, AScrolledClipsBoundsAreItsScrollRectangle) {
  Sprite* m = PlayClip();
  DisplayObject* clip = At(m->displayObject, 1);
  RequestScrollRect(clip, 40, 20, 100, 60);
  SRect bounds;
  clip->GetBounds(&bounds, false, false);
  EXPECT_EQ(bounds.xmin, 100);
  EXPECT_EQ(bounds.xmax, 200);
  EXPECT_EQ(bounds.ymin, 100);
  EXPECT_EQ(bounds.ymax, 160);
  // A child's matrix to the stage takes the scroll offset.
  DisplayObject* blue = At(clip, 2);
  RenderState global;
  blue->GetGlobalMatrix(&global, false);
  SPoint p;
  SMatrix::TransformPoint(global.matrix, {200, 0}, &p);  // the blue square's corner in the clip
  EXPECT_EQ(p.x, (100 + 200 - 40) * kFactor / 20);
  EXPECT_EQ(p.y, (100 - 20) * kFactor / 20);
}

TEST_F(CachedBitmapTest, ScrollingByWholePixelsShiftsTheCachedPixelsAndDrawsOnlyTheStrip) {
  Sprite* m = PlayClip();
  DisplayObject* clip = At(m->displayObject, 1);
  RequestScrollRect(clip, 0, 0, 200, 100);  // 10 x 5 px: red and 5 px of gap
  Draw();
  CachedBitmap* cache = CacheOf(clip);
  ASSERT_NE(cache->content, nullptr);
  ASSERT_GE(cache->contentWidth, 10);
  // A mark inside the red square: a redraw would paint over it, a shift moves it.
  auto contentPixel = [&](int x, int y) -> uint32_t& {
    return reinterpret_cast<uint32_t*>(cache->content->bits + size_t(y) * cache->content->rowBytes)[x];
  };
  contentPixel(4, 1) = 0xFF102030u;
  const PixelSurface* content = cache->content;
  // Scrolled 3 px to the right: the content moves 3 px left.
  cache->scrollX = 60;
  clip->Invalidate();
  Repaint();
  EXPECT_EQ(cache->content, content);
  EXPECT_EQ(contentPixel(1, 1), 0xFF102030u);  // moved, not drawn again
  EXPECT_EQ(contentPixel(4, 1), 0u);           // where the gap came in
  EXPECT_EQ(Pixel(6, 6), 0xFF102030u);
  // The strip at the right came in drawn: the blue square's first 3 columns.
  EXPECT_EQ(Pixel(12, 5), kBlue);
  EXPECT_EQ(Pixel(14, 7), kBlue);
  EXPECT_EQ(Pixel(15, 5), kWhite);  // past the scroll rectangle
  // Everything but the mark equals the clip drawn afresh.
  std::vector<uint32_t> shifted = Snapshot();
  clip->SetCacheAsBitmap(false);
  Draw();
  for (int y = 5; y < 10; ++y)
    for (int x = 5; x < 15; ++x) EXPECT_EQ(Pixel(x, y), x == 6 && y == 6 ? kRed : shifted[size_t(y) * kSize + x]) << x << "," << y;
}

TEST_F(CachedBitmapTest, AChangeInsideABlurredClipFiltersOnlyItsPartAgain) {
  tools::ByteWriter w;
  w.U8(1);  // blur 3 x 3, two passes
  w.U32(0x30000);
  w.U32(0x30000);
  w.U8(2 << 3);
  Bytes blur = {1};
  const Bytes record = w.Take();
  blur.insert(blur.end(), record.begin(), record.end());
  Sprite* m = PlayClip(blur);
  DisplayObject* clip = At(m->displayObject, 1);
  Repaint();
  CachedBitmap* cache = CacheOf(clip);
  ASSERT_NE(cache->output, nullptr);
  // A mark in the output over the red square, far from the blue one: a
  // whole run would write over it.
  uint32_t& mark = reinterpret_cast<uint32_t*>(cache->output->bits + size_t(3) * cache->output->rowBytes)[3];
  mark = 0xFF102030u;
  DisplayObject* blue = At(clip, 2);
  TurnGreen(blue);
  Repaint();
  const std::vector<uint32_t> rerun = Snapshot();
  EXPECT_EQ(mark, 0xFF102030u);
  // Drawn and filtered whole, the changed part looks the same.
  cache->stateFlags |= kCacheRedraw;
  clip->Invalidate();
  Draw();
  int compared = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 12; x < kSize; ++x) {  // right of the mark's blur
      if (rerun[size_t(y) * kSize + x] == 0xFF123456u) continue;  // not repainted
      ++compared;
      EXPECT_EQ(rerun[size_t(y) * kSize + x], Pixel(x, y)) << x << "," << y;
    }
  EXPECT_GT(compared, 40);
}

// The clip of PlayClip masked by a clip (depth 2) of a half-transparent
// 8 x 8 px square at (7, 5) px, cached or not.
class CacheMaskTest : public CachedBitmapTest, public ::testing::WithParamInterface<bool> {
 protected:
  DisplayObject* MaskedClip(bool maskCached) {
    MovieBuilder b(8);
    b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 100, 100));
    b.tags().Tag(Solid(2, {0, 0, 255, 255}, 0, 0, 60, 60));
    tools::TagStream inner;
    inner.Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
    inner.Tag(tools::EncodePlacement(PlaceAt(2, 2, 200, 0)));
    inner.FrameEnd();
    b.tags().Tag(tools::EncodeSprite(3, inner));
    b.tags().Tag(Solid(4, {0, 0, 0, 128}, 0, 0, 160, 160));
    tools::TagStream maskInner;
    maskInner.Tag(tools::EncodePlacement(PlaceAt(4, 1, 0, 0)));
    maskInner.FrameEnd();
    b.tags().Tag(tools::EncodeSprite(5, maskInner));
    tools::Placement clip = PlaceAt(3, 1, 100, 100);
    clip.code = 70;
    clip.bitmapCache = 1;
    b.tags().Tag(tools::EncodePlacement(clip));
    tools::Placement mask = PlaceAt(5, 2, 140, 100);
    mask.code = 70;
    if (maskCached) mask.bitmapCache = 1;
    b.tags().Tag(tools::EncodePlacement(mask));
    b.tags().FrameEnd();
    Sprite* m = Start(b.Build());
    m->StopPlaying();
    DisplayObject* masked = At(m->displayObject, 1);
    DisplayObject* maskObject = At(m->displayObject, 2);
    if (masked == nullptr || maskObject == nullptr) return nullptr;
    // As setMask pairs them.
    maskObject->SetExtrasLink(masked);
    maskObject->flags |= kObjScriptMask;
    masked->SetExtrasLink(maskObject);
    maskObject->Invalidate();
    masked->Invalidate();
    return masked;
  }
};

TEST_P(CacheMaskTest, ACachedMaskMasksByItsAlphaAnUncachedOneByItsShape) {
  const bool maskCached = GetParam();
  DisplayObject* masked = MaskedClip(maskCached);
  ASSERT_NE(masked, nullptr);
  Draw();
  EXPECT_EQ(masked->AlphaMask() != nullptr, maskCached);
  // Red half covered by black at alpha 128: red scaled by 128/256 over white.
  const uint32_t inside = maskCached ? 0xFFFF7F7Fu : kRed;
  for (const auto& [x, y, expected] : std::vector<std::tuple<int, int, uint32_t>>{
           {7, 5, inside}, {9, 9, inside}, {6, 7, kWhite}, {5, 5, kWhite}, {16, 6, kWhite}, {12, 8, kWhite}}) {
    EXPECT_LE(Distance(Pixel(x, y), expected), 1) << x << "," << y << " " << std::hex << Pixel(x, y);
  }
  // The mask moves 2 px left: the masked clip is masked anew where it lies.
  DisplayObject* mask = masked->extras().maskPartner;
  SMatrix::SetFromDoubles(&mask->matrix, 1, 0, 0, 1, 100, 100);
  mask->Invalidate();
  Draw();
  EXPECT_LE(Distance(Pixel(5, 5), inside), 1) << std::hex << Pixel(5, 5);
  EXPECT_LE(Distance(Pixel(9, 9), inside), 1);
  EXPECT_LE(Distance(Pixel(6, 7), inside), 1);  // outside the mask before
  EXPECT_EQ(Pixel(16, 6), kWhite);
}

INSTANTIATE_TEST_SUITE_P(MaskCached, CacheMaskTest, ::testing::Bool());

TEST_F(CachedBitmapTest, ACacheCopiedIntoTheStageLiesBetweenWhatIsUnderAndOverIt) {
  // Green under a half-transparent red clip, opaque blue over it: in rows
  // 0..10 the clip is drawn directly, in rows 20..30 through its cache.
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {0, 255, 0, 255}, 0, 0, 200, 200));
  b.tags().Tag(Solid(2, {255, 0, 0, 128}, 0, 0, 200, 200));
  tools::TagStream inner;
  inner.Tag(tools::EncodePlacement(PlaceAt(2, 1, 0, 0)));
  inner.FrameEnd();
  b.tags().Tag(tools::EncodeSprite(3, inner));
  b.tags().Tag(Solid(4, {0, 0, 255, 255}, 0, 0, 200, 200));
  for (int row = 0; row < 2; ++row) {
    const int y = row * 400;
    const uint16_t depth = uint16_t(1 + row * 3);
    b.tags().Tag(tools::EncodePlacement(PlaceAt(1, depth, 0, y)));
    tools::Placement clip = PlaceAt(3, uint16_t(depth + 1), 100, y);
    clip.code = 70;
    clip.bitmapCache = row == 1 ? 1 : 0;
    b.tags().Tag(tools::EncodePlacement(clip));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(4, uint16_t(depth + 2), 200, y)));
  }
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  Repaint();
  EXPECT_FALSE(At(m->displayObject, 2)->DrawsThroughCache());
  EXPECT_TRUE(At(m->displayObject, 5)->DrawsThroughCache());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_LE(Distance(Pixel(x, y), Pixel(x, y + 20)), 1) << x << "," << y;
  EXPECT_EQ(Pixel(2, 22), 0xFF00FF00u);
  EXPECT_EQ(Pixel(12, 22), kBlue);                    // over the clip
  EXPECT_LE(Distance(Pixel(7, 22), 0xFF807F00u), 1);  // red at 128 over green
  EXPECT_LE(Distance(Pixel(17, 25), kBlue), 0);
}

TEST_F(CachedBitmapTest, PointsHitAScrolledClipWhereItsContentShowsInsideTheScrollRectangle) {
  Sprite* m = PlayClip();
  DisplayObject* clip = At(m->displayObject, 1);
  DisplayObject* red = At(clip, 1);
  DisplayObject* blue = At(clip, 2);
  struct Case {
    int32_t scrollWidth;  // px; the scroll offset is 2 px
    int x, y;             // stage pixel
    DisplayObject* hit;
  };
  const Case cases[] = {
      {10, 6, 6, red},     // content x 3
      {10, 9, 6, nullptr}, // content x 6: between the squares
      {10, 13, 6, blue},   // content x 10: shifted in by the offset
      {7, 13, 6, nullptr}, // the same, past a narrower scroll rectangle
      {10, 6, 9, nullptr},   // content y 4: below the 4 px of the rectangle
  };
  for (const Case& c : cases) {
    RequestScrollRect(clip, 40, 0, c.scrollWidth * 20, 80);
    Update();
    DisplayObject* out = nullptr;
    list().root->HitTestContent(&out, StageState(), {c.x * kFactor + 2, c.y * kFactor + 2}, false, false);
    EXPECT_EQ(out, c.hit) << c.scrollWidth << " " << c.x << "," << c.y;
  }
}

TEST_F(CachedBitmapTest, AScrollRectWithoutAreaShowsNothingCachedOrNot) {
  Sprite* m = PlayClip();
  DisplayObject* clip = At(m->displayObject, 1);
  for (const bool cached : {true, false}) {
    clip->SetCacheAsBitmap(cached);
    for (const auto& [width, height] : std::vector<std::pair<int32_t, int32_t>>{{0, 80}, {-200, 80}, {200, -1}}) {
      RequestScrollRect(clip, 0, 0, width, height);
      Draw();
      EXPECT_EQ(Mismatches([](int, int) { return kWhite; }, 0), 0) << cached << " " << width << "x" << height;
    }
  }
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
