// Banded rendering gives the pixels of a single pass: random scenes of
// polygons and curves, opaque and translucent, winding and even-odd, drawn
// both ways at each anti-aliasing factor, size, clip and thread count; and
// the frames that must stay in one pass do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "render/raster/raster_worker_pool.h"
#include "tests/render/shape_scene.h"

namespace vxm {
namespace {

using namespace vxm::testing;

// count shapes of up to a fifth of the smaller side, about a third of them
// curved and a third translucent; some reach past the surface.
std::vector<SceneShape> RandomScene(int width, int height, int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<SceneShape> shapes;
  const int size = std::max(4, std::min(width, height) / 5);
  for (int i = 0; i < count; ++i) {
    SceneShape s;
    s.argb = (rng() % 3 == 0 ? 0x40u + rng() % 0xBFu : 0xFFu) << 24 | (rng() & 0xFFFFFF);
    s.evenOdd = rng() % 2 != 0;
    const int32_t cx = int32_t(rng() % uint32_t((width + 20) * kSceneUnit)) - 10 * kSceneUnit;
    const int32_t cy = int32_t(rng() % uint32_t((height + 20) * kSceneUnit)) - 10 * kSceneUnit;
    const int n = 3 + int(rng() % 5);
    const bool curved = rng() % 3 == 0;
    for (int contour = 0; contour < 1 + int(rng() % 2); ++contour) {
      Subpath sp;
      for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * (k + (rng() % 100) / 200.0) / n;
        const double r = (0.2 + (rng() % 100) / 120.0) * size * kSceneUnit;
        const SPoint p{int32_t(cx + r * std::cos(a)), int32_t(cy + r * std::sin(a))};
        if (k == 0) {
          sp.start = p;
          continue;
        }
        const SPoint c{int32_t(cx + 1.4 * r * std::cos(a - M_PI / n)), int32_t(cy + 1.4 * r * std::sin(a - M_PI / n))};
        sp.segments.push_back({!curved, c, p});
      }
      s.subpaths.push_back(sp);
    }
    shapes.push_back(s);
  }
  return shapes;
}

struct Frame {
  std::vector<uint8_t> pixels;
  int bands = 0;
};

// Draws the scene over a patterned target (so that translucent edges show
// what they were composited over) with the given band threads.
Frame Draw(const std::vector<SceneShape>& shapes, int width, int height, int factor, int format, int threads,
           const SRect* clip, bool overTarget, int minimumPixels = 0) {
  PixelSurface surface(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < surface.rowBytes; ++x) surface.bits[size_t(y) * surface.rowBytes + x] = uint8_t(x * 7 + y * 13);
  SceneRenderer renderer(factor);
  renderer.context().bandThreads = threads;
  renderer.context().bandMinimumPixels = minimumPixels;
  renderer.Render(shapes, &surface, overTarget, clip);
  Frame f;
  f.pixels.assign(surface.bits, surface.bits + size_t(surface.rowBytes) * height);
  f.bands = renderer.context().lastPassBands;
  return f;
}

// The first differing byte as "row r, byte b", or "" when equal.
std::string FirstDifference(const Frame& a, const Frame& b, int rowBytes) {
  if (a.pixels.size() != b.pixels.size()) return "sizes differ";
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i])
      return "row " + std::to_string(i / size_t(rowBytes)) + ", byte " + std::to_string(i % size_t(rowBytes));
  return "";
}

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
// pixels: blend layers, no anti-aliasing, palette targets, too few pixels.
TEST(BandedScan, FramesThatStayInOnePass) {
  auto shapes = RandomScene(400, 400, 60, 9);
  struct Case {
    const char* what;
    int factor, format, minimumPixels;
    bool blend;
  } cases[] = {
      {"blend layers", 4, kFormat32Alpha, 0, true},
      {"factor 1", 1, kFormat32Alpha, 0, false},
      {"8-bit palette", 4, kFormat8Bit, 0, false},
      {"below the size", 4, kFormat32Alpha, RasterContext::kBandMinimumPixels, false},
  };
  for (const Case& c : cases) {
    auto scene = shapes;
    if (c.blend) scene[3].blend = kBlendMultiply;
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
