/*
 * Drives the glyph painter on a small text field and checks what it leaves behind. Begin sets up
 * the bounds and the fill, DrawGlyph makes sure that a distance field of the right level is cached
 * and adds one span per glyph to the run state, and StepTo on that state renders the images of the
 * rows reached. The tests read the spans, the two caches and the font's remembered table to see
 * which path was taken. Painter, settings and font are shared by pointer, so their lifetimes
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/antialias/advanced_glyph_painter_field.h"
#include "text/antialias/advanced_glyph_painter_key.h"
#include "text/antialias/glyph_cache.h"
#include "text/antialias/glyph_run_state.h"
#include "text/layout/text_paint_request.h"

namespace vxm::test {
namespace {

class AdvancedGlyphPainterTest : public TextFieldTest {
 protected:
  void SetUp() override {
    TextFieldTest::SetUp();
    tools::TextField record = Embedded(4000, 1600, 0x0100 | 0x0008);
    record.color = tools::Rgba{255, 0, 0, 128};
    record.initialText = std::optional<std::string>("ab");
    field_ = Place(record);
    ASSERT_NE(field_, nullptr);
    font_ = movie_->FindCharacter(1);
    ASSERT_NE(font_, nullptr);
    hash_ = FontDataHash(font_);
    settings_ = GetTextAaSettings(player_);
    ASSERT_NE(settings_, nullptr);
    // 20 twips make a pixel, so the size 240 used in most calls means 12 pixels.
    SMatrix::SetFloatScale(0.05f, 0.05f, &pixels_);  // twips to device pixels
  }
  void TearDown() override {
    // The base goes first: the settings are released only after the player and movie that used
    // them have been torn down.
    TextFieldTest::TearDown();
    ReleaseTextAaSettings(ProcessPlayerGlobals());  // the bare core's settings
  }
  // Asks the cache for the field of 'a' at one level. The key holds no text size, which is why one
  // field can serve several sizes.
  bool FieldCached(uint32_t level) {
    uint32_t key[3];
    GlyphFieldKey(*settings_, hash_, 'a', level, key);
    int found = 0;
    Lookup(settings_->engine, settings_->OpenDistanceFieldCache(), key, 1, &found);
    return found != 0;
  }
  static constexpr uint8_t kBlack[4] = {0, 0, 0, 255};

  EditText* field_ = nullptr;
  Character* font_ = nullptr;
  uint32_t hash_ = 0;
  AaSettings* settings_ = nullptr;
  SMatrix pixels_;
};

// 'Q' is not in the font. It counts as skipped and adds no span, and the painter goes on to draw
// the next glyph.
TEST_F(AdvancedGlyphPainterTest, AMissingGlyphDrawsNothing) {
  AaGlyphPainter painter(settings_, object_, field_, &pixels_, nullptr, nullptr);
  ASSERT_NE(painter.Begin(false, true, nullptr), nullptr);
  painter.DrawGlyph(font_, hash_, 'Q', kBlack, 240, 100, 200, false);
  EXPECT_EQ(painter.spansAdded, 0u);
  EXPECT_EQ(painter.glyphsSkipped, 1u);
  painter.DrawGlyph(font_, hash_, 'a', kBlack, 240, 100, 200, false);
  EXPECT_EQ(painter.spansAdded, 1u);
  ASSERT_NE(painter.state(), nullptr);
  EXPECT_EQ(painter.state()->spanCount(), 1);
}

// The level depends on the pixel size: 560 / 20 = 28 gives level 7 even though the movie's maximum
// is 4, and 540 / 20 = 27 gives level 4. A cached level 7 field is used for smaller text instead
// of building a level 4 one.
TEST_F(AdvancedGlyphPainterTest, FromTwentyEightPixelsTheFieldIsLevelSevenAndServesSmallerText) {
  AaGlyphPainter painter(settings_, object_, field_, &pixels_, nullptr, nullptr);
  ASSERT_NE(painter.Begin(false, true, nullptr), nullptr);
  ASSERT_EQ(movie_->aaMaxLevel, 4u);
  painter.DrawGlyph(font_, hash_, 'a', kBlack, 560, 100, 800, true);  // 28 pixels
  EXPECT_TRUE(FieldCached(7));
  EXPECT_FALSE(FieldCached(4));
  painter.DrawGlyph(font_, hash_, 'a', kBlack, 240, 100, 800, true);  // 12 pixels: the fine field serves
  EXPECT_FALSE(FieldCached(4));
  EXPECT_EQ(settings_->OpenDistanceFieldCache()->entryCount, 1u);
  // A fine field replaces a coarse one.
  settings_->FlushCaches();
  // The caches were flushed just before, since the level 7 field would otherwise serve 27 pixels
  // too and no level 4 field would be made.
  painter.DrawGlyph(font_, hash_, 'a', kBlack, 540, 100, 800, true);  // 27 pixels
  EXPECT_TRUE(FieldCached(4));
  painter.DrawGlyph(font_, hash_, 'a', kBlack, 600, 100, 800, true);
  EXPECT_TRUE(FieldCached(7));
  EXPECT_FALSE(FieldCached(4));
  EXPECT_EQ(painter.spansAdded, 0u);  // placing only
  EXPECT_GT(painter.lastMetrics.xScale, 0.0f);
}

TEST_F(AdvancedGlyphPainterTest, PensSnapOnAxisAlignedTextOnly) {
  AaGlyphPainter painter(settings_, object_, field_, &pixels_, nullptr, nullptr);
  ASSERT_NE(painter.Begin(false, true, nullptr), nullptr);
  ASSERT_EQ(painter.GetEffectiveGridFit(), kTextGridPixel);
  painter.DrawGlyph(font_, hash_, 'a', kBlack, 240, 205, 413, false);  // (10.25, 20.65)
  GlyphRunState* state = painter.state();
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->spanCount(), 1);
  // 205 / 20 = 10.25, and round(8 * 10.25 + 4) / 8 = 86 / 8 = 10.75: half a pixel is added, then
  // the pen snaps to eighths. Vertically, with y pointing up, -20.65 snaps to the whole pixel -21.
  // The size is kept in quarter pixels, so 12 becomes 48.
  EXPECT_FLOAT_EQ(state->span(0)->penX, 10.75f);  // round(8 x + 4) / 8
  EXPECT_FLOAT_EQ(state->span(0)->penY, -21.0f);
  EXPECT_EQ(state->span(0)->sizeQuarters, 48u);
  painter.SetGridFit(kTextGridNone);
  painter.DrawGlyph(font_, hash_, 'a', kBlack, 240, 205, 413, false);
  // Without grid fit both axes snap to quarters: 43 / 4 = 10.75 across and -83 / 4 = -20.75 down.
  // The half pixel is still added to x only.
  EXPECT_FLOAT_EQ(state->span(1)->penX, 10.75f);  // round(4 x + 2) / 4
  EXPECT_FLOAT_EQ(state->span(1)->penY, -20.75f);

  // Rotated by 30 degrees: the pen stays where the matrix puts it.
  SMatrix rotated;
  SMatrix::SetFloatRotation(30.0f, &rotated);
  SMatrix scaled;
  SMatrix::Concat(&pixels_, &rotated, &scaled);
  rotated = scaled;
  AaGlyphPainter turned(settings_, object_, field_, &rotated, nullptr, nullptr);
  ASSERT_NE(turned.Begin(false, true, nullptr), nullptr);
  turned.DrawGlyph(font_, hash_, 'a', kBlack, 240, 205, 413, false);
  ASSERT_NE(turned.state(), nullptr);
  ASSERT_EQ(turned.state()->spanCount(), 1);
  const float c = std::cos(30.0f * 3.14159265f / 180.0f), s = std::sin(30.0f * 3.14159265f / 180.0f);
  // About -1.45 and -23.01. Neither the snapping nor the half pixel applies here, and the angle
  // comes out negative because y is flipped.
  EXPECT_NEAR(turned.state()->span(0)->penX, (c * 205 - s * 413) / 20, 0.01);
  EXPECT_NEAR(turned.state()->span(0)->penY, -(s * 205 + c * 413) / 20, 0.01);
  EXPECT_NEAR(turned.angle, -30.0f * 3.14159265f / 180.0f, 1e-5);
}

TEST_F(AdvancedGlyphPainterTest, LightRecordsOnlyAboveLuminanceTwoHundred) {
  AaGlyphPainter painter(settings_, object_, field_, &pixels_, nullptr, nullptr);
  ASSERT_NE(painter.Begin(false, true, nullptr), nullptr);
  const uint8_t grey200[4] = {200, 200, 200, 255}, white[4] = {255, 255, 255, 255};
  painter.DrawGlyph(font_, hash_, 'a', grey200, 240, 100, 400, false);
  painter.DrawGlyph(font_, hash_, 'a', white, 240, 300, 400, false);
  GlyphRunState* state = painter.state();
  ASSERT_EQ(state->spanCount(), 2);
  EXPECT_EQ(state->RecordOf(*state->span(0)).colorType, kAaDarkText);
  EXPECT_EQ(state->RecordOf(*state->span(1)).colorType, kAaLightText);
  EXPECT_EQ(state->span(1)->color, 0xFFFFFFFFu);
  // "Box" has no table of its own: the fallback row of its selector (0).
  EXPECT_EQ(font_->aaFontTable, FindFontTable(&settings_->builtinTables, "Courier New", 0));
}

// Three things must hold for coloured sub-pixels: the settings turn them on, the caller does not
// forbid them, and the text is not rotated. Begin settles this for the whole run and shows it in
// the kind of the fill.
TEST_F(AdvancedGlyphPainterTest, SubPixelOutputOnlyWhenAllowedAndUpright) {
  // Has to be set before Begin, which picks the fill kind.
  settings_->subPixel = 1;  // as when the system smooths with coloured sub-pixels
  struct Case {
    bool noSubPixel;
    float degrees;
    uint8_t kind;
  } cases[] = {{false, 0, kFillGlyphChannels}, {true, 0, kFillGlyphSingle}, {false, 10, kFillGlyphSingle}};
  for (const Case& c : cases) {
    SMatrix m = pixels_;
    if (c.degrees != 0) {
      SMatrix r, out;
      SMatrix::SetFloatRotation(c.degrees, &r);
      SMatrix::Concat(&m, &r, &out);
      m = out;
    }
    AaGlyphPainter painter(settings_, object_, field_, &m, nullptr, nullptr);
    FillRecord* fill = painter.Begin(false, c.noSubPixel, nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->kind, c.kind) << c.noSubPixel << " " << c.degrees;
    EXPECT_EQ(painter.subPixel, c.kind == kFillGlyphChannels ? 1u : 0u);
    EXPECT_NE(painter.state(), nullptr);
    EXPECT_FALSE(painter.bounds.IsEmpty());
  }
  settings_->subPixel = 0;
  // Bounds only: no fill.
  AaGlyphPainter measuring(settings_, object_, field_, &pixels_, nullptr, nullptr);
  // Measuring returns no fill, so null is the expected result here and not a failure; the bounds
  // are still worked out.
  EXPECT_EQ(measuring.Begin(true, false, nullptr), nullptr);
  EXPECT_FALSE(measuring.bounds.IsEmpty());
}

// A rotated glyph image belongs to its span alone and never enters the image cache, hence the
// single reference and the empty cache.
TEST_F(AdvancedGlyphPainterTest, RotatedGlyphImagesAreNotCached) {
  SMatrix r, m;
  SMatrix::SetFloatRotation(20.0f, &r);
  SMatrix::Concat(&pixels_, &r, &m);
  AaGlyphPainter painter(settings_, object_, field_, &m, nullptr, nullptr);
  ASSERT_NE(painter.Begin(false, true, nullptr), nullptr);
  painter.DrawGlyph(font_, hash_, 'a', kBlack, 240, 400, 400, false);
  GlyphRunState* state = painter.state();
  ASSERT_EQ(state->spanCount(), 1);
  // Images are made while stepping through the rows, so the state has to reach a row inside the
  // glyph before there is an image to look at.
  const int32_t row = state->span(0)->firstRow + 1;
  state->StepTo(row);
  ASSERT_EQ(state->activeCount(), 1);
  EXPECT_EQ(state->imagesRendered, 1u);
  EXPECT_EQ(state->span(0)->image->refCount, 1u);  // the span's only
  EXPECT_EQ(settings_->OpenGlyphImageCache()->entryCount, 0u);
}

TEST_F(AdvancedGlyphPainterTest, AMoviesOwnTableIsNotKeptInTheFont) {
  // The movie's tables go when it unloads; the font (maybe another movie's)
  // must not keep a pointer into them.
  AaFontTableList* own = MovieFontTables(movie_);
  ASSERT_NE(own, nullptr);
  auto* table = new AaFontTable("Box", 0);
  AaTableRecord r;
  r.size = 12;
  r.insideCutoff = 0.3f;
  table->AddRecord(r);
  // The list owns the table from here on, and it goes with the movie.
  own->Append(table);
  AaGlyphPainter painter(settings_, object_, field_, &pixels_, nullptr, nullptr);
  ASSERT_NE(painter.Begin(false, true, nullptr), nullptr);
  painter.DrawGlyph(font_, hash_, 'a', kBlack, 240, 100, 400, false);
  ASSERT_EQ(painter.state()->spanCount(), 1);
  EXPECT_EQ(painter.state()->RecordOf(*painter.state()->span(0)).insideCutoff, 0.3f);
  // Read before Unload, since font_ is one of the characters that Unload frees.
  EXPECT_EQ(font_->aaFontTable, nullptr);
  movie_->Unload();  // frees the movie's tables (and its characters)
  EXPECT_EQ(movie_->aaFontTables, nullptr);
}

// Goes through the field's own Draw instead of calling the painter directly. The spans have to be
// found from the object's render records, where the finished fill is chained.
TEST_F(AdvancedGlyphPainterTest, AFieldDrawsItsGlyphsAsSpansWithPremultipliedColour) {
  EXPECT_FALSE(IsAdvancedAntiAliasing(object_));  // without a settings record: normal
  GetTextRenderSettings(object_)->antiAliasType = kAntiAliasUnset;  // as antiAliasType writes it
  ASSERT_TRUE(IsAdvancedAntiAliasing(object_));  // unset in version 8: advanced
  TextPaintRequest request;
  field_->Draw(&request, nullptr, nullptr);
  ASSERT_NE(field_->GlyphPainter(), nullptr);
  GlyphRunState* state = nullptr;
  for (FillRecord* f = object_->renderRecords; f != nullptr; f = f->chain) {
    // kindData holds a pointer to the base type GlyphRowState, so it is cast back to that first
    // and only then to the derived state.
    if (f->kind == kFillGlyphSingle || f->kind == kFillGlyphChannels)
      state = static_cast<GlyphRunState*>(static_cast<GlyphRowState*>(f->kindData));
  }
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->spanCount(), 2);  // "ab"
  // Half-transparent red: red 255 x 129 / 256 = 128.
  EXPECT_EQ(state->span(0)->color, 0x80800000u);
  EXPECT_EQ(state->span(0)->glyphCode, 'a');
  EXPECT_EQ(state->span(1)->glyphCode, 'b');
  // 'a' advances 512 / 1024 of 240 twips; the bare core's device is in twips.
  EXPECT_NEAR(state->span(1)->penX - state->span(0)->penX, 120.0f, 0.125f);
  EXPECT_EQ(field_->GlyphPainter()->fill, nullptr);  // the fill stays with the object's drawing
}

TEST_F(AdvancedGlyphPainterTest, TheOutlineOfAGlyph) {
  GlyphOutlineHolder holder;
  ASSERT_TRUE(holder.Extract(font_, 'a', player_));
  const GlyphOutline& o = holder.outline();
  // The box glyph: a move and four lines, y negated, bounds of the box.
  ASSERT_EQ(o.segmentCount, 5u);
  EXPECT_EQ(o.contourCount, 1u);
  EXPECT_EQ(o.segments[0].kind, kSegmentMove);
  EXPECT_EQ(o.segments[1].kind, kSegmentLine);
  EXPECT_FLOAT_EQ(o.segments[0].y, 1024.0f);
  EXPECT_FLOAT_EQ(o.xMin, 0.0f);
  EXPECT_FLOAT_EQ(o.xMax, 512.0f);
  EXPECT_FLOAT_EQ(o.yMin, 0.0f);
  EXPECT_FLOAT_EQ(o.yMax, 1024.0f);
  EXPECT_FLOAT_EQ(o.emSize, 1024.0f);
  EXPECT_EQ(o.glyphCode, uint32_t{'a'});
  // A failed Extract also invalidates the holder, so the earlier outline, and the reference "o" to
  // it, must not be used after this.
  EXPECT_FALSE(holder.Extract(font_, 'Q', player_));
  EXPECT_FALSE(holder.valid());
}

}  // namespace
}  // namespace vxm::test
