/*
 * Checks the bitmap samplers and row painters against expected values written by hand, slower
 * references worked out in this code, or one another. Single-position tests sample a locked
 * surface directly, while row tests build a sampler over it, hand a painter a 16.16 start position
 * and a buffer, and then check both the pixels and the position left behind. Random trials use
 * fixed seeds, so a failing run can be repeated. The general area average serves as the reference
 * for the faster ones, which must match it bit for bit.
 */
#include "render/pixels/bitmap_sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/pixels/area_average.h"
#include "render/pixels/bitmap_fill.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

// Takes blue first, matching a 32-bit word read from its low byte up, so lane n of the reference
// sums below is argument n here.
LaneColor Lanes(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return LaneColor::Make(b, g, r, a); }

std::string Show(LaneColor c) {
  return "(" + std::to_string(c.Blue()) + "," + std::to_string(c.Green()) + "," +
         std::to_string(c.Red()) + "," + std::to_string(c.Alpha()) + ")";
}

// A 32-bit bitmap of premultiplied random pixels, freed with the fixture.
struct Bitmap32 {
  BitmapSurface surface;
  // The lock taken here is held until the destructor, because Set and Get go through Row at any
  // time in between.
  Bitmap32(int w, int h, uint32_t seed) {
    surface.Init(kBitmapDepth32, w, h, nullptr, false);
    surface.Lock();
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Alpha is drawn first and bounds the other three: with a = 100 each colour is at most
        // 100, which keeps the pixel premultiplied.
        uint32_t a = rng() % 256, r = rng() % (a + 1), g = rng() % (a + 1), b = rng() % (a + 1);
        Set(x, y, a << 24 | r << 16 | g << 8 | b);
      }
    }
  }
  ~Bitmap32() {
    surface.Unlock();
    surface.Free();
  }
  void Set(int x, int y, uint32_t word) { reinterpret_cast<uint32_t*>(surface.Row(y))[x] = word; }
  uint32_t Get(int x, int y) const { return reinterpret_cast<const uint32_t*>(surface.Row(y))[x]; }
};

const RasterTables& Tables() { return *SharedRasterTables(); }

TEST(BitmapSampling, WeightRecordsByPositionFraction) {
  struct Case {
    int32_t x, y;
    // Weights are in eighths, in the order left top, right top, left bottom, right bottom.
    uint32_t w[4];
  } cases[] = {
      {0, 0, {8, 0, 0, 0}},
      {0x8000, 0x8000, {2, 2, 2, 2}},
      {0x2000, 0, {7, 1, 0, 0}},
      {0x31FFF, 0x1FFF, {8, 0, 0, 0}},   // only the top three bits count
      {0x2000, 0x8000, {2, 1, 4, 1}},
      {-0x6000, 0, {3, 5, 0, 0}},        // a negative position has fraction 0xA000
  };
  for (const Case& c : cases) {
    const uint32_t* w = BilinearWeights(Tables(), c.x, c.y);
    EXPECT_EQ(std::vector<uint32_t>(w, w + 4), std::vector<uint32_t>(c.w, c.w + 4)) << c.x << "," << c.y;
  }
  // The 64 records cover three fraction bits of x times three of y. Each must sum to 8, since the
  // samplers divide by shifting right by 3 and a flat area would otherwise change colour.
  for (int i = 0; i < 64; ++i) {
    const uint32_t* w = Tables().bilinear[i];
    EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 8u) << i;
  }
}

TEST(BitmapSampling, ReadPixelAtEveryDepthClampsIntoTheBitmap) {
  BitmapPalette pal = {};
  pal.count = 256;
  // Entry i is the grey i at alpha 128, so the colour read back tells which index was unpacked.
  // Most entries have colour above alpha, so the test also shows that palette words pass through
  // unaltered.
  for (uint32_t i = 0; i < 256; ++i) pal.entries[i] = 0x80000000u | i * 0x010101u;
  // Row 0 holds indices 1, 0, 2, 3, ... in the packing of each depth.
  struct Case {
    uint32_t depth;
    // The leftmost pixel sits in the highest bits: 0x6C is 01 10 11 00, giving indices 1, 2, 3, 0
    // at two bits a pixel.
    uint8_t row0[4];
    uint32_t index[4];  // of pixels 0..3
  } cases[] = {
      {kBitmapDepth1, {0xA0, 0, 0, 0}, {1, 0, 1, 0}},
      {kBitmapDepth2, {0x6C, 0, 0, 0}, {1, 2, 3, 0}},
      {kBitmapDepth4, {0x1F, 0x2E, 0, 0}, {1, 15, 2, 14}},
      {kBitmapDepth8, {7, 200, 0, 255}, {7, 200, 0, 255}},
  };
  for (const Case& c : cases) {
    BitmapSurface s;
    ASSERT_TRUE(s.Init(c.depth, 4, 2, &pal, false));
    s.Lock();
    // Row 1 stays at index 0, so a clamped read that lands in the wrong row shows up wherever the
    // expected index is not 0.
    std::memset(s.bits, 0, size_t(s.rowBytes) * 2);
    std::memcpy(s.bits, c.row0, 4);
    for (int x = 0; x < 4; ++x) {
      LaneColor got;
      s.ReadPixel(x, 0, &got);
      uint32_t i = c.index[x];
      EXPECT_EQ(got, Lanes(i, i, i, 128)) << "depth " << c.depth << " x " << x;
    }
    LaneColor clamped;
    // Each coordinate clamps on its own: (-5, -9) reads pixel (0, 0), and (99, -1) below reads
    // pixel (3, 0).
    s.ReadPixel(-5, -9, &clamped);
    EXPECT_EQ(clamped, Lanes(c.index[0], c.index[0], c.index[0], 128));
    s.ReadPixel(99, -1, &clamped);
    EXPECT_EQ(clamped, Lanes(c.index[3], c.index[3], c.index[3], 128));
    s.Unlock();
    s.Free();
  }
  BitmapSurface w555;
  ASSERT_TRUE(w555.Init(kBitmapDepth555, 2, 1, nullptr, false));
  w555.Lock();
  // Both words have the top bit clear and still must read as alpha 255. Red field 12 pins the
  // widening from five bits: 95 is expected, not the 96 of a shift by three or the 99 of copying
  // the high bits down.
  uint16_t words[2] = {0x7FFF, 12 << 10};
  std::memcpy(w555.bits, words, 4);
  LaneColor got;
  w555.ReadPixel(0, 0, &got);
  EXPECT_EQ(got, Lanes(255, 255, 255, 255));
  w555.ReadPixel(5, 3, &got);
  EXPECT_EQ(got, Lanes(0, 0, 95, 255)) << "red field 12 reads as 95";
  w555.Unlock();
  w555.Free();
}

// The four-pixel bilinear sample written out from the weight formula.
LaneColor ReferenceBilinear(const Bitmap32& bm, int32_t x, int32_t y) {
  const int w = bm.surface.width, h = bm.surface.height;
  // Keeps the top three fraction bits, so xa and yb run from 0 to 7. The unsigned cast makes a
  // negative position count its fraction up from the pixel on its left, in step with the
  // arithmetic shift that finds the pixel.
  int xa = (uint32_t(x) & 0xFFFF) >> 13, yb = (uint32_t(y) & 0xFFFF) >> 13;
  int raw[4] = {(8 - xa) * (8 - yb), xa * (8 - yb), yb * (8 - xa), xa * yb};
  int wt[4], sum = 0, big = 0;
  for (int k = 0; k < 4; ++k) {
    // Rounds a product in 64ths to eighths. Rounding four values separately can miss a total of 8,
    // which is mended after the loop.
    wt[k] = (raw[k] + 4) / 8;
    sum += wt[k];
    // The strict comparison keeps the first of equal weights, and that decides which corner takes
    // the correction.
    if (wt[k] > wt[big]) big = k;
  }
  // With xa = 1 and yb = 4 the products 28, 4, 28, 4 round to 4, 1, 4, 1, which is 10; the first 4
  // takes the -2, leaving 2, 1, 4, 1 as in the weight test.
  wt[big] += 8 - sum;
  // Each corner is read at its own clamped position.
  const int px[4] = {x >> 16, (x >> 16) + 1, x >> 16, (x >> 16) + 1};
  const int py[4] = {y >> 16, y >> 16, (y >> 16) + 1, (y >> 16) + 1};
  uint32_t lane[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    // Past an edge two corners clamp to the same pixel and their weights add up there, so at
    // column 4.5 of a bitmap five wide the result is exactly column 4.
    int cx = std::clamp(px[k], 0, w - 1), cy = std::clamp(py[k], 0, h - 1);
    uint32_t word = bm.Get(cx, cy);
    for (int n = 0; n < 4; ++n) lane[n] += wt[k] * ((word >> (8 * n)) & 255);
  }
  return Lanes(lane[0] >> 3, lane[1] >> 3, lane[2] >> 3, lane[3] >> 3);
}

TEST(BitmapSampling, BilinearSampleClampsAtTheEdges) {
  Bitmap32 bm(5, 4, 3);
  LaneColor got;
  // Half a pixel past the last column: exactly the last column.
  bm.surface.SampleBilinear((4 << 16) + 0x8000, 1 << 16, &got, Tables());
  EXPECT_EQ(got, LaneFromArgb(bm.Get(4, 1)));
  bm.surface.SampleBilinear(-3 << 16, 2 << 16, &got, Tables());
  EXPECT_EQ(got, LaneFromArgb(bm.Get(0, 2)));
  std::mt19937 rng(4);
  for (int i = 0; i < 2000; ++i) {
    // Covers x from -2 up to 7 and y from -2 up to 6 on a 5 by 4 bitmap, so corners clamp on all
    // four sides as well as landing inside.
    int32_t x = int32_t(rng() % (9 << 16)) - (2 << 16), y = int32_t(rng() % (8 << 16)) - (2 << 16);
    bm.surface.SampleBilinear(x, y, &got, Tables());
    ASSERT_EQ(got, ReferenceBilinear(bm, x, y)) << x << "," << y;
  }
  Bitmap32 one(1, 1, 5);
  // With one pixel all four corners clamp to it, so its colour must come back whole whatever the
  // weights are.
  for (int32_t x : {-100000, 0, 0x7000, 0x50000}) {
    one.surface.SampleBilinear(x, x / 2, &got, Tables());
    EXPECT_EQ(got, LaneFromArgb(one.Get(0, 0)));
  }
}

// a and b are the 16.16 steps in x and y from one device pixel to the next along a row; c and d
// are the x and y steps to the next row. The sampler holds the fill by pointer, so the fill must
// outlive it.
BitmapSampler SamplerOver(const BitmapSurface& s, FillRecord* fill, int32_t a, int32_t b, int32_t c, int32_t d) {
  BitmapSampler sampler;
  sampler.SetBitmap(s);
  sampler.fill = fill;
  sampler.a = a, sampler.b = b, sampler.c = c, sampler.d = d;
  return sampler;
}

TEST(BitmapSampling, AreaAverageExamples) {
  FillRecord opaqueFill(nullptr), transparentFill(nullptr);
  transparentFill.transparent = 1;
  {
    Bitmap32 row(4, 1, 1);
    for (int x = 0; x < 4; ++x) row.Set(x, 0, 0xFFFF0000u);
    // A step of 2.0 covers two columns. Their colour is the same, so an exact mean would be 255;
    // the expected 254 holds this path to its truncated reciprocal, in alpha as well as in red.
    BitmapSampler s = SamplerOver(row.surface, &opaqueFill, 0x20000, 0, 0, 0);
    LaneColor got;
    BitmapSampler::SampleArea(0, 0, &got, &s);
    EXPECT_EQ(got, Lanes(0, 0, 254, 254)) << Show(got);  // weights 254, 255, 0; reciprocal truncates
  }
  {
    Bitmap32 square(2, 2, 1);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) square.Set(x, y, 0);
    square.Set(1, 1, 0xFFFF0000u);
    LaneColor got;
    // The window is 1.5 by 1.5 pixels. With clear pixels skipped, only the red corner's weight
    // stays in the total, so it averages to its own full value.
    BitmapSampler s = SamplerOver(square.surface, &opaqueFill, 0x18000, 0, 0, 0x18000);
    BitmapSampler::SampleArea(0, 0, &got, &s);
    EXPECT_EQ(got, Lanes(0, 0, 255, 255)) << "clear pixels are skipped for an opaque fill";
    // A transparent fill leaves clear pixels in the total: 255 * 64 / (254 + 127 + 127 + 64) is
    // 16320 / 572, which truncates to 28.
    s.fill = &transparentFill;
    BitmapSampler::SampleArea(0, 0, &got, &s);
    EXPECT_EQ(got, Lanes(0, 0, 28, 28)) << Show(got);  // weights 254, 127, 127, 64
    // Only clear pixels under an opaque fill: the single pixel at the position.
    square.Set(1, 1, 0);
    // This pixel has colour under alpha 0. With nothing left to average, the opaque fill returns
    // the word as it stands. The transparent fill must drop that colour: were it summed, blue 0x56
    // would give 86 * 254 / 572 = 38 and not 0.
    square.Set(0, 0, 0x00123456);
    s.fill = &opaqueFill;
    BitmapSampler::SampleArea(0, 0, &got, &s);
    EXPECT_EQ(got, LaneFromArgb(0x00123456));
    s.fill = &transparentFill;
    BitmapSampler::SampleArea(0, 0, &got, &s);
    EXPECT_EQ(got, Lanes(0, 0, 0, 0));
  }
}

TEST(BitmapSampling, AreaSampleMagnifiesBilinearlyWithEightBitWeights) {
  Bitmap32 bm(3, 3, 8);
  FillRecord fill(nullptr);
  // Half-pixel steps magnify, where the area sample blends four neighbours instead of averaging a
  // window.
  BitmapSampler s = SamplerOver(bm.surface, &fill, 0x8000, 0, 0, 0x8000);
  std::mt19937 rng(9);
  for (int i = 0; i < 500; ++i) {
    int32_t x = int32_t(rng() % (4 << 16)) - 0x8000, y = int32_t(rng() % (4 << 16)) - 0x8000;
    // sx and sy are the steps to the right and lower neighbour. Outside the bitmap, or on its last
    // column or row, the step becomes 0, so both reads hit the same pixel and the fraction in that
    // direction has no effect.
    int ix = x >> 16, iy = y >> 16, sx = 1, sy = 1;
    if (ix < 0) ix = 0, sx = 0;
    if (ix >= 2) ix = 2, sx = 0;
    if (iy < 0) iy = 0, sy = 0;
    if (iy >= 2) iy = 2, sy = 0;
    uint32_t fx = (uint32_t(x) >> 8) & 255, fy = (uint32_t(y) >> 8) & 255;
    uint32_t w[4] = {((256 - fx) * (256 - fy)) >> 8, ((256 - fy) * fx) >> 8, ((256 - fx) * fy) >> 8, 0};
    // The last weight takes what truncation lost, so the four make 256 and a flat colour survives
    // the shift by 8. With fx = fy = 1 the first three are 254, 0, 0 and this one is 2.
    w[3] = 256 - w[0] - w[1] - w[2];
    uint32_t px[4] = {bm.Get(ix, iy), bm.Get(ix + sx, iy), bm.Get(ix, iy + sy), bm.Get(ix + sx, iy + sy)};
    uint32_t lane[4] = {};
    for (int k = 0; k < 4; ++k)
      for (int n = 0; n < 4; ++n) lane[n] += w[k] * ((px[k] >> (8 * n)) & 255);
    LaneColor got;
    BitmapSampler::SampleArea(x, y, &got, &s);
    ASSERT_EQ(got, Lanes(lane[0] >> 8, lane[1] >> 8, lane[2] >> 8, lane[3] >> 8)) << x << "," << y;
  }
}

// Smoothed row reference: neighbours wrap to column 0 and row 0.
LaneColor ReferenceSmooth(const Bitmap32& bm, int32_t x, int32_t y) {
  const int w = bm.surface.width, h = bm.surface.height;
  const uint32_t* wt = BilinearWeights(Tables(), x, y);
  int ix = x >> 16, iy = y >> 16, rx = (ix + 1) % w, by = (iy + 1) % h;
  uint32_t px[4] = {bm.Get(ix, iy), bm.Get(rx, iy), bm.Get(ix, by), bm.Get(rx, by)};
  uint32_t lane[4] = {};
  for (int k = 0; k < 4; ++k)
    for (int n = 0; n < 4; ++n) lane[n] += wt[k] * ((px[k] >> (8 * n)) & 255);
  return Lanes(lane[0] >> 3, lane[1] >> 3, lane[2] >> 3, lane[3] >> 3);
}

TEST(BitmapSampling, SmoothedRowsWrapTheirNeighboursAndAdvance) {
  Bitmap32 bm(6, 5, 10);
  FillRecord fill(nullptr);
  // After 59 steps x is about 5.03 and y about 4.26, still inside the 6 by 5 bitmap, as the
  // reference requires.
  BitmapSampler s = SamplerOver(bm.surface, &fill, 0x1500, 0x1234, 0, 0);  // reaches the last column and row
  SPoint start{0x3000, 0x1000};
  SPoint pos = start;
  std::vector<LaneColor> got(60);
  SmoothRow32(&s, &pos, 60, got.data());
  for (int i = 0; i < 60; ++i) {
    int32_t x = start.x + i * s.a, y = start.y + i * s.b;
    ASSERT_EQ(got[i], ReferenceSmooth(bm, x, y)) << i;
  }
  // The position is left one step past the last pixel painted, not on it.
  EXPECT_EQ(pos.x, start.x + 60 * s.a);
  EXPECT_EQ(pos.y, start.y + 60 * s.b);
}

TEST(BitmapSampling, PackedPaintersAgreeWithThePlainOnes) {
  Bitmap32 bm(7, 6, 11);
  BitmapPalette pal = {};
  pal.count = 256;
  std::mt19937 rng(12);
  for (auto& e : pal.entries) e = rng();
  BitmapSurface eight;
  ASSERT_TRUE(eight.Init(kBitmapDepth8, 7, 6, &pal, false));
  eight.Lock();
  for (int i = 0; i < eight.rowBytes * 6; ++i) eight.bits[i] = uint8_t(rng());
  FillRecord fill(nullptr);
  struct Pair {
    const BitmapSurface* bitmap;
    BitmapRowPainter plain, packed;
  } pairs[] = {{&bm.surface, SmoothRow32, SmoothRow32Mmx}, {&eight, SmoothRow8, SmoothRow8Mmx}};
  for (const Pair& p : pairs) {
    for (int trial = 0; trial < 20; ++trial) {
      // Forty pixels at nearly three columns a step run across up to 117 columns of a bitmap seven
      // wide, so both painters also have to agree on wrapping.
      BitmapSampler s = SamplerOver(*p.bitmap, &fill, int32_t(rng() % 0x30000), int32_t(rng() % 0x20000), 0, 0);
      SPoint a{int32_t(rng() % 0x10000), int32_t(rng() % 0x10000)}, b = a;
      LaneColor x[40], y[40];
      p.plain(&s, &a, 40, x);
      p.packed(&s, &b, 40, y);
      for (int i = 0; i < 40; ++i) ASSERT_EQ(x[i], y[i]) << i;
      EXPECT_EQ(a.x, b.x);
    }
  }
  eight.Unlock();
  eight.Free();
}

// One reciprocal gives the exact quotients of the four divisions: on small
// totals, totals at the threshold, sums that are exact multiples and one short of
// them, and random large windows.
TEST(BitmapSampling, ReciprocalAverageEqualsTheDivisions) {
  std::mt19937_64 rng(77);
  std::vector<AreaSum> cases;
  for (uint64_t total : {uint64_t{1}, uint64_t{255}, uint64_t{0xFFFF}, uint64_t{0x10000}, uint64_t{0x10001},
                         uint64_t{3} << 16, uint64_t{0xFFFFFFFF}, uint64_t{1} << 40}) {
    for (uint64_t q : {uint64_t{0}, uint64_t{1}, uint64_t{254}, uint64_t{255}}) {
      // Every lane of this case divides to a known whole number. A reciprocal slightly too small
      // would turn q into q - 1 here.
      AreaSum exact;
      exact.total = total;
      for (auto& v : exact.sum) v = q * total;
      exact.sum[3] = 255 * total;
      cases.push_back(exact);
      // One less than an exact multiple must give q - 1, which catches a reciprocal slightly too
      // large. A sum of 0 stays 0, because the values are unsigned.
      AreaSum below = exact;
      for (auto& v : below.sum) v = v > 0 ? v - 1 : 0;
      cases.push_back(below);
    }
  }
  for (int k = 0; k < 2000; ++k) {
    AreaSum a;
    // Drawing the number of bits first, from 8 to 39, spreads the totals over all magnitudes; one
    // flat range would hardly ever give a small total.
    a.total = 1 + rng() % (uint64_t{1} << (8 + rng() % 32));
    // A sum is at most 255 times the total, so the quotient fits a byte as it does for real
    // pixels.
    for (auto& v : a.sum) v = rng() % (255 * a.total + 1);
    cases.push_back(a);
  }
  for (const AreaSum& a : cases) {
    LaneColor divided, reciprocal;
    const bool any = a.Average(&divided);
    ASSERT_EQ(a.AverageByReciprocal(&reciprocal), any);
    if (any) {
      ASSERT_EQ(divided, reciprocal) << a.total << " " << a.sum[0] << " " << a.sum[3];
    }
  }
}

// The area averages of 32-bit bitmaps that the raster tables may choose.
struct AreaPainter {
  const char* name;
  BitmapRowPainter paint;
};
const AreaPainter kAreaPainters32[] = {
    {"stepped", AverageAreaRow32},
#if defined(__SSE2__)
    {"sse2", AverageAreaRow32Sse2},
#endif
};

TEST(BitmapSampling, RasterTablesChooseTheAreaAverageOfTheKernelSet) {
  const BitmapRowPainter chosen = Tables().areaAverageRow32;  // builds the tables and the flags
#if defined(__SSE2__)
  // Being compiled in is not enough for the SSE2 painter: the kernel set found at run time must
  // reach it too.
  EXPECT_EQ(chosen, gRasterKernelSet >= kKernelsSse2 ? AverageAreaRow32Sse2 : AverageAreaRow32);
#else
  EXPECT_EQ(chosen, AverageAreaRow32);
#endif
}

// Random bitmaps of up to maxWidth x maxHeight pixels with clear pixels (some
// with colour under alpha 0), scales up to maxColumns and maxRows bitmap
// pixels (16.16) a device pixel, positions on both sides of the origin, opaque and
// transparent fills, wrapping and clamped: every painter of the tables
// gives the general form's pixels and leaves the same position.
struct AreaTrials {
  int maxWidth, maxHeight;
  int32_t maxColumns, maxRows;
  int trials;
};

// The generator is shared, so later calls in a test depend on the draws of earlier ones, and
// changing a trial count alters what follows. A failed ASSERT leaves only this function; the
// calling test goes on to its next call.
void ExpectAreaPaintersAgree(std::mt19937& rng, const AreaTrials& t) {
  const int32_t maxColumns = t.maxColumns, maxRows = t.maxRows;
  for (int trial = 0; trial < t.trials; ++trial) {
    const int w = 1 + int(rng() % uint32_t(t.maxWidth)), h = 1 + int(rng() % uint32_t(t.maxHeight));
    Bitmap32 bm(w, h, rng());
    // White under alpha 0 exposes a painter that lets the colour of clear pixels into its sums,
    // which pixels of plain 0 would hide. Positions may repeat, so up to a third of the bitmap is
    // cleared.
    for (int k = 0; k < w * h / 3; ++k) bm.Set(int(rng() % w), int(rng() % h), rng() % 2 ? 0 : 0x00FFFFFFu);
    FillRecord fill(nullptr);
    BitmapFillRecord* record = AllocBitmapFillRecord(&fill);
    ASSERT_NE(record, nullptr);
    record->modeFlags = rng() % 2 ? BitmapFillRecord::kClamped : 0;
    fill.transparent = uint8_t(rng() % 2);
    // Gives values from -most to most - 1, so the trials include mirrored and rotated mappings as
    // well as upright ones.
    auto scale = [&](int32_t most) { return int32_t(rng() % uint32_t(2 * most)) - most; };
    const int32_t a = scale(maxColumns), b = scale(maxRows), c = scale(maxColumns), d = scale(maxRows);
    BitmapSampler s = SamplerOver(bm.surface, &fill, a, b, c, d);
    // Starts lie within 16 pixels of the origin or within four of the largest steps, whichever is
    // more, so wide windows also begin far outside the bitmap.
    const int32_t reach = std::max(0x100000, 4 * std::max(maxColumns, maxRows));
    const SPoint start{int32_t(rng() % uint32_t(2 * reach)) - reach, int32_t(rng() % uint32_t(2 * reach)) - reach};
    SPoint generalEnd = start;
    LaneColor general[24];
    // The general form runs first from its own copy of the start; each painter then gets a fresh
    // copy, because painting moves the position.
    AverageAreaRow(&s, &generalEnd, 24, general);
    for (const AreaPainter& painter : kAreaPainters32) {
      SPoint end = start;
      LaneColor fast[24];
      std::fill(std::begin(fast), std::end(fast), LaneColor{0xDEADBEEF, 0xDEADBEEF});  // every pixel written
      painter.paint(&s, &end, 24, fast);
      for (int i = 0; i < 24; ++i)
        ASSERT_EQ(general[i], fast[i]) << painter.name << " trial " << trial << " pixel " << i << " "
                                       << Show(general[i]) << " " << Show(fast[i]);
      EXPECT_EQ(generalEnd.x, end.x) << painter.name;
      EXPECT_EQ(generalEnd.y, end.y) << painter.name;
    }
  }
}

TEST(BitmapSampling, FastAreaAveragesAgreeWithTheGeneralForm) {
  std::mt19937 rng(2027);
  ExpectAreaPaintersAgree(rng, {9, 9, 0x30000, 0x30000, 400});
  // Narrow windows of up to nine rows: even and odd counts of rows.
  ExpectAreaPaintersAgree(rng, {9, 12, 0x30000, 0x80000, 300});
}

// Bitmaps wide and tall enough that most windows of up to four columns lie
// inside them and the others wrap or clamp at one edge: the short road of
// small windows, with its limits of four columns and 32 rows crossed on
// both sides.
TEST(BitmapSampling, FastAreaAveragesAgreeOnSmallWindows) {
  std::mt19937 rng(5150);
  ExpectAreaPaintersAgree(rng, {64, 64, 0x40000, 0x40000, 300});
  // Steps reach 3.5 columns but 36 rows, which takes the row count over its limit of 32 while the
  // windows can stay narrow.
  ExpectAreaPaintersAgree(rng, {40, 80, 0x38000, 0x240000, 200});
}

// Windows of hundreds of columns: inner runs longer than the 16-bit sums
// hold, wrapping more than once around narrow bitmaps and clamped far
// outside wide ones.
TEST(BitmapSampling, FastAreaAveragesAgreeOnWideWindows) {
  std::mt19937 rng(4711);
  // 0x6000000 is 1536 columns a pixel, on bitmaps of up to 1600 columns.
  ExpectAreaPaintersAgree(rng, {1600, 6, 0x6000000, 0x30000, 40});
  ExpectAreaPaintersAgree(rng, {300, 300, 0x1000000, 0x20000, 20});
  // Up to 128 columns a pixel over at most five columns makes the widest windows wrap 25 times or
  // more.
  ExpectAreaPaintersAgree(rng, {5, 5, 0x800000, 0x20000, 60});
}

TEST(BitmapSampling, OpaqueAndShiftedPainterDifferences) {
  // A flat bitmap makes the weights irrelevant, so any change in colour comes from the painter's
  // arithmetic. Red 10 and green 20 are even, so only the odd blue can show a dropped low bit.
  Bitmap32 flat(3, 3, 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) flat.Set(x, y, 0xFF0A141Fu);  // red 10, green 20, blue 31
  FillRecord fill(nullptr);
  BitmapSampler s = SamplerOver(flat.surface, &fill, 0x7000, 0x3000, 0, 0);
  LaneColor got[4];
  SPoint pos{0x4000, 0x2000};
  SmoothRow32Opaque(&s, &pos, 4, got);
  for (LaneColor c : got) EXPECT_EQ(c, Lanes(30, 20, 10, 255)) << "blue loses its lowest bit";
  // Set again because the previous painter advanced it.
  pos = {0x4000, 0x2000};
  SmoothRow32(&s, &pos, 4, got);
  for (LaneColor c : got) EXPECT_EQ(c, Lanes(31, 20, 10, 255));

  BitmapSurface black;
  ASSERT_TRUE(black.Init(kBitmapDepth555, 4, 4, nullptr, false));
  black.Lock();
  std::memset(black.bits, 0, size_t(black.rowBytes) * 4);
  s = SamplerOver(black, &fill, 0x9000, 0, 0, 0);
  pos = {0x1234, 0x5678};
  // The packed 555 painter turns black into 7, 7, 7 while the other two keep 0. It therefore
  // cannot stand in for the plain one, and it is not among the pairs compared for equality above.
  SmoothRow555Mmx(&s, &pos, 4, got);
  for (LaneColor c : got) EXPECT_EQ(c, Lanes(7, 7, 7, 255));
  pos = {0x1234, 0x5678};
  SmoothRow555(&s, &pos, 4, got);
  for (LaneColor c : got) EXPECT_EQ(c, Lanes(0, 0, 0, 255));
  pos = {0x1234, 0x5678};
  SmoothRow555Opaque(&s, &pos, 4, got);
  for (LaneColor c : got) EXPECT_EQ(c, Lanes(0, 0, 0, 255));
  black.Unlock();
  black.Free();
}

TEST(BitmapSampling, NearestRowsCopyOneToOneOrStep) {
  Bitmap32 bm(16, 4, 13);
  FillRecord fill(nullptr);
  struct Case {
    int32_t a, b, x, y;
  } cases[] = {
      {0x10000, 0, 0x30000, 0x20000},   // ten consecutive pixels
      {0x10000, 0, 0x3C000, 0x1FFFF},   // one to one from a fractional start
      {0x8000, 0, 0x10000, 0x30000},    // every pixel twice
      {0x18000, 0, 0, 0},               // skipping
      {-0x10000, 0, 0xF0000, 0x10000},  // backwards
      {0x9000, 0x3000, 0x8000, 0},      // rotated
  };
  for (const Case& c : cases) {
    BitmapSampler s = SamplerOver(bm.surface, &fill, c.a, c.b, 0, 0);
    SPoint pos{c.x, c.y};
    LaneColor got[10];
    NearestRow32(&s, &pos, 10, got);
    for (int i = 0; i < 10; ++i) {
      // The pixel is found by dropping the fraction, not by rounding: a start at 0x3C000, which is
      // 3.75, reads column 3, and 0x1FFFF reads row 1.
      int32_t x = c.x + i * c.a, y = c.y + i * c.b;
      ASSERT_EQ(got[i], LaneFromArgb(bm.Get(x >> 16, y >> 16))) << c.a << " " << i;
    }
    EXPECT_EQ(pos.x, c.x + 10 * c.a);
    EXPECT_EQ(pos.y, c.y + 10 * c.b);
  }
}

TEST(BitmapSampling, NearestPaletteAnd555Rows) {
  BitmapPalette pal = {};
  pal.count = 4;
  pal.entries[0] = 0xFF000000u, pal.entries[1] = 0xFFFF0000u, pal.entries[2] = 0x80008000u;
  BitmapSurface eight;
  ASSERT_TRUE(eight.Init(kBitmapDepth8, 4, 1, &pal, false));
  eight.Lock();
  const uint8_t idx[4] = {2, 0, 1, 2};
  std::memcpy(eight.bits, idx, 4);
  FillRecord fill(nullptr);
  BitmapSampler s = SamplerOver(eight, &fill, 0x10000, 0, 0, 0);
  SPoint pos{0, 0};
  LaneColor got[4];
  NearestRow8(&s, &pos, 4, got);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], LaneFromArgb(pal.entries[idx[i]]));
  eight.Unlock();
  eight.Free();

  BitmapSurface w;
  ASSERT_TRUE(w.Init(kBitmapDepth555, 2, 1, nullptr, false));
  w.Lock();
  // Blue is the lowest five bits and red the highest five of the fifteen; a full field must widen
  // to 255.
  const uint16_t words[2] = {0x001F, 0x7C00};
  std::memcpy(w.bits, words, 4);
  s = SamplerOver(w, &fill, 0x10000, 0, 0, 0);
  pos = {0, 0};
  NearestRow555(&s, &pos, 2, got);
  EXPECT_EQ(got[0], Lanes(255, 0, 0, 255));
  EXPECT_EQ(got[1], Lanes(0, 0, 255, 255));
  w.Unlock();
  w.Free();
}

// A source whose pixel (x, y) is 0xFF00XXYY; counts the calls.
class GridSource : public BitmapPixelSource {
 public:
  // Takes whole pixel coordinates. The colour encodes the position, so a wrong read can be told
  // from its value, as long as coordinates stay below 256.
  void GetPixel32(int32_t x, int32_t y, uint32_t* out) override {
    ++pixelCalls;
    *out = 0xFF000000u | uint32_t(x & 0xFF) << 8 | uint32_t(y & 0xFF);
  }
  // Takes a 16.16 position, unlike GetPixel32: (0x28000, 0x50000) starts at pixel (2, 5). It fills
  // the row through GetPixel32, so pixelCalls rises here as well and only rowCalls tells the two
  // kinds of read apart.
  void GetRow32(int32_t x, int32_t y, int32_t count, uint32_t* out) override {
    ++rowCalls;
    for (int32_t i = 0; i < count; ++i) GetPixel32((x >> 16) + i, y >> 16, out + i);
  }
  void GetPixel16(int32_t, int32_t, uint16_t* out, bool) override { *out = 0; }
  void GetRow16(int32_t, int32_t, int32_t, uint16_t*, bool) override {}
  int pixelCalls = 0, rowCalls = 0;
};

TEST(BitmapSampling, SourceRowsReadOneRunOrSinglePixels) {
  GridSource source;
  BitmapSurface video;
  ASSERT_TRUE(video.Init(kBitmapDepthSource, 64, 32, nullptr, false));
  video.source = &source;
  FillRecord fill(nullptr);
  // With no y step the row must come from one source read, whatever the x step. Twelve pixels from
  // 2.5 fall in columns 2 to 19 at a step of 1.5, and in columns 2 to 5 at 0.25, where pixels
  // repeat.
  for (int32_t a : {0x10000, 0x18000, 0x4000}) {
    BitmapSampler s = SamplerOver(video, &fill, a, 0, 0, 0);
    SPoint pos{0x28000, 0x50000};
    LaneColor got[12];
    source.rowCalls = 0;
    NearestRowSource(&s, &pos, 12, got);
    EXPECT_EQ(source.rowCalls, 1);
    for (int i = 0; i < 12; ++i) {
      int32_t x = 0x28000 + i * a;
      EXPECT_EQ(got[i], LaneFromArgb(0xFF000000u | uint32_t(x >> 16) << 8 | 5u)) << i;
    }
  }
  // A y step puts each pixel on a different row, so no single run can serve and the painter must
  // read pixel by pixel.
  BitmapSampler s = SamplerOver(video, &fill, 0x10000, 0x10000, 0, 0);
  SPoint pos{0, 0};
  LaneColor got[5];
  source.rowCalls = 0;
  NearestRowSource(&s, &pos, 5, got);
  EXPECT_EQ(source.rowCalls, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], LaneFromArgb(0xFF000000u | uint32_t(i) << 8 | uint32_t(i)));
  EXPECT_EQ(pos.x, 5 << 16);
  video.source = nullptr;  // owned by the test
  video.Free();
}

// The first index picks the kind of painter, with 0 for nearest and 1 to 3 for the smoothing ones;
// the second is the surface's depth constant.
TEST(BitmapSampling, PainterTableByDepth) {
  EXPECT_EQ(kBitmapRowPainters[0][kBitmapDepth8], &NearestRow8);
  EXPECT_EQ(kBitmapRowPainters[0][kBitmapDepthSource], &NearestRowSource);
  EXPECT_EQ(kBitmapRowPainters[1][kBitmapDepth555], &SmoothRow555Mmx);
  EXPECT_EQ(kBitmapRowPainters[2][kBitmapDepth32], &SmoothRow32Opaque);
  EXPECT_EQ(kBitmapRowPainters[3][kBitmapDepth32], &SmoothRow32);
  // Null marks a pairing without a painter, here the three lowest depth indices and, below,
  // smoothing from a source, so an entry must be checked before it is called.
  for (int t = 0; t < 4; ++t)
    for (uint32_t d = 0; d < 3; ++d) EXPECT_EQ(kBitmapRowPainters[t][d], nullptr);
  for (int t = 1; t < 4; ++t) EXPECT_EQ(kBitmapRowPainters[t][kBitmapDepthSource], nullptr);
}

}  // namespace
}  // namespace vxm
