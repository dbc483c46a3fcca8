// Opaque caches: a cached clip with an opaque background over whole device
// pixels keeps its pixels in the stage's own 16-, 24- or 32-bit format and
// is copied 1:1, showing exactly its background's area (the pixel the cache
// reaches past it never shows). Its pictures equal those of the clip drawn
// directly on the same stage, and those of the 32-bit path converted into
// the stage's format, exactly where that conversion keeps colours.
#include <cstring>
#include <string>
#include <vector>

#include "display_tree_fixture.h"
#include "render/display/cached_bitmap.h"
#include "render/pixels/surface_blit.h"

namespace vxm::test {
namespace {

constexpr uint32_t kWhiteRgb = 0xFFFFFF;
constexpr uint32_t kRedRgb = 0xFF0000;
constexpr uint32_t kGreenRgb = 0x00FF00;
constexpr uint32_t kBlueRgb = 0x0000FF;
// One step of a 5-bit field, widened to 8 bits.
constexpr int kDitherStep = 9;

// The clip: red 5 x 5 px at (0, 0), blue 3 x 3 px at (10, 0) and black with
// edges on quarter pixels from (6.5, 2.5) to (9.5, 3.75), scrolled by
// (1, 0) px within 12 x 5 px, on a green background. Placed at (8, 8) px,
// it shows over stage pixels (8..20, 8..13).
constexpr int kLeft = 8, kTop = 8, kWidth = 12, kHeight = 5;

struct StageCase {
  const char* name;
  int format;
  int cacheFormat;  // what the opaque cache keeps
};

class OpaqueCacheTest : public DisplayTreeTest, public ::testing::WithParamInterface<StageCase> {
 protected:
  void UseStage(int format) {
    delete pixels_;
    pixels_ = new PixelSurface(kSize, kSize, format);
    raster().BeginFrame(pixels_, nullptr, kFactor);
    list().SetSurface(pixels_);
  }

  DisplayObject* PlayClip(bool cached) {
    MovieBuilder b(8);
    b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 100, 100));
    b.tags().Tag(Solid(2, {0, 0, 255, 255}, 0, 0, 60, 60));
    b.tags().Tag(Solid(4, {0, 0, 0, 255}, 130, 50, 190, 75));
    tools::TagStream inner;
    inner.Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
    inner.Tag(tools::EncodePlacement(PlaceAt(2, 2, 200, 0)));
    inner.Tag(tools::EncodePlacement(PlaceAt(4, 3, 0, 0)));
    inner.FrameEnd();
    b.tags().Tag(tools::EncodeSprite(3, inner));
    tools::Placement clip = PlaceAt(3, 1, kLeft * 20, kTop * 20);
    clip.code = 70;
    clip.bitmapCache = cached ? 1 : 0;
    b.tags().Tag(tools::EncodePlacement(clip));
    b.tags().FrameEnd();
    Sprite* m = Start(b.Build());
    m->StopPlaying();
    DisplayObject* o = At(m->displayObject, 1);
    if (o == nullptr) return nullptr;
    CachedBitmap* cache = o->EnsureCache();
    if (cache == nullptr) return nullptr;
    cache->requestedFlags |= kCacheScrollRect | kCacheOpaqueBackground;
    cache->scrollX = 20;
    cache->scrollWidth = kWidth * 20;
    cache->scrollHeight = kHeight * 20;
    cache->opaqueColor = 0x00FF00;
    cache->stateFlags |= kCacheRedraw;
    o->Invalidate();
    return o;
  }

  // Updates the tree and draws it whole over white, in any stage format.
  void DrawAll() {
    Update();
    list().stage->ClearDirty();
    std::memset(pixels_->bits, 0xFF, size_t(pixels_->rowBytes) * pixels_->height);
    raster().BeginFrame(pixels_, nullptr, kFactor);
    raster().ResetBuckets();
    raster().backgroundFromTarget = 1;
    list().root->Render(&raster(), StageState(), nullptr, true, nullptr);
    raster().PaintBands();
    raster().ResetBuckets();
  }
  // Repaints only what is dirty.
  void Repaint() {
    list().RenderDirtyRegions();
    list().ClearScreenRects();
  }

  // A pixel of a stage surface as 0xRRGGBB (16-bit fields widened).
  static uint32_t Rgb(const PixelSurface& s, int x, int y) {
    const uint8_t* p = PixelAddress(s, x, y);
    auto widen5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
    auto widen6 = [](uint32_t v) { return (v << 2) | (v >> 4); };
    switch (s.format) {
      case kFormat555:
      case kFormat565: {
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        if (s.format == kFormat555) return widen5(v >> 10 & 31) << 16 | widen5(v >> 5 & 31) << 8 | widen5(v & 31);
        return widen5(v >> 11) << 16 | widen6(v >> 5 & 63) << 8 | widen5(v & 31);
      }
      case kFormat24:
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v & 0xFFFFFF;
      }
    }
  }
  std::vector<uint32_t> Picture() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) out.push_back(Rgb(*pixels_, x, y));
    return out;
  }
  // The picture of the clip drawn directly on a premultiplied 32-bit stage
  // (the 32-bit path's pixels), converted into `format` as the stage's
  // blits convert.
  std::vector<uint32_t> ThirtyTwoBitPicture(int format) {
    UseStage(kFormat32Alpha);
    ResetMovie();
    PlayClip(false);
    DrawAll();
    PixelSurface converted(kSize, kSize, format);
    std::memset(converted.bits, 0xFF, size_t(converted.rowBytes) * converted.height);
    BlitConvert(pixels_, &converted, {0, kSize, 0, kSize}, {0, 0}, nullptr, nullptr, false, nullptr);
    std::vector<uint32_t> out;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) out.push_back(Rgb(converted, x, y));
    return out;
  }
  // A new player on a stage of the same format.
  void ResetMovie() {
    const int format = pixels_->format;
    TimelineTest::TearDown();
    TimelineTest::SetUp();
    UseStage(format);
    SMatrix::SetFromDoubles(&list().stageMatrix, kFactor / 20.0, 0, 0, kFactor / 20.0, 0, 0);
  }

  static bool Sixteen(int format) { return format == kFormat555 || format == kFormat565; }
  // Colours that keep their value through every conversion into 16 bits.
  static bool Pure(uint32_t rgb) {
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t c = rgb >> shift & 255;
      if (c != 0 && c != 255) return false;
    }
    return true;
  }
  static int Difference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
    return worst;
  }
  // Compares two pictures: equal where `exact` says so, elsewhere within
  // `tolerance` per channel.
  template <typename Exact>
  static void ExpectSame(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, Exact exact,
                         int tolerance, const std::string& what) {
    int reported = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const uint32_t g = got[size_t(y) * kSize + x], w = want[size_t(y) * kSize + x];
        const int allowed = exact(x, y, w) ? 0 : tolerance;
        if (Difference(g, w) > allowed && ++reported <= 6)
          ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << g << " not " << w;
      }
  }
  // A pixel of the picture is the background or the clip's own.
  static void ExpectArea(const std::vector<uint32_t>& p, int left, int top, const std::string& what) {
    auto at = [&](int x, int y) { return p[size_t(y) * kSize + x]; };
    EXPECT_EQ(at(left, top), kRedRgb) << what;           // content x 1
    EXPECT_EQ(at(left + 4, top + 4), kGreenRgb) << what; // between red and black
    EXPECT_EQ(at(left + 9, top), kBlueRgb) << what;      // content x 10
    EXPECT_EQ(at(left + 11, top + 4), kGreenRgb) << what;
    // The row below and the column right of the background: the stage.
    for (int x = left - 1; x <= left + kWidth; ++x) EXPECT_EQ(at(x, top + kHeight), kWhiteRgb) << what << " x " << x;
    for (int y = top - 1; y <= top + kHeight; ++y) EXPECT_EQ(at(left + kWidth, y), kWhiteRgb) << what << " y " << y;
    EXPECT_EQ(at(left - 1, top), kWhiteRgb) << what;
  }
};

TEST_P(OpaqueCacheTest, KeepsTheStagesFormatAndShowsOnlyItsBackgroundsArea) {
  const StageCase& c = GetParam();
  const std::vector<uint32_t> reference = ThirtyTwoBitPicture(c.format);
  ResetMovie();
  UseStage(c.format);
  DisplayObject* direct = PlayClip(false);
  ASSERT_NE(direct, nullptr);
  DrawAll();
  const std::vector<uint32_t> directPicture = Picture();
  ResetMovie();
  DisplayObject* clip = PlayClip(true);
  ASSERT_NE(clip, nullptr);
  DrawAll();
  const CachedBitmap* cache = clip->extras().cacheSurface;
  ASSERT_NE(cache->content, nullptr);
  EXPECT_EQ(cache->content->format, c.cacheFormat);
  EXPECT_GT(cache->contentWidth, kWidth);  // the cache reaches past the area...
  const std::vector<uint32_t> cached = Picture();
  ExpectArea(cached, kLeft, kTop, c.name);  // ...which never shows
  ExpectArea(directPicture, kLeft, kTop, "direct");
  // Against the 32-bit path: exact in 24 and 32 bits, and in 16 bits where
  // the conversion keeps the colour; elsewhere within its dither.
  const bool sixteen = Sixteen(c.format);
  ExpectSame(cached, reference, [&](int, int, uint32_t want) { return !sixteen || Pure(want); }, kDitherStep,
             "32-bit path");
  // Against the clip drawn directly on this stage: the same writers, the
  // dither at the same phase (the clip lies on a multiple of 4 pixels).
  ExpectSame(cached, directPicture, [](int, int, uint32_t) { return true; }, 0, "direct");
  // Drawn again from the cache's pixels: the same.
  clip->Invalidate();
  DrawAll();
  ExpectSame(Picture(), cached, [](int, int, uint32_t) { return true; }, 0, "again");
}

TEST_P(OpaqueCacheTest, MovesByWholePixelsWithoutDrawingAndFallsBackOffThePixelGrid) {
  const StageCase& c = GetParam();
  UseStage(c.format);
  DisplayObject* clip = PlayClip(true);
  ASSERT_NE(clip, nullptr);
  DrawAll();
  const uint64_t built = list().renderDataBuilt;
  const PixelSurface* content = clip->extras().cacheSurface->content;
  // 4 px right and 2 px down: moved, not drawn again.
  SMatrix::SetFromDoubles(&clip->matrix, 1, 0, 0, 1, (kLeft + 4) * 20, (kTop + 2) * 20);
  clip->Invalidate();
  Repaint();
  EXPECT_EQ(list().renderDataBuilt, built);
  EXPECT_EQ(clip->extras().cacheSurface->content, content);
  const std::vector<uint32_t> moved = Picture();
  ExpectArea(moved, kLeft + 4, kTop + 2, "moved");
  EXPECT_EQ(moved[size_t(kTop) * kSize + kLeft], kWhiteRgb);  // repainted where it was
  // Half a pixel further its background's sides fall inside pixels: the
  // cache takes the premultiplied format and its anti-aliased sides.
  SMatrix::SetFromDoubles(&clip->matrix, 1, 0, 0, 1, (kLeft + 4) * 20 + 10, (kTop + 2) * 20);
  clip->Invalidate();
  Repaint();
  EXPECT_EQ(clip->extras().cacheSurface->content->format, kFormat32Alpha);
  const std::vector<uint32_t> half = Picture();
  auto at = [&](int x, int y) { return half[size_t(y) * kSize + x]; };
  EXPECT_EQ(at(kLeft + 5, kTop + 2), kRedRgb);
  EXPECT_NE(at(kLeft + 4, kTop + 2), kRedRgb);  // half covered
  EXPECT_NE(at(kLeft + 4, kTop + 2), kWhiteRgb);
  EXPECT_EQ(at(kLeft + 4 + kWidth + 1, kTop + 3), kWhiteRgb);
  for (int x = kLeft + 3; x <= kLeft + 5 + kWidth; ++x) EXPECT_EQ(at(x, kTop + 2 + kHeight), kWhiteRgb) << x;
  // Back on the grid: the stage's format again.
  SMatrix::SetFromDoubles(&clip->matrix, 1, 0, 0, 1, kLeft * 20, kTop * 20);
  clip->Invalidate();
  Repaint();
  EXPECT_EQ(clip->extras().cacheSurface->content->format, c.cacheFormat);
  ExpectArea(Picture(), kLeft, kTop, "back");
}

TEST_P(OpaqueCacheTest, ScrollingShiftsTheOpaquePixelsLikeADirectDraw) {
  const StageCase& c = GetParam();
  UseStage(c.format);
  DisplayObject* clip = PlayClip(true);
  ASSERT_NE(clip, nullptr);
  DrawAll();
  CachedBitmap* cache = clip->extras().cacheSurface;
  const PixelSurface* content = cache->content;
  cache->scrollX = 60;  // 2 px further
  clip->Invalidate();
  Repaint();
  EXPECT_EQ(cache->content, content);
  const std::vector<uint32_t> scrolled = Picture();
  ResetMovie();
  DisplayObject* direct = PlayClip(false);
  direct->extras().cacheSurface->scrollX = 60;
  DrawAll();
  // Shifted 16-bit pixels keep the dither of where they were drawn.
  const bool sixteen = Sixteen(c.format);
  ExpectSame(scrolled, Picture(), [&](int, int, uint32_t want) { return !sixteen || Pure(want); }, kDitherStep,
             "scrolled");
  EXPECT_EQ(scrolled[size_t(kTop) * kSize + kLeft + 7], kBlueRgb);  // content x 10 came 2 px nearer
  EXPECT_EQ(scrolled[size_t(kTop) * kSize + kLeft + kWidth], kWhiteRgb);
}

TEST_P(OpaqueCacheTest, AColourTransformDrawsTheCacheAsAFillWithinTheArea) {
  const StageCase& c = GetParam();
  UseStage(c.format);
  DisplayObject* clip = PlayClip(true);
  ASSERT_NE(clip, nullptr);
  SColorTransform halfRed;
  halfRed.SetIdentity();
  halfRed.redMul = 128;
  halfRed.Classify();
  clip->SetColorTransform(halfRed);
  clip->Invalidate();
  DrawAll();
  EXPECT_EQ(clip->extras().cacheSurface->content->format, kFormat32Alpha);
  const std::vector<uint32_t> p = Picture();
  auto at = [&](int x, int y) { return p[size_t(y) * kSize + x]; };
  EXPECT_LE(Difference(at(kLeft, kTop), 0x800000), 8) << std::hex << at(kLeft, kTop);
  EXPECT_EQ(at(kLeft + 4, kTop + 4), kGreenRgb);
  EXPECT_EQ(at(kLeft + kWidth, kTop), kWhiteRgb);
  EXPECT_EQ(at(kLeft, kTop + kHeight), kWhiteRgb);
}

INSTANTIATE_TEST_SUITE_P(Stages, OpaqueCacheTest,
                         ::testing::Values(StageCase{"Rgb555", kFormat555, kFormat555},
                                           StageCase{"Rgb565", kFormat565, kFormat565},
                                           StageCase{"Rgb24", kFormat24, kFormat32},
                                           StageCase{"Rgb32", kFormat32, kFormat32},
                                           StageCase{"Argb32", kFormat32Alpha, kFormat32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vxm::test
