// Banded rendering gives the pixels of a single pass: random scenes of
// polygons and curves, opaque and translucent, winding and even-odd, drawn
// both ways at each anti-aliasing factor, size, clip and thread count; and
// the frames that must stay in one pass do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "render/pixels/bitmap_fill.h"
#include "render/raster/fill_painters.h"
#include "render/raster/glyph_fill.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/raster_worker_pool.h"
#include "tests/render/random_scenes.h"

namespace vxm {
namespace {

using namespace vxm::testing;

struct SceneCase {
  int width, height, factor, format, shapes;
  bool clipped, overTarget;
};

TEST(BandedScan, BandsDrawThePixelsOfOnePass) {
  const SceneCase cases[] = {
      {550, 400, 4, kFormat32Alpha, 300, false, true},
      {550, 400, 2, kFormat32, 300, false, false},
      {333, 217, 4, kFormat32Alpha, 120, true, true},   // odd sizes, a clip
      {640, 96, 4, kFormat565, 200, false, true},       // flat: few rows a band
      {200, 300, 2, kFormat555, 150, true, false},
      {257, 131, 4, kFormat24, 150, false, true},
      {400, 400, 4, kFormat32Alpha, 2, false, true},    // nearly empty
  };
  for (const SceneCase& c : cases) {
    const auto shapes = RandomScene(c.width, c.height, c.shapes, uint32_t(c.width * 31 + c.shapes));
    const SRect clip{13, c.width - 29, 7, c.height - 3};
    const SRect* clipOrNull = c.clipped ? &clip : nullptr;
    const Frame single = Draw(shapes, c.width, c.height, c.factor, c.format, 1, clipOrNull, c.overTarget);
    ASSERT_EQ(single.bands, 1);
    const int rowBytes = int(single.pixels.size() / size_t(c.height));
    for (int threads : {2, 3, 4, 8}) {
      const Frame banded = Draw(shapes, c.width, c.height, c.factor, c.format, threads, clipOrNull, c.overTarget);
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " factor " + std::to_string(c.factor) +
                   " format " + std::to_string(c.format) + " threads " + std::to_string(threads));
      EXPECT_GT(banded.bands, 1);
      EXPECT_EQ(FirstDifference(single, banded, rowBytes), "");
    }
  }
}

struct PaintedCase {
  int width, height, factor, format;
  uint32_t bitmapFlags;
  bool simd;
};

// Gradient and bitmap fills are drawn in bands from copies of their fills
// and give the pixels of one pass, with the plain and the SSE gradient
// spans, smoothed and area-averaged bitmaps.
TEST(BandedScan, GradientAndBitmapScenesMatchOnePass) {
  const SceneBitmaps bitmaps;
  const PaintedCase cases[] = {
      {550, 400, 4, kFormat32Alpha, 1 | 4, true},
      {550, 400, 4, kFormat32, 1, false},
      {421, 263, 2, kFormat565, 1 | 4, true},
      {300, 250, 4, kFormat24, 0, false},
      {320, 200, 2, kFormat555, 1, true},
  };
  const uint32_t simd = gRasterMmxFlag;
  for (const PaintedCase& c : cases) {
    gRasterMmxFlag = c.simd ? 1 : 0;
    const auto solid = RandomScene(c.width, c.height, 160, uint32_t(c.width * 7 + c.format));
    auto shapes = solid;
    PaintScene(&shapes, bitmaps, uint32_t(c.height + c.factor));
    const Frame single = Draw(shapes, c.width, c.height, c.factor, c.format, 1, nullptr, true, 0, c.bitmapFlags);
    ASSERT_EQ(single.bands, 1);
    const int rowBytes = int(single.pixels.size() / size_t(c.height));
    // The gradients and bitmaps painted much of the frame.
    const Frame plain = Draw(solid, c.width, c.height, c.factor, c.format, 1, nullptr, true);
    size_t changed = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i) changed += plain.pixels[i] != single.pixels[i];
    EXPECT_GT(changed, plain.pixels.size() / 5);
    for (int threads : {2, 4, 8}) {
      const Frame banded = Draw(shapes, c.width, c.height, c.factor, c.format, threads, nullptr, true, 0, c.bitmapFlags);
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " factor " + std::to_string(c.factor) +
                   " format " + std::to_string(c.format) + " threads " + std::to_string(threads));
      EXPECT_GT(banded.bands, 1);
      EXPECT_EQ(FirstDifference(single, banded, rowBytes), "");
    }
  }
  gRasterMmxFlag = simd;
}

// Clip masks, nested up to three deep, over solid, gradient and bitmap
// shapes: the bands copy the masks of every chain, also those whose edges
// lie in no band.
TEST(BandedScan, MaskedScenesMatchOnePass) {
  const SceneBitmaps bitmaps;
  for (uint32_t seed : {11u, 12u, 13u}) {
    auto plain = RandomScene(500, 380, 150, seed);
    PaintScene(&plain, bitmaps, seed + 100);
    auto shapes = plain;
    std::mt19937 rng(seed);
    int open = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
      if (i == 40) {
        // A mask below the frame: the shapes inside it are hidden in every band.
        shapes[i].closeMasks = open;
        shapes[i].mask = true;
        open = 1;
        for (auto& sp : shapes[i].subpaths) {
          sp.start.y += 2000 * kSceneUnit;
          for (auto& seg : sp.segments) seg.end.y += 2000 * kSceneUnit, seg.control.y += 2000 * kSceneUnit;
        }
        continue;
      }
      if (open > 0 && rng() % 6 == 0) {
        shapes[i].closeMasks = 1 + int(rng() % uint32_t(open));
        open -= shapes[i].closeMasks;
      }
      if (open < 3 && rng() % 7 == 0) {
        shapes[i].mask = true;
        ++open;
      }
    }
    const Frame unmasked = Draw(plain, 500, 380, 4, kFormat32Alpha, 1, nullptr, true, 0, 1);
    const Frame single = Draw(shapes, 500, 380, 4, kFormat32Alpha, 1, nullptr, true, 0, 1);
    EXPECT_NE(unmasked.pixels, single.pixels);
    for (int threads : {3, 8}) {
      const Frame banded = Draw(shapes, 500, 380, 4, kFormat32Alpha, threads, nullptr, true, 0, 1);
      SCOPED_TRACE("seed " + std::to_string(seed) + " threads " + std::to_string(threads));
      EXPECT_GT(banded.bands, 1);
      EXPECT_EQ(FirstDifference(single, banded, 500 * 4), "");
    }
  }
}

// Blend layers of every mode, some through a colour transform, over and
// under translucent, gradient, bitmap and masked shapes: each band composites
// with its own copies of the layer stacks. Targets with and without alpha
// (where alpha and erase layers are dropped).
TEST(BandedScan, BlendedScenesMatchOnePass) {
  const SceneBitmaps bitmaps;
  const struct {
    int format;
    uint32_t seed;
    bool targetHasAlpha;
  } cases[] = {{kFormat32Alpha, 21, true}, {kFormat32Alpha, 24, false}, {kFormat32, 22, false}, {kFormat565, 23, false}};
  for (const auto& c : cases) {
    const auto normal = RandomScene(520, 360, 140, c.seed);
    auto shapes = normal;
    PaintScene(&shapes, bitmaps, c.seed + 1);
    std::mt19937 rng(c.seed);
    for (size_t i = 0; i < shapes.size(); ++i) {
      if (i % 23 == 5) shapes[i].mask = true;
      if (i % 23 == 15) shapes[i].closeMasks = 1;
      if (shapes[i].mask || rng() % 3 != 0) continue;
      // Every mode but normal, opaque (0) among them.
      const uint8_t mode = uint8_t(kBlendLayer + rng() % (kBlendModeCount - kBlendLayer + 1));
      shapes[i].blend = mode == kBlendModeCount ? uint8_t(kBlendOpaque) : mode;
      if (rng() % 3 == 0) {
        shapes[i].layerTint.flags = SColorTransform::kHasMultiply | SColorTransform::kHasAdd;
        shapes[i].layerTint.redMul = int16_t(rng() % 300), shapes[i].layerTint.blueAdd = int16_t(rng() % 100);
        shapes[i].layerTint.alphaMul = int16_t(128 + rng() % 128);
        shapes[i].layerTint.Classify();
      }
    }
    auto painted = shapes;
    for (auto& s : painted) s.blend = kBlendNormal;
    const Frame single = Draw(shapes, 520, 360, 4, c.format, 1, nullptr, true, 0, 1, false, c.targetHasAlpha);
    EXPECT_NE(single.pixels, Draw(painted, 520, 360, 4, c.format, 1, nullptr, true, 0, 1, false, c.targetHasAlpha).pixels);
    if (c.targetHasAlpha) {
      // The alpha and erase layers count on a target that keeps its alpha.
      EXPECT_NE(single.pixels, Draw(shapes, 520, 360, 4, c.format, 1, nullptr, true, 0, 1).pixels);
    }
    const int rowBytes = int(single.pixels.size() / 360);
    for (int threads : {2, 8}) {
      const Frame banded = Draw(shapes, 520, 360, 4, c.format, threads, nullptr, true, 0, 1, false, c.targetHasAlpha);
      SCOPED_TRACE("format " + std::to_string(c.format) + " target alpha " + std::to_string(c.targetHasAlpha) +
                   " threads " + std::to_string(threads));
      EXPECT_GT(banded.bands, 1);
      EXPECT_EQ(FirstDifference(single, banded, rowBytes), "");
    }
  }
}

// After a banded frame every fill holds the point colour a single pass
// leaves it (the next frame starts from it), and its kind data is its own.
TEST(BandedScan, FillsEndAsAfterOnePass) {
  const SceneBitmaps bitmaps;
  auto shapes = RandomScene(480, 360, 120, 77);
  PaintScene(&shapes, bitmaps, 78);
  PixelSurface one(480, 360, kFormat32Alpha), many(480, 360, kFormat32Alpha);
  FillSurface(&one, 0xFF406080u);
  FillSurface(&many, 0xFF406080u);
  SceneRenderer single(4), banded(4);
  InstallFillPainters(single.context().tables);
  banded.context().bandThreads = 4;
  banded.context().bandMinimumPixels = 0;
  single.Render(shapes, &one);
  banded.Render(shapes, &many);
  ASSERT_GT(banded.context().lastPassBands, 1);
  ASSERT_EQ(std::memcmp(one.bits, many.bits, size_t(one.rowBytes) * 360), 0);
  int refreshed = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const FillRecord& a = *single.fills()[i];
    const FillRecord& b = *banded.fills()[i];
    SCOPED_TRACE("shape " + std::to_string(i));
    EXPECT_EQ(a.cacheKey, b.cacheKey);
    EXPECT_EQ(a.colour.bg, b.colour.bg);
    EXPECT_EQ(a.colour.ra, b.colour.ra);
    EXPECT_EQ(a.prepared, b.prepared);
    refreshed += a.kind != kFillSolid && a.cacheKey != 0x80008000u;
  }
  EXPECT_GT(refreshed, 10);  // the scene's edges sampled many point colours
}

// Stroked outlines: round joins and caps make many short curves and edges
// that start and end inside bands.
TEST(BandedScan, StrokedScenesMatchOnePass) {
  auto shapes = RandomScene(480, 360, 80, 5);
  for (size_t i = 0; i < shapes.size(); i += 2) {
    shapes[i].stroke = true;
    shapes[i].width = 4 + int(i % 40);
    shapes[i].style = uint16_t(i % 3 == 0 ? Stroker::kJoinBevel : 0);
  }
  const Frame single = Draw(shapes, 480, 360, 4, kFormat32Alpha, 1, nullptr, true);
  const Frame banded = Draw(shapes, 480, 360, 4, kFormat32Alpha, 4, nullptr, true);
  EXPECT_GT(banded.bands, 1);
  EXPECT_EQ(FirstDifference(single, banded, 480 * 4), "");
}

// Frames a band could not draw from copies stay in one pass, with the same
// pixels: a bitmap whose pixels a source object makes, glyph coverage, no
// anti-aliasing, palette targets, too few pixels.
TEST(BandedScan, FramesThatStayInOnePass) {
  auto shapes = RandomScene(400, 400, 60, 9);
  struct Case {
    const char* what;
    int factor, format, minimumPixels;
    bool sourced, glyphs;
  } cases[] = {
      {"a bitmap from a source object", 4, kFormat32Alpha, 0, true, false},
      {"glyph coverage", 4, kFormat32Alpha, 0, false, true},
      {"factor 1", 1, kFormat32Alpha, 0, false, false},
      {"8-bit palette", 4, kFormat8Bit, 0, false, false},
      {"below the size", 4, kFormat32Alpha, RasterContext::kBandMinimumPixels, false, false},
  };
  const SceneBitmaps bitmaps;
  for (const Case& c : cases) {
    auto scene = shapes;
    if (c.sourced) {
      BitmapSurface* sourced = const_cast<BitmapSurface*>(&bitmaps.sourced);
      scene[5].dress = [sourced](FillRecord* fill) {
        BitmapFillRecord* r = AllocBitmapFillRecord(fill);
        ASSERT_NE(r, nullptr);
        r->bitmap = sourced;
        r->matrix.a = r->matrix.d = 65536 / 3;
      };
    }
    if (c.glyphs) scene[7].dress = [](FillRecord* fill) { ASSERT_NE(AllocGlyphFill(fill, kFillGlyphSingle), nullptr); };
    const int w = c.minimumPixels ? 390 : 400;  // 390 x 400 is below the default size
    const Frame single = Draw(scene, w, 400, c.factor, c.format, 1, nullptr, true, c.minimumPixels);
    const Frame asked = Draw(scene, w, 400, c.factor, c.format, 4, nullptr, true, c.minimumPixels);
    EXPECT_EQ(asked.bands, 1) << c.what;
    EXPECT_EQ(single.pixels, asked.pixels) << c.what;
  }
}

// The default size: a 1080p frame is banded, a small one is not.
TEST(BandedScan, LargeFramesAreBandedAndSmallOnesAreNot) {
  const auto big = RandomScene(1920, 1080, 50, 3);
  EXPECT_GT(Draw(big, 1920, 1080, 4, kFormat32Alpha, 4, nullptr, true, RasterContext::kBandMinimumPixels).bands, 1);
  const auto small = RandomScene(160, 120, 50, 3);
  EXPECT_EQ(Draw(small, 160, 120, 4, kFormat32Alpha, 4, nullptr, true, RasterContext::kBandMinimumPixels).bands, 1);
}

// One context after another on the same pool, and the same context frame
// after frame as its scene changes: bands keep no state from a frame.
TEST(BandedScan, RepeatedFramesOnOneContext) {
  PixelSurface single(300, 300, kFormat32Alpha), banded(300, 300, kFormat32Alpha);
  SceneRenderer one(4), many(4);
  many.context().bandThreads = 4;
  many.context().bandMinimumPixels = 0;
  for (uint32_t frame = 0; frame < 6; ++frame) {
    const auto shapes = RandomScene(300, 300, 40 + int(frame) * 30, frame);
    FillSurface(&single, 0xFF808080u);
    FillSurface(&banded, 0xFF808080u);
    one.Render(shapes, &single);
    many.Render(shapes, &banded);
    EXPECT_GT(many.context().lastPassBands, 1);
    ASSERT_EQ(std::memcmp(single.bits, banded.bits, size_t(single.rowBytes) * 300), 0) << "frame " << frame;
  }
}

// Tasks run once each however many threads take part, and a second caller
// while the pool is busy is told to do the work itself.
TEST(BandedScan, PoolRunsEveryTaskOnce) {
  struct Work {
    std::atomic<int> seen[64];
    std::atomic<int> leads{0};
  } work;
  for (auto& s : work.seen) s = 0;
  for (int threads : {1, 2, 5, 8, 20}) {
    ASSERT_TRUE(RasterWorkerPool::Shared().Run(
        64, threads, [](void* w, int i) { static_cast<Work*>(w)->seen[i]++; },
        [](void* w) { static_cast<Work*>(w)->leads++; }, &work));
  }
  for (auto& s : work.seen) EXPECT_EQ(s.load(), 5);
  EXPECT_EQ(work.leads.load(), 5);
  struct Nested {
    bool inner = true;
  } nested;
  ASSERT_TRUE(RasterWorkerPool::Shared().Run(
      1, 2,
      [](void* n, int) {
        static_cast<Nested*>(n)->inner = RasterWorkerPool::Shared().Run(1, 2, [](void*, int) {}, nullptr, nullptr);
      },
      nullptr, &nested));
  EXPECT_FALSE(nested.inner);
}

}  // namespace
}  // namespace vxm
