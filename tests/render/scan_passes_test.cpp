// The scan's pass over the active edges, with the crossing rules and the
// steppers inline, draws the pixels of the plain pass that calls each
// edge's handler and stepper: random scenes at every anti-aliasing factor,
// in several formats, clipped or not, with strokes (both-fills edges),
// vertical lines, masks, blend layers, gradients and bitmaps, and fills of
// equal keys.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/raster/raster_tables.h"
#include "tests/render/random_scenes.h"

namespace vxm {
namespace {

using namespace vxm::testing;

// Strokes, rectangles (vertical edges), edges of two fills, clip masks and
// blend layers mixed into a random scene.
std::vector<SceneShape> MixedScene(int width, int height, int count, uint32_t seed, bool masksAndLayers) {
  auto shapes = RandomScene(width, height, count, seed);
  std::mt19937 rng(seed + 1);
  int open = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    SceneShape& s = shapes[i];
    switch (rng() % 6) {
      case 0:
        s.stroke = true;
        s.width = 2 + int(rng() % 40);
        s.style = uint16_t(rng() % 2 ? Stroker::kJoinBevel : 0);
        break;
      case 1: {
        const int32_t x = int32_t(rng() % uint32_t(width * kSceneUnit)), y = int32_t(rng() % uint32_t(height * kSceneUnit));
        const int32_t w = 4 + int32_t(rng() % 200), h = 4 + int32_t(rng() % 200);
        s.subpaths = {{{x, y}, {{true, {}, {x + w, y}}, {true, {}, {x + w, y + h}}, {true, {}, {x, y + h}}}}};
        break;
      }
      case 2: s.bothFills = true; break;
      default: break;
    }
    if (!masksAndLayers) continue;
    if (open > 0 && rng() % 6 == 0) {
      s.closeMasks = 1 + int(rng() % uint32_t(open));
      open -= s.closeMasks;
    }
    if (open < 3 && rng() % 9 == 0) {
      s.mask = true;
      ++open;
    } else if (rng() % 7 == 0) {
      s.blend = uint8_t(kBlendLayer + rng() % (kBlendModeCount - kBlendLayer));
    }
  }
  return shapes;
}

TEST(ScanPasses, InlinePassDrawsThePixelsOfThePlainPass) {
  const struct Case {
    int width, height, factor, format, shapes;
    bool clipped, overTarget, masksAndLayers, painted;
  } cases[] = {
      {550, 400, 4, kFormat32Alpha, 300, false, true, false, false},
      {550, 400, 4, kFormat32Alpha, 200, false, true, true, true},
      {421, 263, 2, kFormat565, 200, true, true, true, false},
      {333, 217, 1, kFormat32Alpha, 150, false, true, true, true},  // the exact curve stepper
      {300, 250, 1, kFormat24, 150, true, false, false, false},
      {257, 131, 4, kFormat24, 120, true, false, true, true},
      {320, 200, 2, kFormat555, 160, false, true, false, true},
      {200, 160, 4, kFormat8Bit, 80, false, true, false, false},
  };
  const SceneBitmaps bitmaps;
  for (const Case& c : cases) {
    auto shapes = MixedScene(c.width, c.height, c.shapes, uint32_t(c.width + c.factor * 7 + c.format), c.masksAndLayers);
    if (c.painted) PaintScene(&shapes, bitmaps, uint32_t(c.height));
    const SRect clip{11, c.width - 17, 5, c.height - 9};
    const SRect* clipOrNull = c.clipped ? &clip : nullptr;
    const Frame plain = Draw(shapes, c.width, c.height, c.factor, c.format, 1, clipOrNull, c.overTarget, 0, 1, true);
    const Frame inlined = Draw(shapes, c.width, c.height, c.factor, c.format, 1, clipOrNull, c.overTarget, 0, 1, false);
    const Frame banded = Draw(shapes, c.width, c.height, c.factor, c.format, 4, clipOrNull, c.overTarget, 0, 1, false);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " factor " + std::to_string(c.factor) +
                 " format " + std::to_string(c.format));
    const int rowBytes = int(plain.pixels.size() / size_t(c.height));
    EXPECT_EQ(FirstDifference(plain, inlined, rowBytes), "");
    // The bands step their first rows without crossing them.
    EXPECT_EQ(FirstDifference(plain, banded, rowBytes), "");
  }
}

// Every target format, clipped or not, with and without masks and blend
// layers, solid or painted (gradients, bitmaps of every depth and from a
// source object, smoothed or area-averaged), over the target or not, onto
// targets that keep their alpha or not, with the plain and the vector spans:
// the inline and the banded passes draw the pixels of the plain pass.
TEST(ScanPasses, EveryFormatClipMaskAndFillKindDrawsThePixelsOfThePlainPass) {
  const int formats[] = {kFormat32Alpha, kFormat32, kFormat24, kFormat565, kFormat555, kFormat8Bit};
  const uint32_t bitmapFlags[] = {1, 0, 1 | 4};
  const SceneBitmaps bitmaps;
  const uint32_t simd = gRasterMmxFlag;
  int n = 0;
  for (int format : formats) {
    for (int variant = 0; variant < 4; ++variant, ++n) {
      const bool clipped = variant == 1 || variant == 2, masked = variant >= 2, painted = variant % 2 == 1;
      const int factor = 1 << (n % 3), width = 240 + 17 * (n % 5), height = 150 + 11 * (n % 4);
      const bool overTarget = n % 4 != 3, targetHasAlpha = format == kFormat32Alpha && variant % 2 == 0;
      const uint32_t flags = bitmapFlags[n % 3];
      gRasterMmxFlag = n % 2 == 0 ? simd : 0;
      auto shapes = MixedScene(width, height, 110, uint32_t(1000 + n), masked);
      if (painted) PaintScene(&shapes, bitmaps, uint32_t(2000 + n), true);
      const SRect clip{7, width - 13, 3, height - 5};
      const SRect* clipOrNull = clipped ? &clip : nullptr;
      const auto draw = [&](int threads, bool plainScan) {
        return Draw(shapes, width, height, factor, format, threads, clipOrNull, overTarget, 0, flags, plainScan,
                    targetHasAlpha);
      };
      const Frame plain = draw(1, true);
      SCOPED_TRACE("format " + std::to_string(format) + " variant " + std::to_string(variant) + " factor " +
                   std::to_string(factor));
      const int rowBytes = int(plain.pixels.size() / size_t(height));
      EXPECT_EQ(FirstDifference(plain, draw(1, false), rowBytes), "");
      EXPECT_EQ(FirstDifference(plain, draw(4, false), rowBytes), "");
    }
  }
  gRasterMmxFlag = simd;
}

// Overlapping squares of both directions share each shape's fill: the
// inline pass counts and switches it as the handlers do, also where the
// winding count passes through zero several times on a scanline.
TEST(ScanPasses, SharedFillsCountAsTheHandlersCountThem) {
  std::vector<SceneShape> shapes;
  std::mt19937 rng(5);
  for (int i = 0; i < 40; ++i) {
    SceneShape s;
    s.argb = (i % 2 ? 0x90u : 0xFFu) << 24 | (rng() & 0xFFFFFF);
    s.evenOdd = i % 3 == 0;
    for (int k = 0; k < 4; ++k) {
      // Alternately clockwise and counter-clockwise.
      const int32_t cx = int32_t(rng() % 1000) + 100, cy = int32_t(rng() % 700) + 100, r = 30 + int32_t(rng() % 90);
      const bool reversed = k % 2 == 1;
      Subpath sp{{cx - r, cy - r}, {}};
      const SPoint corners[3] = {{cx + r, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}};
      if (reversed) sp.segments = {{true, {}, corners[2]}, {true, {}, corners[1]}, {true, {}, corners[0]}};
      else sp.segments = {{true, {}, corners[0]}, {true, {}, corners[1]}, {true, {}, corners[2]}};
      s.subpaths.push_back(sp);
    }
    shapes.push_back(s);
  }
  for (int factor : {1, 2, 4}) {
    const Frame plain = Draw(shapes, 320, 240, factor, kFormat32Alpha, 1, nullptr, true, 0, 0, true);
    const Frame inlined = Draw(shapes, 320, 240, factor, kFormat32Alpha, 1, nullptr, true, 0, 0, false);
    EXPECT_EQ(FirstDifference(plain, inlined, 320 * 4), "") << "factor " << factor;
  }
}

// The inline pass holds the fills under the first opaque fill apart and
// brings them back when it goes: in key order, and fills of equal keys
// (shapes drawn as one object) in the order they were switched on, as the
// plain list keeps them. Deep stacks of large shapes make them come back
// often; opaque groups tie with the first opaque fill itself.
TEST(ScanPasses, FillsBelowTheFirstOpaqueFillComeBackInTheListsOrder) {
  const struct Case {
    int factor, format, shapes;
    int joinedPercent;   // shapes drawn in one object with the one before
    bool opaqueGroups;   // joined shapes opaque
    bool mixed;          // strokes, both-fills edges, masks and layers
  } cases[] = {
      {4, kFormat32Alpha, 160, 60, false, false},
      {4, kFormat32Alpha, 160, 60, true, false},
      {2, kFormat565, 140, 40, true, true},
      {1, kFormat32Alpha, 140, 50, false, true},
      {4, kFormat24, 120, 0, false, true},
  };
  for (const Case& c : cases) {
    auto shapes = c.mixed ? MixedScene(360, 240, c.shapes, uint32_t(c.shapes + c.factor), true)
                          : RandomScene(360, 240, c.shapes, uint32_t(c.shapes + c.factor));
    std::mt19937 rng(uint32_t(c.joinedPercent + c.factor));
    int joined = 0;
    for (size_t i = 1; i < shapes.size(); ++i) {
      SceneShape& s = shapes[i];
      // Large shapes: many fills on at once.
      for (Subpath& sp : s.subpaths) {
        sp.start = {sp.start.x * 3 / 2 - 40 * kSceneUnit, sp.start.y * 3 / 2 - 30 * kSceneUnit};
        for (PathSegment& seg : sp.segments) {
          seg.control = {seg.control.x * 3 / 2 - 40 * kSceneUnit, seg.control.y * 3 / 2 - 30 * kSceneUnit};
          seg.end = {seg.end.x * 3 / 2 - 40 * kSceneUnit, seg.end.y * 3 / 2 - 30 * kSceneUnit};
        }
      }
      if (int(rng() % 100) >= c.joinedPercent || s.mask || s.blend != kBlendNormal) continue;
      s.sameObject = true;
      ++joined;
      if (c.opaqueGroups) s.argb |= 0xFF000000u;
    }
    SCOPED_TRACE("factor " + std::to_string(c.factor) + " format " + std::to_string(c.format) + " joined " +
                 std::to_string(joined));
    const Frame plain = Draw(shapes, 360, 240, c.factor, c.format, 1, nullptr, true, 0, 0, true);
    const Frame inlined = Draw(shapes, 360, 240, c.factor, c.format, 1, nullptr, true, 0, 0, false);
    const Frame banded = Draw(shapes, 360, 240, c.factor, c.format, 4, nullptr, true, 0, 0, false);
    const int rowBytes = int(plain.pixels.size() / 240);
    EXPECT_EQ(FirstDifference(plain, inlined, rowBytes), "");
    EXPECT_EQ(FirstDifference(plain, banded, rowBytes), "");
  }
}

}  // namespace
}  // namespace vxm
