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
           const SRect* clip, bool overTarget, int minimumPixels = 0, uint32_t bitmapFlags = 0) {
  PixelSurface surface(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < surface.rowBytes; ++x) surface.bits[size_t(y) * surface.rowBytes + x] = uint8_t(x * 7 + y * 13);
  SceneRenderer renderer(factor);
  InstallFillPainters(renderer.context().tables);
  renderer.context().bandThreads = threads;
  renderer.context().bandMinimumPixels = minimumPixels;
  renderer.context().bitmapFlags = bitmapFlags;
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

// Bitmaps the painted scenes sample: 32-bit with alpha, 8-bit through a
// palette, 555; and one whose pixels a source object makes on request.
struct SceneBitmaps {
  BitmapSurface wide, palette, hicolour, sourced;
  BitmapPalette colours;

  struct Checker : BitmapPixelSource {
    void GetPixel32(int32_t x, int32_t y, uint32_t* out) override { *out = ((x ^ y) & 4) ? 0xFF2040C0u : 0xFFE0A020u; }
    void GetRow32(int32_t x, int32_t y, int32_t count, uint32_t* out) override {
      for (int i = 0; i < count; ++i) GetPixel32((x >> 16) + i, y >> 16, out + i);
    }
    void GetPixel16(int32_t x, int32_t y, uint16_t* out, bool) override { *out = uint16_t((x ^ y) & 4 ? 0x7C00 : 0x03E0); }
    void GetRow16(int32_t x, int32_t y, int32_t count, uint16_t* out, bool rgb565) override {
      for (int i = 0; i < count; ++i) GetPixel16((x >> 16) + i, y >> 16, out + i, rgb565);
    }
  };

  SceneBitmaps() {
    colours.count = 256;
    for (int i = 0; i < 256; ++i) colours.entries[i] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i * 7 & 255);
    EXPECT_TRUE(wide.Init(kBitmapDepth32, 37, 29, nullptr, false));
    EXPECT_TRUE(palette.Init(kBitmapDepth8, 23, 41, &colours, false));
    EXPECT_TRUE(hicolour.Init(kBitmapDepth555, 31, 17, nullptr, false));
    for (BitmapSurface* b : {&wide, &palette, &hicolour}) b->Lock();
    wide.hasAlpha = 1;
    for (int y = 0; y < 29; ++y)
      for (int x = 0; x < 37; ++x) {
        // Premultiplied: no channel above the alpha; some pixels clear.
        const uint32_t a = 64 + uint32_t(x * 5 + y * 3) % 192;
        uint32_t word = a << 24 | (uint32_t(x * 7) % (a + 1)) << 16 | (uint32_t(y * 9) % (a + 1)) << 8 | ((x ^ y) & 1 ? a : 0);
        if ((x + y) % 7 == 0) word = 0;  // clear pixels
        std::memcpy(wide.Row(y) + 4 * x, &word, 4);
      }
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 23; ++x) palette.Row(y)[x] = uint8_t(x * 11 + y * 5);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 31; ++x) {
        const uint16_t word = uint16_t((x & 31) << 10 | (y & 31) << 5 | ((x + y) & 31));
        std::memcpy(hicolour.Row(y) + 2 * x, &word, 2);
      }
    sourced.depthCode = kBitmapDepthSource;
    sourced.width = 16;
    sourced.height = 16;
    sourced.source = new Checker;
  }
  ~SceneBitmaps() {
    for (BitmapSurface* b : {&wide, &palette, &hicolour}) {
      b->Unlock();
      b->Free();
    }
    sourced.source->Release();
  }
};

// Turns about two thirds of a scene's shapes into gradients (the three kinds,
// the three spreads, linear-RGB ramps, translucent stops) and bitmaps (three
// depths, repeating and clamped, smoothed or not, magnified and minified,
// some through a colour transform), centred on each shape's first point.
void PaintScene(std::vector<SceneShape>* shapes, const SceneBitmaps& bitmaps, uint32_t seed) {
  std::mt19937 rng(seed);
  for (SceneShape& shape : *shapes) {
    const int paint = int(rng() % 3);
    if (paint == 0) continue;
    const double cx = double(shape.subpaths[0].start.x) / kSceneUnit, cy = double(shape.subpaths[0].start.y) / kSceneUnit;
    const double angle = (rng() % 360) * M_PI / 180, c = std::cos(angle), s = std::sin(angle);
    const double size = 6 + rng() % 60;
    const uint32_t choice = rng();
    if (paint == 1) {
      GradientStops stops;
      stops.count = uint8_t(2 + choice % 4);
      for (int k = 0; k < stops.count; ++k) {
        stops.ratios[k] = uint8_t(k * 255 / (stops.count - 1));
        stops.colors[k] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t((choice >> 4) % 2 ? 255 : 90 + rng() % 166)};
      }
      const uint32_t kinds[3] = {kGradientLinear, kGradientRadial, kGradientFocal};
      const uint8_t spreads[3] = {0, kGradientSpreadReflect, kGradientSpreadRepeat};
      const uint32_t kind = kinds[(choice >> 8) % 3];
      const uint8_t flags = uint8_t(spreads[(choice >> 12) % 3] | ((choice >> 16) % 3 == 0 ? kGradientLinearRgb : 0));
      const int16_t focal = int16_t(int((choice >> 20) % 400) - 200);
      shape.dress = [=](FillRecord* fill) {
        GradientRecord* g = AllocGradientRecord(fill);
        ASSERT_NE(g, nullptr);
        g->kind = kind;
        g->stops = stops;
        g->flags = flags;
        g->focalRatio = focal;
        const double k = 4194304.0 / (size / 2);
        g->matrix.a = int32_t(c * k * 256), g->matrix.c = int32_t(s * k * 256);
        g->matrix.b = int32_t(-s * k * 256), g->matrix.d = int32_t(c * k * 256);
        g->matrix.tx = int32_t(-k * (c * cx + s * cy));
        g->matrix.ty = int32_t(-k * (-s * cx + c * cy));
        fill->transparent = 1;
      };
      continue;
    }
    const BitmapSurface* pictures[3] = {&bitmaps.wide, &bitmaps.palette, &bitmaps.hicolour};
    BitmapSurface* picture = const_cast<BitmapSurface*>(pictures[choice % 3]);
    const double k = (choice >> 4) % 2 ? 0.3 + (rng() % 100) / 60.0 : 1.0;  // bitmap pixels a device pixel
    const uint8_t mode = uint8_t(((choice >> 6) % 2 ? BitmapFillRecord::kClamped : 0) |
                                 ((choice >> 7) % 3 == 0 ? BitmapFillRecord::kNoSmoothing : 0));
    const bool tinted = (choice >> 9) % 4 == 0;
    const bool straight = (choice >> 11) % 3 == 0;  // unrotated, whole-pixel offsets
    shape.dress = [=](FillRecord* fill) {
      BitmapFillRecord* r = AllocBitmapFillRecord(fill);
      ASSERT_NE(r, nullptr);
      r->bitmap = picture;
      r->modeFlags = mode;
      const double cs = straight ? 1 : c, sn = straight ? 0 : s;
      r->matrix.a = int32_t(cs * k * 65536), r->matrix.c = int32_t(sn * k * 65536);
      r->matrix.b = int32_t(-sn * k * 65536), r->matrix.d = int32_t(cs * k * 65536);
      r->matrix.tx = straight ? -int32_t(cx) * 65536 : int32_t(-k * (cs * cx + sn * cy) * 65536);
      r->matrix.ty = straight ? -int32_t(cy) * 65536 : int32_t(-k * (-sn * cx + cs * cy) * 65536);
      if (tinted) {
        r->transform.flags = SColorTransform::kHasMultiply | SColorTransform::kHasAdd;
        r->transform.redMul = 180, r->transform.greenAdd = 40, r->transform.alphaMul = 200;
        r->transform.Classify();
      }
      fill->transparent = picture->hasAlpha || tinted;
    };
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
  } cases[] = {{kFormat32Alpha, 21}, {kFormat32, 22}, {kFormat565, 23}};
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
    const Frame single = Draw(shapes, 520, 360, 4, c.format, 1, nullptr, true, 0, 1);
    EXPECT_NE(single.pixels, Draw(painted, 520, 360, 4, c.format, 1, nullptr, true, 0, 1).pixels);
    const int rowBytes = int(single.pixels.size() / 360);
    for (int threads : {2, 8}) {
      const Frame banded = Draw(shapes, 520, 360, 4, c.format, threads, nullptr, true, 0, 1);
      SCOPED_TRACE("format " + std::to_string(c.format) + " threads " + std::to_string(threads));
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
