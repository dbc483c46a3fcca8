/*
 * Checks the painters for glyph coverage by running them straight on small buffers and comparing
 * exact lane values. The fixture gives one fill record and a context; each test hangs a row state
 * with its glyphs on the fill, calls Prepare so that the painter is set, then paints columns of
 * the row held in ctx.rowY. The glyphs and coverage bytes are locals, so painting has to finish
 * inside the test that declares them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster_fixture.h"
#include "render/raster/glyph_fill.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

class GlyphFill : public ::testing::Test {
 protected:
  GlyphFill() : target(16, 16, kFormat32Alpha), fill(&ctx) {}
  void SetUp() override {
    ctx.BeginFrame(&target, nullptr, 1);
    ctx.rowY = 0;
  }
  // Declared before fill, which is built with its address, so the context is destroyed after the
  // fill.
  RasterContext ctx;
  PixelSurface target;
  FillRecord fill;
};

TEST_F(GlyphFill, SingleChannelFullCoverageTruncatesTo254) {
  const uint8_t rows[4] = {255, 0, 128, 255};
  GlyphCoverage coverage{4, 1, rows};
  Glyph glyph{2, 0, 0xFFFFFFFFu, &coverage};
  GlyphRowState* s = AllocGlyphFill(&fill, kFillGlyphSingle);
  ASSERT_NE(s, nullptr);
  s->glyphs = &glyph;
  s->glyphCount = 1;
  fill.Prepare();
  EXPECT_EQ(fill.pixel, CompositeGlyphSingle);
  LaneColor buffer[8] = {};
  fill.pixel(&fill, 0, 8, buffer);
  EXPECT_EQ(buffer[1], (LaneColor{0, 0}));
  // The glyph starts at column 2, so its first coverage byte lands here: 255 * 255 >> 8 = 254.
  // Byte 128 gives 255 * 128 >> 8 = 127 two columns on.
  EXPECT_EQ(buffer[2], LaneColor::Make(254, 254, 254, 254));
  EXPECT_EQ(buffer[3], (LaneColor{0, 0}));          // coverage 0 leaves it
  EXPECT_EQ(buffer[4], LaneColor::Make(127, 127, 127, 127));
  // The point colour starts from clear.
  LaneColor point = LaneColor::Make(9, 9, 9, 9);
  GlyphSinglePointColor(&fill, 5, &point);
  EXPECT_EQ(point, LaneColor::Make(254, 254, 254, 254));
  // A span starting inside the glyph still sees it.
  LaneColor tail[2] = {};
  fill.pixel(&fill, 4, 6, tail);
  EXPECT_EQ(tail[1], LaneColor::Make(254, 254, 254, 254));
}

TEST_F(GlyphFill, ChannelCoverageWithSkipCountsAndNegativeDifferences) {
  // Pixel 0: red coverage 255; pixel 1: skip 3 (pixels 1..4 untouched);
  // pixel 5: blue 128.
  const uint32_t words[6] = {0x00FF0000u, 0x03000000u, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00000080u};
  GlyphCoverage coverage{6, 1, reinterpret_cast<const uint8_t*>(words)};
  Glyph glyph{0, 0, 0xFF000000u, &coverage};  // opaque black
  GlyphRowState* s = AllocGlyphFill(&fill, kFillGlyphChannels);
  s->glyphs = &glyph;
  s->glyphCount = 1;
  fill.Prepare();
  std::vector<LaneColor> buffer(6, LaneColor::Make(200, 200, 200, 255));
  fill.pixel(&fill, 0, 6, buffer.data());
  // Black over 200 with full coverage: 200 + ((0 - 200 * 255 / 256) * 255 >> 8) = 200 - 199 = 1.
  EXPECT_EQ(buffer[0], LaneColor::Make(200, 200, 1, 255));
  // The words under the skip hold full coverage, so reading them instead of stepping over them
  // would darken pixels 2 to 4.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(buffer[size_t(i)], LaneColor::Make(200, 200, 200, 255)) << i;
  // 200 + ((0 - 199) * 128 >> 8): -25472 >> 8 rounds down to -100.
  EXPECT_EQ(buffer[5].Blue(), 100u);
  EXPECT_EQ(buffer[5].Alpha(), 255u);
}

TEST_F(GlyphFill, RowsAreBottomFirstAndGlyphsOutsideTheRowAreSkipped) {
  const uint8_t rows[2] = {10, 20};  // bottom row 10, top row 20
  GlyphCoverage coverage{1, 2, rows};
  Glyph glyphs[2] = {{3, 5, 0xFFFFFFFFu, &coverage}, {1, 5, 0xFFFFFFFFu, &coverage}};
  GlyphRowState* s = AllocGlyphFill(&fill, kFillGlyphSingle);
  s->glyphs = glyphs;
  s->glyphCount = 2;
  fill.Prepare();
  auto at = [&](int row) {
    ctx.rowY = row;
    std::vector<LaneColor> b(5, LaneColor{0, 0});
    fill.pixel(&fill, 0, 5, b.data());
    return b;
  };
  // Row 5 is the glyph's top row and takes the last stored row: 5100 >> 8 = 19. Row 6 takes the
  // first one: 2550 >> 8 = 9.
  EXPECT_EQ(at(5)[3].Alpha(), uint32_t((255 * 20) >> 8));
  EXPECT_EQ(at(6)[1].Alpha(), uint32_t((255 * 10) >> 8));
  EXPECT_EQ(s->entryCount, 2);
  EXPECT_EQ(s->entries[0].left, 1);  // sorted by left x
  EXPECT_EQ(at(7)[3].Alpha(), 0u);
  EXPECT_EQ(at(4)[3].Alpha(), 0u);
  fill.FreeRenderData();
  EXPECT_EQ(s->entries, nullptr);
}

}  // namespace
}  // namespace vxm
