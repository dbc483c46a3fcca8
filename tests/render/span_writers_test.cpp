// Row readers, span writers, palette mappers and solid patterns per format.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster_fixture.h"
#include "render/pixels/row_readers.h"
#include "render/pixels/span_writers.h"

namespace vxm {
namespace {

using testing::Scene;

class Rows : public ::testing::Test {
 protected:
  void Bind(int format, int width = 16, uint32_t dither = 1) {
    surface = std::make_unique<PixelSurface>(width, 8, format);
    ctx.ditherMode = dither;
    ctx.BeginFrame(surface.get(), nullptr, 1);
    ctx.SetRow(0);
  }
  uint16_t Word16(int x) const { return uint16_t(ctx.row[2 * x] | (ctx.row[2 * x + 1] << 8)); }
  RasterContext ctx;
  std::unique_ptr<PixelSurface> surface;
};

TEST_F(Rows, Readers16BitExpandFields) {
  Bind(kFormat555);
  const uint16_t pixels[3] = {0x7FFF, 0x0000, 12 << 10};
  std::memcpy(ctx.row, pixels, sizeof pixels);
  LaneColor out[3];
  ReadRow555(&ctx, 0, 3, out);
  EXPECT_EQ(out[0], LaneColor::Make(255, 255, 255, 255));
  EXPECT_EQ(out[1], LaneColor::Make(0, 0, 0, 255));
  EXPECT_EQ(out[2].Red(), 95u);
  Bind(kFormat565);
  const uint16_t greens[3] = {0, 1 << 5, 63 << 5};
  std::memcpy(ctx.row, greens, sizeof greens);
  ReadRow565(&ctx, 0, 3, out);
  EXPECT_EQ(out[0].Green(), 0u);
  EXPECT_EQ(out[1].Green(), 7u);
  EXPECT_EQ(out[2].Green(), 255u);
}

TEST_F(Rows, Reader32AlphaDependsOnFormatAndBlankIsClearWhite) {
  for (int format : {kFormat32, kFormat32Alpha}) {
    Bind(format);
    const uint32_t word = 0x40102030u;
    std::memcpy(ctx.row, &word, 4);
    LaneColor out;
    ReadRow32(&ctx, 0, 1, &out);
    EXPECT_EQ(out, LaneColor::Make(0x30, 0x20, 0x10, format == kFormat32 ? 255 : 0x40));
  }
  LaneColor blank[3];
  ReadBlankRow(&ctx, 0, 3, blank);
  for (const LaneColor& c : blank) EXPECT_EQ(c, LaneColor::Make(255, 255, 255, 0));
}

TEST_F(Rows, OneBitReadAndWriteTouchOnlyTheirBit) {
  Bind(kFormat1Bit, 32, 0);
  ctx.row[1] = 0xBF;  // every bit but bit 6 of byte 1 set
  LaneColor out;
  ReadRow1(&ctx, 9, 10, &out);
  EXPECT_EQ(out.Red(), 0u);  // index 0, black in the default ramp
  LaneColor white = LaneColor::Make(255, 255, 255, 255);
  ctx.row[1] = 0;
  WriteRow1(&ctx, 9, 10, &white);
  EXPECT_EQ(ctx.row[1], 0x40);
  EXPECT_EQ(ctx.row[0], 0);
}

TEST_F(Rows, Writer555OrderedDitherAndClamp) {
  Bind(kFormat555);
  LaneColor c[2] = {LaneColor::Make(124, 124, 250, 255), LaneColor::Make(124, 124, 124, 255)};
  WriteRow555(&ctx, 0, 2, c);
  // Column 0 adds 7: 131 >> 3 = 16 for 124, 257 >> 3 = 32 clamped to 31 for red 250.
  EXPECT_EQ(Word16(0), (31 << 10) | (16 << 5) | 16);
  // Column 1 adds 0: 124 >> 3 = 15.
  EXPECT_EQ(Word16(1), (15 << 10) | (15 << 5) | 15);
}

TEST_F(Rows, Writer565WhiteSaturatesWithAndWithoutDither) {
  for (uint32_t dither : {0u, 1u}) {
    Bind(kFormat565, 16, dither);
    LaneColor white = LaneColor::Make(255, 255, 255, 255);
    WriteRow565(&ctx, 0, 1, &white);
    EXPECT_EQ(Word16(0), 0xFFFF) << dither;
  }
}

TEST_F(Rows, Writer16SimdFormDithersInPairsFromTheSpanStart) {
  Bind(kFormat555);
  LaneColor c[3] = {LaneColor::Make(0, 0, 0, 255), LaneColor::Make(0, 0, 0, 255), LaneColor::Make(0, 0, 0, 255)};
  // Row 1 of the matrix is {2, 6, 4, 3}; blue 0 + d >> 3 stays 0, so use 6.
  for (auto& lane : c) lane = LaneColor::Make(6, 0, 0, 255);
  ctx.SetRow(1);
  ctx.ditherMode = 0;  // the SIMD form dithers whatever the mode
  WriteRow16Mmx(&ctx, 1, 4, c);
  // Pixel 1 takes column 0 (d = 2, 8 >> 3 = 1), pixel 2 column 1 (d = 6, 12 >> 3 = 1),
  // pixel 3 alone takes the odd value of its pair entry (column 3, d = 3, 9 >> 3 = 1).
  EXPECT_EQ(Word16(1), 1);
  EXPECT_EQ(Word16(2), 1);
  EXPECT_EQ(Word16(3), 1);
  for (auto& lane : c) lane = LaneColor::Make(5, 0, 0, 255);
  WriteRow16Mmx(&ctx, 1, 4, c);
  EXPECT_EQ(Word16(1), 0);  // 5 + 2
  EXPECT_EQ(Word16(2), 1);  // 5 + 6
  EXPECT_EQ(Word16(3), 1);  // 5 + 3
}

TEST_F(Rows, Writer32StoresAlphaForBothFormats) {
  for (int format : {kFormat32, kFormat32Alpha}) {
    Bind(format);
    LaneColor c = LaneColor::Make(1, 2, 3, 4);
    WriteRow32(&ctx, 2, 3, &c);
    uint32_t w;
    std::memcpy(&w, ctx.row + 8, 4);
    EXPECT_EQ(w, 0x04030201u);
    WriteRow32Mmx(&ctx, 3, 4, &c);
    std::memcpy(&w, ctx.row + 12, 4);
    EXPECT_EQ(w, 0x04030201u);
  }
}

// The SIMD-row writer of 32-bit targets stores four pixels at a time: on
// random lanes (premultiplied or not, past 255 and past 32767, which
// saturate to 255 and to 0), at every start and length, it writes what the
// pixel-at-a-time form writes and nothing outside the span.
TEST_F(Rows, Writer32SimdEqualsThePlainSaturatingForm) {
  std::mt19937 rng(32);
  auto lane = [&]() -> uint32_t {
    switch (rng() % 4) {
      case 0: return rng() % 256;
      case 1: return 250 + rng() % 20;
      case 2: return rng() % 65536;
      default: return 32760 + rng() % 16;
    }
  };
  for (int format : {kFormat32, kFormat32Alpha}) {
    Bind(format, 40);
    for (int trial = 0; trial < 300; ++trial) {
      const int x0 = int(rng() % 20), x1 = x0 + int(rng() % 21);
      std::vector<LaneColor> colours(size_t(x1 - x0) + 1);
      for (LaneColor& c : colours) c = LaneColor{lane() | lane() << 16, lane() | lane() << 16};
      std::vector<uint8_t> before(ctx.row, ctx.row + 4 * 40);
      for (auto& b : before) b = uint8_t(rng());
      std::memcpy(ctx.row, before.data(), before.size());
      WriteRow32Saturating(&ctx, x0, x1, colours.data());
      const std::vector<uint8_t> plain(ctx.row, ctx.row + 4 * 40);
      std::memcpy(ctx.row, before.data(), before.size());
      WriteRow32Mmx(&ctx, x0, x1, colours.data());
      ASSERT_EQ(std::vector<uint8_t>(ctx.row, ctx.row + 4 * 40), plain) << x0 << " " << x1;
      EXPECT_EQ(std::memcmp(plain.data(), before.data(), 4 * size_t(x0)), 0);
    }
  }
}

TEST_F(Rows, Writer24AndPaletteMappers) {
  Bind(kFormat24);
  LaneColor c = LaneColor::Make(10, 20, 30, 255);
  WriteRow24(&ctx, 1, 2, &c);
  EXPECT_EQ(ctx.row[3], 10);
  EXPECT_EQ(ctx.row[4], 20);
  EXPECT_EQ(ctx.row[5], 30);
  Bind(kFormat8Bit, 16, 0);
  LaneColor grey = LaneColor::Make(200, 200, 200, 255);
  WriteRow8(&ctx, 0, 1, &grey);
  EXPECT_EQ(ctx.row[0], surface->colorTable->NearestIndex(200, 200, 200));
  uint8_t ordered[8];
  LaneColor greys[8];
  for (auto& g : greys) g = LaneColor::Make(8, 8, 8, 255);
  MapToPaletteOrdered(&ctx, 0, 8, greys, ordered);
  // Row 0 of the 8x8 matrix {0, 8, 0, 8, 1, 9, 15, 7}: 8 + d >> 4 is 0 or 1.
  const int cells[8] = {0, 1, 0, 1, 0, 1, 1, 0};
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(ordered[x], surface->colorTable->Inverse()[cells[x] * 0x111]) << x;
}

// The SIMD-row writer of 24-bit targets stores eight pixels a step and then
// a tail. Spans start anywhere in the first 20 pixels and run up to 20
// pixels, so they end inside the first step, on a step's end, and in the
// tail after one or two steps.
class Rows24 : public Rows {
 protected:
  static constexpr int kWidth = 44;
  void SetUp() override { Bind(kFormat24, kWidth); }
  template <typename Lane>
  void Trial(Lane lane, int& x0, int& x1, std::vector<LaneColor>& colours, std::vector<uint8_t>& before) {
    x0 = int(rng() % 20);
    x1 = x0 + int(rng() % 21);
    colours.assign(size_t(x1 - x0) + 1, LaneColor{});
    for (LaneColor& c : colours) c = LaneColor{lane() | lane() << 16, lane() | lane() << 16};
    before.resize(3 * kWidth);
    for (auto& b : before) b = uint8_t(rng());
    std::memcpy(ctx.row, before.data(), before.size());
  }
  std::vector<uint8_t> Row() const { return std::vector<uint8_t>(ctx.row, ctx.row + 3 * kWidth); }
  std::mt19937 rng{24};
};

// On colours every painter hands over (lanes 0 to 255) the whole row matches
// the plain writer, and nothing outside the span moves.
TEST_F(Rows24, SimdWriterEqualsThePlainWriterOnColours) {
  int x0, x1;
  std::vector<LaneColor> colours;
  std::vector<uint8_t> before;
  for (int trial = 0; trial < 400; ++trial) {
    Trial([&] { return uint32_t(rng() % 256); }, x0, x1, colours, before);
    WriteRow24(&ctx, x0, x1, colours.data());
    const std::vector<uint8_t> plain = Row();
    std::memcpy(ctx.row, before.data(), before.size());
    WriteRow24Mmx(&ctx, x0, x1, colours.data());
    ASSERT_EQ(Row(), plain) << x0 << " " << x1;
    EXPECT_EQ(std::memcmp(plain.data(), before.data(), 3 * size_t(x0)), 0);
    EXPECT_EQ(std::memcmp(plain.data() + 3 * x1, before.data() + 3 * x1, 3 * size_t(kWidth - x1)), 0);
  }
}

// Lanes past a byte (past 255, or past 32767 and so negative as signed
// words) come out clamped wherever the pixel falls, in the steps and in the
// tail alike: the bytes the saturating 32-bit writer stores, less alpha.
TEST_F(Rows24, SimdWriterSaturatesTheTailLikeItsSteps) {
  int x0, x1;
  std::vector<LaneColor> colours;
  std::vector<uint8_t> before;
  for (int trial = 0; trial < 400; ++trial) {
    Trial(
        [&]() -> uint32_t {
          switch (rng() % 3) {
            case 0: return rng() % 256;
            case 1: return 250 + rng() % 20;
            default: return 32760 + rng() % 16;
          }
        },
        x0, x1, colours, before);
    std::vector<uint8_t> expected = before;
    PixelSurface words(kWidth, 1, kFormat32);
    RasterContext wide;
    wide.BeginFrame(&words, nullptr, 1);
    wide.SetRow(0);
    WriteRow32Saturating(&wide, x0, x1, colours.data());
    for (int x = x0; x < x1; ++x) std::memcpy(&expected[3 * size_t(x)], wide.row + 4 * x, 3);
    WriteRow24Mmx(&ctx, x0, x1, colours.data());
    ASSERT_EQ(Row(), expected) << x0 << " " << x1;
  }
}

TEST_F(Rows, ErrorDiffusionCarriesTheErrorToTheRight) {
  // A palette of black and white only: a flat mid grey comes out as a mix.
  ColorTable table{};
  table.SetEntry(0, 0, 0, 0);
  table.SetEntry(1, 255, 255, 255);
  table.BuildInverseMap(2);
  surface = std::make_unique<PixelSurface>(64, 4, kFormat8Bit, &table);
  ctx.ditherMode = 2;
  ctx.BeginFrame(surface.get(), nullptr, 1);
  ctx.SetRow(0);
  LaneColor greys[64];
  for (auto& g : greys) g = LaneColor::Make(128, 128, 128, 255);
  WriteRow8(&ctx, 0, 64, greys);
  int white = 0;
  for (int x = 0; x < 64; ++x) white += ctx.row[x];
  EXPECT_GT(white, 20);
  EXPECT_LT(white, 44);
  ctx.SetRow(1);
  WriteRow8(&ctx, 0, 64, greys);
}

TEST(SolidPatterns, PreparedWordsByFormat) {
  RasterContext ctx;
  Scene scene;
  PixelSurface s32(8, 2, kFormat32Alpha), s565(8, 2, kFormat565);
  ctx.BeginFrame(&s32, nullptr, 1);
  FillRecord* f = scene.Solid(&ctx, LaneColor::Make(0x30, 0x20, 0x10, 255), 1);
  EXPECT_EQ(f->pattern[0], 0xFF102030u);
  ctx.BeginFrame(&s565, nullptr, 1);
  FillRecord* g = scene.Solid(&ctx, LaneColor::Make(255, 255, 255, 255), 1);
  EXPECT_EQ(g->pattern[0], 0xFFFFFFFFu);
  FillRecord* h = scene.Solid(&ctx, LaneColor::Make(0, 0, 0xF8, 255), 1);
  EXPECT_EQ(h->pattern[0], 0xF800F800u);
}

TEST(SolidPatterns, OneBitMidGreyIsACheckerboard) {
  RasterContext ctx;
  Scene scene;
  PixelSurface s(32, 4, kFormat1Bit);
  ctx.BeginFrame(&s, nullptr, 1);
  ctx.ResetBuckets();
  // 127 + 127 + 127 = 381: pattern (384 / 48) = 8, 0x5A5A.
  FillRecord* f = scene.Solid(&ctx, LaneColor::Make(127, 127, 127, 255), 1);
  const uint8_t* row0 = f->PatternRow(0);
  // Nibble 0x5 = 0101: columns 1 and 3 take A (black, index 0), 0 and 2 take B (white, 1).
  EXPECT_EQ(row0[0], 0xAA);
  EXPECT_EQ(f->PatternRow(1)[0], 0x55);
  ctx.AddObject(scene.Rect(0, 0, 32, 4, f), f, nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(s.bits[0], 0xAA);
  EXPECT_EQ(s.bits[s.rowBytes], 0x55);
}

TEST(SolidPatterns, EightBitNearEntryPaintsItAlone) {
  ColorTable table{};
  table.SetEntry(0, 0, 0, 0);
  table.SetEntry(1, 100, 100, 100);
  table.SetEntry(2, 255, 255, 255);
  table.BuildInverseMap(3);
  RasterContext ctx;
  Scene scene;
  PixelSurface s(8, 4, kFormat8Bit, &table);
  ctx.BeginFrame(&s, nullptr, 1);
  // Distance 3 + 2 + 2 = 7 from entry 1.
  FillRecord* f = scene.Solid(&ctx, LaneColor::Make(103, 102, 98, 255), 1);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(f->PatternRow(r)[c], 1);
  // A colour between two entries mixes them.
  FillRecord* g = scene.Solid(&ctx, LaneColor::Make(50, 50, 50, 255), 1);
  int ones = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ones += g->PatternRow(r)[c] == 1;
  EXPECT_GT(ones, 0);
  EXPECT_LT(ones, 16);
}

TEST(SolidPatterns, EveryFormatPaintsTheSameRectangle) {
  for (int format = 0; format <= kFormat32Alpha; ++format) {
    RasterContext ctx;
    Scene scene;
    PixelSurface s(20, 6, format);
    ctx.BeginFrame(&s, nullptr, 1);
    ctx.ResetBuckets();
    FillRecord* f = scene.Solid(&ctx, LaneColor::Make(255, 255, 255, 255), 1);
    ctx.AddObject(scene.Rect(3, 1, 17, 5, f), f, nullptr, nullptr);
    ctx.PaintBands();
    LaneColor out[20];
    ctx.SetRow(2);
    ctx.tables->readers[format](&ctx, 0, 20, out);
    for (int x = 0; x < 20; ++x) {
      bool inside = x >= 3 && x < 17;
      EXPECT_EQ(out[x].Red(), inside ? 255u : 0u) << format << " x " << x;
    }
  }
}

}  // namespace
}  // namespace vxm
