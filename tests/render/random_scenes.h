// Random scenes for the raster tests that compare two ways of drawing the
// same frame: polygons and curves, opaque and translucent, winding and
// even-odd, optionally painted with gradients and bitmaps; and the frame
// drawn over a patterned target.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/pixels/bitmap_fill.h"
#include "render/raster/fill_painters.h"
#include "render/raster/gradient_fill.h"
#include "tests/render/shape_scene.h"

namespace vxm::testing {

// count shapes of up to a fifth of the smaller side, about a third of them
// curved and a third translucent; some reach past the surface.
inline std::vector<SceneShape> RandomScene(int width, int height, int count, uint32_t seed) {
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
// plainScan: the reference pass (RasterContext::plainScan); targetHasAlpha:
// the target keeps its alpha, as a transparent bitmap drawn into does.
inline Frame Draw(const std::vector<SceneShape>& shapes, int width, int height, int factor, int format, int threads,
                  const SRect* clip, bool overTarget, int minimumPixels = 0, uint32_t bitmapFlags = 0,
                  bool plainScan = false, bool targetHasAlpha = false) {
  PixelSurface surface(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < surface.rowBytes; ++x) surface.bits[size_t(y) * surface.rowBytes + x] = uint8_t(x * 7 + y * 13);
  SceneRenderer renderer(factor);
  InstallFillPainters(renderer.context().tables);
  renderer.context().bandThreads = threads;
  renderer.context().bandMinimumPixels = minimumPixels;
  renderer.context().bitmapFlags = bitmapFlags;
  renderer.context().plainScan = plainScan;
  renderer.context().targetHasAlpha = targetHasAlpha ? 1 : 0;
  renderer.Render(shapes, &surface, overTarget, clip);
  Frame f;
  f.pixels.assign(surface.bits, surface.bits + size_t(surface.rowBytes) * height);
  f.bands = renderer.context().lastPassBands;
  return f;
}

// The first differing byte as "row r, byte b", or "" when equal.
inline std::string FirstDifference(const Frame& a, const Frame& b, int rowBytes) {
  if (a.pixels.size() != b.pixels.size()) return "sizes differ";
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i])
      return "row " + std::to_string(i / size_t(rowBytes)) + ", byte " + std::to_string(i % size_t(rowBytes));
  return "";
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
// some through a colour transform), centred on each shape's first point;
// with sourced, also bitmaps whose pixels a source object makes.
inline void PaintScene(std::vector<SceneShape>* shapes, const SceneBitmaps& bitmaps, uint32_t seed,
                       bool sourced = false) {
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
    const BitmapSurface* pictures[4] = {&bitmaps.wide, &bitmaps.palette, &bitmaps.hicolour, &bitmaps.sourced};
    BitmapSurface* picture = const_cast<BitmapSurface*>(pictures[choice % (sourced ? 4 : 3)]);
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

}  // namespace vxm::testing
