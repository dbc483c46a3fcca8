/*
 * Runs bitmap fills and row blitters over small patterned bitmaps and compares the result with
 * hand-worked cells, a reference resampling or expected words. In the fill tests Bind starts a
 * frame on a new target, Make puts a bitmap and a matrix into a new fill, and Prepare chooses how
 * to sample from the matrix, the context's flags and the movie version, which is why those are set
 * before it. Span then reads colours directly from the prepared fill, while other tests paint
 * bands and look at the target. The BlitterRows tests skip the fill setup and hand a sampler and a
 * 16.16 position straight to the row functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "raster_fixture.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/direct_blitters.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

using testing::PixelAt;
using testing::Scene;

// A 32-bit bitmap whose pixel (x, y) is opaque with red x * 16 + 1, green
// y * 16 + 1 (so that no pixel is black), unless given pixels.
struct TestBitmap {
  BitmapSurface surface;
  // The pattern fits its bytes for sides up to 16: x = 15 gives 241, while x = 16 would give 257
  // and spill into the alpha bits. At the 8-bit depth Set keeps the low byte of the pattern, which
  // is 0, so such a bitmap starts with palette index 0 throughout.
  TestBitmap(int w, int h, uint32_t depth = kBitmapDepth32, const BitmapPalette* palette = nullptr) {
    EXPECT_TRUE(surface.Init(depth, w, h, palette, false));
    // The surface stays locked for the bitmap's whole life, so that Set and Get can use its rows
    // at any time.
    surface.Lock();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, 0xFF000000u | uint32_t(x * 16 + 1) << 16 | uint32_t(y * 16 + 1) << 8);
  }
  ~TestBitmap() {
    surface.Unlock();
    surface.Free();
  }
  // The word is cut to the depth: all 32 bits, the low 16 bits with the low byte first, or the low
  // byte as a palette index.
  void Set(int x, int y, uint32_t word) {
    uint8_t* row = surface.Row(y);
    if (surface.depthCode == kBitmapDepth32) std::memcpy(row + 4 * x, &word, 4);
    else if (surface.depthCode == kBitmapDepth555) row[2 * x] = uint8_t(word), row[2 * x + 1] = uint8_t(word >> 8);
    else if (surface.depthCode == kBitmapDepth8) row[x] = uint8_t(word);
  }
  // Reads four bytes per pixel, so it suits 32-bit bitmaps only.
  uint32_t Get(int x, int y) const {
    uint32_t w;
    std::memcpy(&w, surface.Row(y) + 4 * x, 4);
    return w;
  }
};

class BitmapFill : public ::testing::Test {
 protected:
  // Assigning the new surface destroys the previous target, so the context is pointed at the new
  // one at once. The format is a property of the target, which is why tests over several formats
  // call this once per format.
  void Bind(int format = kFormat32Alpha, int w = 32, int h = 32) {
    target = std::make_unique<PixelSurface>(w, h, format);
    ctx.BeginFrame(target.get(), nullptr, 1);
    ctx.ResetBuckets();
  }
  // Each call replaces the fill, so a record returned earlier must not be used after the next
  // call. The colour set here is the one painted as 0xFFFF0000 when the bitmap can't be used.
  BitmapFillRecord* Make(BitmapSurface* bitmap, const SMatrix& m, uint8_t modeFlags = 0) {
    fill = std::make_unique<FillRecord>(&ctx);
    BitmapFillRecord* r = AllocBitmapFillRecord(fill.get());
    r->bitmap = bitmap;
    r->matrix = m;
    r->modeFlags = modeFlags;
    fill->key = 1;
    fill->colour = LaneColor::Make(0, 0, 255, 255);
    return r;
  }
  // Needs a prepared fill and x1 <= x2, with x2 left out of the span. The pixel function is given
  // only the columns and takes the row from the context, so rowY is set first.
  std::vector<LaneColor> Span(int y, int x1, int x2) {
    ctx.rowY = y;
    std::vector<LaneColor> out(size_t(x2 - x1));
    fill->pixel(fill.get(), x1, x2, out.data());
    return out;
  }
  // Builds 16.16 values by cutting off the fraction: 0.5 becomes 0x8000 and 0.3 becomes 19660, not
  // 19661. Arguments must stay below 32768 in size to fit.
  static SMatrix Matrix(double a, double b, double c, double d, double tx, double ty) {
    SMatrix m;
    m.a = int32_t(a * 65536), m.b = int32_t(b * 65536), m.c = int32_t(c * 65536), m.d = int32_t(d * 65536);
    m.tx = int32_t(tx * 65536), m.ty = int32_t(ty * 65536);
    return m;
  }
  void TearDown() override { fill.reset(); }
  // A bitmap that lives until after the fill drawn from it is released.
  TestBitmap& Keep(std::unique_ptr<TestBitmap> bitmap) {
    // The reference stays good when the vector grows, since only the pointers move and not the
    // bitmaps.
    bitmaps_.push_back(std::move(bitmap));
    return *bitmaps_.back();
  }
  // Declared first and therefore destroyed last, after the fill, the target and the context that
  // may still refer to a bitmap.
  std::vector<std::unique_ptr<TestBitmap>> bitmaps_;
  RasterContext ctx;
  std::unique_ptr<PixelSurface> target;
  std::unique_ptr<FillRecord> fill;
};

// Undoes the bitmap's pattern: column 2 has red 2 * 16 + 1 = 33, and 33 / 16 is 2 again.
int RedColumn(LaneColor c) { return int(c.Red()) / 16; }
int GreenRow(LaneColor c) { return int(c.Green()) / 16; }

TEST_F(BitmapFill, RepeatingFourByFourWrapsColumns) {
  Bind();
  ctx.movieVersion = 7;
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(4, 4));
  Make(&bitmap.surface, Matrix(1, 0, 0, 1, 0, 0));
  fill->Prepare();
  std::vector<int> columns;
  for (LaneColor c : Span(1, 0, 10)) columns.push_back(RedColumn(c));
  EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
  // Negative positions wrap by floored modulo.
  columns.clear();
  for (LaneColor c : Span(-1, -3, 1)) columns.push_back(RedColumn(c) * 10 + GreenRow(c));
  // Cells read as column * 10 + row. Row -1 wraps to 3 and columns -3, -2, -1, 0 wrap to 1, 2, 3,
  // 0, so the last cell is 03.
  EXPECT_EQ(columns, (std::vector<int>{13, 23, 33, 3}));
}

TEST_F(BitmapFill, ClampedFillRepeatsEdgePixels) {
  Bind();
  ctx.movieVersion = 7;
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(4, 4));
  Make(&bitmap.surface, Matrix(1, 0, 0, 1, 0, 0), BitmapFillRecord::kClamped);
  fill->Prepare();
  std::vector<int> cells;
  for (LaneColor c : Span(6, -2, 8)) cells.push_back(RedColumn(c) * 10 + GreenRow(c));
  // Row 6 is held at row 3. Columns -2 and -1 are held at 0, and 4 to 7 at 3, so only the middle
  // of the span walks through the bitmap.
  EXPECT_EQ(cells, (std::vector<int>{3, 3, 3, 13, 23, 33, 33, 33, 33, 33}));
}

TEST_F(BitmapFill, FractionalTranslationSmoothsFromVersionEight) {
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(8, 8));
  ctx.bitmapFlags = 1;
  for (int version : {7, 8}) {
    Bind();
    ctx.movieVersion = version;
    // The scale is exactly 1, so the half-pixel shift alone decides: version 7 keeps picking
    // nearest pixels and version 8 starts to blend.
    BitmapFillRecord* r = Make(&bitmap.surface, Matrix(1, 0, 0, 1, 0.5, 0));
    fill->Prepare();
    EXPECT_EQ(bool(r->samplingFlags & BitmapFillRecord::kSampleSmoothed), version >= 8) << version;
  }
  // Smoothing switched off by the fill or by the context.
  Bind();
  // A scale of 2 with the version last set to 8, so that only the fill's own flag, and further
  // down the context's, keeps smoothing off.
  BitmapFillRecord* r = Make(&bitmap.surface, Matrix(2, 0, 0, 2, 0, 0), BitmapFillRecord::kNoSmoothing);
  fill->Prepare();
  EXPECT_FALSE(r->samplingFlags & BitmapFillRecord::kSampleSmoothed);
  ctx.bitmapFlags = 0;
  r = Make(&bitmap.surface, Matrix(2, 0, 0, 2, 0, 0));
  fill->Prepare();
  EXPECT_FALSE(r->samplingFlags & BitmapFillRecord::kSampleSmoothed);
}

TEST_F(BitmapFill, DirectBlitterOnlyWhenAllowed) {
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(8, 8));
  struct Case {
    int format;
    uint32_t ditherMode;
    bool transformed;
    double scale;
    bool expected;
  } cases[] = {
      {kFormat32, 1, false, 1, true},      {kFormat565, 1, false, 1, true},  {kFormat555, 1, false, 1, true},
      {kFormat8Bit, 1, false, 1, true},    {kFormat8Bit, 2, false, 1, false}, {kFormat32Alpha, 1, false, 1, false},
      {kFormat24, 1, false, 1, false},     {kFormat32, 1, true, 1, false},   {kFormat32, 1, false, 2, false},
  };
  // Smoothing is on here, and the case with scale 2 gets no direct blitter. The rotated test
  // further down turns it off and takes the direct path to a kFormat32 target although its matrix
  // isn't one to one.
  ctx.bitmapFlags = 1;
  ctx.movieVersion = 8;
  for (const Case& c : cases) {
    ctx.ditherMode = c.ditherMode;
    Bind(c.format);
    BitmapFillRecord* r = Make(&bitmap.surface, Matrix(c.scale, 0, 0, c.scale, 0, 0));
    // The flags are set by hand to mark the multiplier as active; a fill that must change colours
    // can't copy pixels directly.
    if (c.transformed) {
      r->transform.flags = SColorTransform::kHasMultiply;
      r->transform.redMul = 128;
    }
    fill->Prepare();
    EXPECT_EQ(r->blitter != nullptr, c.expected) << c.format << " " << c.ditherMode << " " << c.transformed;
  }
}

TEST_F(BitmapFill, ReleasedBitmapPaintsFallBackColour) {
  Bind();
  // Never given pixels by Init, which stands for a bitmap whose surface has been released.
  BitmapSurface empty;
  Make(&empty, Matrix(1, 0, 0, 1, 0, 0));
  fill->Prepare();
  // Prepare turns the whole fill into a solid one, so the painting below never reaches the bitmap.
  EXPECT_EQ(fill->kind, kFillSolid);
  Scene scene;
  ctx.AddObject(scene.Rect(0, 0, 4, 4, fill.get()), fill.get(), nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*target, 2, 2), 0xFFFF0000u);
}

TEST_F(BitmapFill, LockedWhilePreparedAndUnlockedOnRelease) {
  Bind();
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(4, 4));
  // TestBitmap holds a lock of its own, so the counts are compared with this value and not with 0.
  const int before = bitmap.surface.lockCount;
  Make(&bitmap.surface, Matrix(1, 0, 0, 1, 0, 0));
  fill->Prepare();
  EXPECT_EQ(bitmap.surface.lockCount, before + 1);
  // Must give back exactly the one lock that Prepare took; the bitmap's own lock has to survive
  // it.
  fill->FreeRenderData();
  EXPECT_EQ(bitmap.surface.lockCount, before);
}

// Reference resampling: the position of pixel x on row y through the matrix.
struct Reference {
  const TestBitmap& bitmap;
  SMatrix m;
  // The sum is kept in 64 bits so that no product wraps. With a = 0x8000, x = 3 gives 0x18000,
  // which lies in source column 1.
  int64_t X(int x, int y) const { return int64_t(x) * m.a + int64_t(y) * m.c + m.tx; }
  int64_t Y(int x, int y) const { return int64_t(x) * m.b + int64_t(y) * m.d + m.ty; }
  // The shift rounds down, so -0x8000 falls in column -1. In C++ -1 % 7 is -1, and adding the size
  // before the second modulo turns that into 6.
  static int Wrap(int64_t v, int size) { return int(((v >> 16) % size + size) % size); }
  uint32_t Nearest(int x, int y) const {
    return bitmap.Get(Wrap(X(x, y), bitmap.surface.width), Wrap(Y(x, y), bitmap.surface.height));
  }
};

TEST_F(BitmapFill, RotatedNearestFillMatchesReferenceExactly) {
  // Unequal sides that are no power of two show up swapped axes and any wrapping done with a bit
  // mask.
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(7, 5));
  ctx.movieVersion = 7;
  ctx.bitmapFlags = 0;
  const double angle = 0.6;
  // A turn of 0.6 radians at scale 0.8, with offsets that put part of the target at negative
  // source positions.
  const SMatrix m = Matrix(std::cos(angle) * 0.8, std::sin(angle) * 0.8, -std::sin(angle) * 0.8, std::cos(angle) * 0.8, 3.25, -2.5);
  for (int format : {int(kFormat32Alpha), int(kFormat32)}) {  // lanes, and the direct blitter
    Bind(format);
    Make(&bitmap.surface, m);
    fill->Prepare();
    Scene scene;
    ctx.AddObject(scene.Rect(0, 0, 32, 32, fill.get()), fill.get(), nullptr, nullptr);
    ctx.PaintBands();
    // Only the low 24 bits are compared below, because a direct row may leave the alpha byte at 0,
    // as the palette row test further down shows.
    const Reference ref{bitmap, m};
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(PixelAt(*target, x, y) & 0xFFFFFF, ref.Nearest(x, y) & 0xFFFFFF) << format << " " << x << "," << y;
  }
}

TEST_F(BitmapFill, VersionEightMagnificationMatchesReferenceBilinear) {
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(6, 6));
  Bind();
  ctx.movieVersion = 8;
  ctx.bitmapFlags = 1;
  // The step is 19660, so the half-step offset is -(65536 - 19660) / 2 = -22938, about -0.35 of a
  // source pixel.
  const SMatrix m = Matrix(0.3, 0, 0, 0.3, 0, 0);  // magnified 3.3 times
  BitmapFillRecord* r = Make(&bitmap.surface, m);
  fill->Prepare();
  ASSERT_TRUE(r->samplingFlags & BitmapFillRecord::kSampleSmoothed);
  // Half-step offset: -round((65536 - 0.3 * 65536) / 2).
  EXPECT_EQ(r->sampleOffsetX, -int32_t(std::lround((65536 - m.a) / 2.0)));
  for (int y = 0; y < 16; ++y) {
    const std::vector<LaneColor> row = Span(y, 0, 16);
    for (int x = 0; x < 16; ++x) {
      // At x = 0 the position is about -0.35: between column -1, which wraps to 5, with weight
      // 0.35 and column 0 with weight 0.65.
      const double px = (int64_t(x) * m.a + r->sampleOffsetX) / 65536.0;
      const double py = (int64_t(y) * m.d + r->sampleOffsetY) / 65536.0;
      // Bilinear, neighbours wrapping as the fill repeats.
      auto channel = [&](double u, double v, int shift) {
        // floor and not a cast, since a cast would round -0.35 up to 0 and make the fraction
        // negative.
        const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
        const double fx = u - x0, fy = v - y0;
        auto at = [&](int cx, int cy) {
          cx = (cx % 6 + 6) % 6, cy = (cy % 6 + 6) % 6;
          return double((bitmap.Get(cx, cy) >> shift) & 255);
        };
        return at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) + at(x0, y0 + 1) * (1 - fx) * fy +
               at(x0 + 1, y0 + 1) * fx * fy;
      };
      // Two levels of slack cover the rounding between these doubles and the fill's 8-bit
      // channels.
      ASSERT_NEAR(row[size_t(x)].Red(), channel(px, py, 16), 2.0) << x << "," << y;
      ASSERT_NEAR(row[size_t(x)].Green(), channel(px, py, 8), 2.0) << x << "," << y;
    }
  }
}

TEST_F(BitmapFill, VersionEightMinificationAveragesTheCoveredArea) {
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(16, 16));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) bitmap.Set(x, y, (x & 1) ? 0xFFFFFFFFu : 0xFF000000u);  // stripes
  Bind();
  ctx.movieVersion = 8;
  // The 1 allows smoothing, and the 4 added to it allows area averaging; the second half of the
  // test drops the 4.
  ctx.bitmapFlags = 1 | 4;
  BitmapFillRecord* r = Make(&bitmap.surface, Matrix(4, 0, 0, 4, 0.25, 0));
  fill->Prepare();
  ASSERT_TRUE(r->samplingFlags & BitmapFillRecord::kSampleAreaAverage);
  // Each target pixel covers four source columns, two white and two black wherever it starts, so
  // the mean is about 128.
  for (LaneColor c : Span(1, 0, 4)) EXPECT_NEAR(int(c.Red()), 128, 8);
  // Without area averaging the same fill mixes two neighbours 1:3.
  ctx.bitmapFlags = 1;
  Make(&bitmap.surface, Matrix(4, 0, 0, 4, 0.25, 0));
  fill->Prepare();
  // A quarter of white is about 64 and three quarters about 191; both lie some 64 levels from 128,
  // so either order of the neighbours passes.
  for (LaneColor c : Span(1, 0, 4)) EXPECT_NEAR(std::abs(int(c.Red()) - 128), 64, 4);
}

TEST_F(BitmapFill, TransparentFastPathComposites) {
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(4, 1));
  bitmap.Set(0, 0, 0x00000000u);
  bitmap.Set(1, 0, 0xFF102030u);
  bitmap.Set(2, 0, 0x80400000u);
  bitmap.Set(3, 0, 0x00000000u);
  Bind();
  ctx.movieVersion = 7;
  Make(&bitmap.surface, Matrix(1, 0, 0, 1, 0, 0), BitmapFillRecord::kClamped);
  fill->transparent = 1;
  fill->Prepare();
  // CompositeBitmap is called without Span here, so the row has to be set by hand.
  ctx.rowY = 0;
  LaneColor buffer[4];
  // A background is laid down first, because the call blends over what the buffer holds: alpha 0
  // must leave it, alpha 0xFF replace it and 0x80 mix with it.
  for (LaneColor& c : buffer) c = LaneColor::Make(0, 0, 200, 255);
  CompositeBitmap(fill.get(), 0, 4, buffer);
  EXPECT_EQ(buffer[0], LaneColor::Make(0, 0, 200, 255));
  EXPECT_EQ(buffer[1], LaneFromArgb(0xFF102030u));
  EXPECT_EQ(buffer[2], Over(LaneFromArgb(0x80400000u), LaneColor::Make(0, 0, 200, 255)));
  EXPECT_EQ(buffer[3], LaneColor::Make(0, 0, 200, 255));
}

TEST_F(BitmapFill, DegenerateMatrixLeavesSpanWithoutHanging) {
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(3, 3));
  Bind();
  ctx.movieVersion = 7;
  // With a step of 0 the position never moves, so a loop that waits for it to reach the bitmap's
  // edge would not end. The size follows from Span itself; the point is that the call returns.
  Make(&bitmap.surface, Matrix(0, 0, 0, 0, 1, 1));
  fill->Prepare();
  EXPECT_EQ(Span(0, 0, 300).size(), 300u);
  SMatrix huge;
  // Steps of almost 32768 source pixels in either direction. Two of them already add up to more
  // than a signed 32-bit position can hold.
  huge.a = 0x7FFFFFFF, huge.b = int32_t(0x80000001u), huge.c = 0, huge.d = 0x10000;
  Make(&bitmap.surface, huge);
  fill->Prepare();
  EXPECT_EQ(Span(5, -100, 300).size(), 400u);
}

TEST_F(BitmapFill, HugeMinificationAveragesAtMostOnePeriodPerPixel) {
  TestBitmap& bitmap = Keep(std::make_unique<TestBitmap>(16, 16));
  Bind();
  ctx.movieVersion = 8;
  ctx.bitmapFlags = 1 | 4;
  SMatrix huge;
  // One target pixel covers 32767 source pixels each way, about a billion in all. The bitmap
  // repeats after 16 columns and rows, so averaging one period of 256 pixels is enough.
  huge.a = 0x7FFF0000, huge.b = 0, huge.c = 0, huge.d = 0x7FFF0000;
  BitmapFillRecord* r = Make(&bitmap.surface, huge);
  fill->Prepare();
  ASSERT_TRUE(r->samplingFlags & BitmapFillRecord::kSampleAreaAverage);
  // It finishes, and averages real pixels (the reciprocal division may lose one).
  for (LaneColor c : Span(3, 0, 8)) EXPECT_GE(c.Alpha(), 254u);
}

TEST(DirectBlitters, PixelConversions) {
  // The low bits are cut off: 0xFF >> 3 = 31, 0x80 >> 2 = 32 and 0x40 >> 3 = 8.
  EXPECT_EQ(Pixel32To565(0xFFFF8040u), (31u << 11) | (32u << 5) | 8u);
  EXPECT_EQ(Pixel32To555(0xFFFF8040u), (31u << 10) | (16u << 5) | 8u);
  EXPECT_EQ(Pixel555To565(0x7FFF), 0xFFFF);
  // Blue 16 stays 16, and bit 5, the low green bit that 555 doesn't have, comes out set as well.
  EXPECT_EQ(Pixel555To565(0x0010), 0x0030);
}

class BlitterRows : public ::testing::Test {
 protected:
  BlitterRows() : fill(&ctx) { sampler.fill = &fill; }
  // Must stay declared before the fill, whose constructor is given its address.
  RasterContext ctx;
  FillRecord fill;
  BitmapSampler sampler;
};

TEST_F(BlitterRows, PaletteToThirtyTwoAndOneToOneCopy) {
  BitmapPalette palette{};
  palette.count = 2;
  palette.entries[1] = 0xFF0000FFu;  // blue 255
  TestBitmap indexed(2, 1, kBitmapDepth8, &palette);
  indexed.Set(0, 0, 1);
  indexed.Set(1, 0, 1);
  sampler.SetBitmap(indexed.surface);
  // One source pixel per target pixel in 16.16.
  sampler.a = 0x10000;
  SPoint p{0, 0};
  uint32_t out[2] = {};
  BlitRow8To32(&sampler, &p, 2, reinterpret_cast<uint8_t*>(out));
  // The palette entry's alpha 0xFF is not carried over: this row writes 0 in the top byte.
  EXPECT_EQ(out[0], 0x000000FFu);
  // The row function moves the caller's point along by count * a = 2 * 0x10000. That is why p is
  // set again before each further call.
  EXPECT_EQ(p.x, 0x20000);

  TestBitmap words(5, 1);
  sampler.SetBitmap(words.surface);
  p = SPoint{0, 0};
  uint32_t copy[5] = {};
  BlitRow32To32(&sampler, &p, 5, reinterpret_cast<uint8_t*>(copy));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(copy[i], words.Get(i, 0));
  // A 555 bitmap into 565 and 32-bit targets.
  TestBitmap fives(1, 1, kBitmapDepth555);
  fives.Set(0, 0, 0x7FFF);
  sampler.SetBitmap(fives.surface);
  p = SPoint{0, 0};
  uint16_t w565 = 0;
  BlitRow555To565(&sampler, &p, 1, reinterpret_cast<uint8_t*>(&w565));
  EXPECT_EQ(w565, 0xFFFF);
  p = SPoint{0, 0};
  uint32_t w32 = 0;
  BlitRow555To32(&sampler, &p, 1, reinterpret_cast<uint8_t*>(&w32));
  // Full 5-bit channels widen to 0xFF, and unlike the palette row this one sets alpha to 0xFF.
  EXPECT_EQ(w32, 0xFFFFFFFFu);
}

// A source object that counts its row fetches.
class CountingSource : public BitmapPixelSource {
 public:
  // Takes whole pixel coordinates and puts x in green and y in blue, so a fetched word tells where
  // it came from.
  void GetPixel32(int32_t x, int32_t y, uint32_t* out) override { *out = 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); }
  // Takes a 16.16 start, unlike GetPixel32, hence the shifts before the pixels are made.
  void GetRow32(int32_t x, int32_t y, int32_t count, uint32_t* out) override {
    ++rows;
    for (int i = 0; i < count; ++i) GetPixel32((x >> 16) + i, y >> 16, &out[i]);
  }
  void GetPixel16(int32_t x, int32_t, uint16_t* out, bool) override { *out = uint16_t(x); }
  void GetRow16(int32_t x, int32_t, int32_t count, uint16_t* out, bool) override {
    ++rows;
    for (int i = 0; i < count; ++i) out[i] = uint16_t((x >> 16) + i);
  }
  int rows = 0;
};

TEST_F(BlitterRows, SourceRowsAreFetchedOncePerRowAndStart) {
  auto* source = new CountingSource;
  // The row cache isn't part of the sampler, so it's emptied first to keep rows of an earlier test
  // out of the counts.
  InvalidateSourceRowCache(nullptr);
  sampler.source = source;
  sampler.a = 0x8000;  // magnified twice: through the row buffer
  sampler.b = 0;
  uint32_t out[8];
  SPoint p{0x30000, 0x20000};
  // Starting at column 3 with half steps the positions are 3.0, 3.5 and 4.0, so the columns read
  // are 3, 3 and 4.
  BlitRowSourceTo32(&sampler, &p, 8, reinterpret_cast<uint8_t*>(out));
  EXPECT_EQ(out[0], 0xFF000302u);
  EXPECT_EQ(out[1], 0xFF000302u);
  EXPECT_EQ(out[2], 0xFF000402u);
  p = SPoint{0x30000, 0x20000};
  // The same source, row and start, and fewer pixels than before, so the buffered row serves the
  // call.
  BlitRowSourceTo32(&sampler, &p, 6, reinterpret_cast<uint8_t*>(out));
  EXPECT_EQ(source->rows, 1);
  p = SPoint{0x30000, 0x30000};  // another row
  BlitRowSourceTo32(&sampler, &p, 6, reinterpret_cast<uint8_t*>(out));
  EXPECT_EQ(source->rows, 2);
  InvalidateSourceRowCache(source);
  p = SPoint{0x30000, 0x30000};
  BlitRowSourceTo32(&sampler, &p, 6, reinterpret_cast<uint8_t*>(out));
  // The point is the same as in the previous call; only the invalidation makes the row be fetched
  // again.
  EXPECT_EQ(source->rows, 3);
  // One to one: straight from the source.
  sampler.a = 0x10000;
  p = SPoint{0x10000, 0};
  BlitRowSourceTo32(&sampler, &p, 3, reinterpret_cast<uint8_t*>(out));
  // Starting at column 1, the third pixel is column 3 of row 0.
  EXPECT_EQ(out[2], 0xFF000300u);
  // Done before the Release, so that the cache doesn't go on referring to an object that is gone.
  InvalidateSourceRowCache(source);
  source->Release();
}

}  // namespace
}  // namespace vxm
