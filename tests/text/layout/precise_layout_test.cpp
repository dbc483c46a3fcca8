// Layout with the advanced renderer: a field drawn with exact (fractional)
// advances measures its lines, wrap points, columns and extents with the
// same advances, so that what is laid out is what is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "player/input/key_event.h"
#include "player/player_globals.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/antialias/glyph_run_state.h"
#include "text/layout/text_paint_request.h"

namespace vxm::test {
namespace {

// 'a' and ' ' advance 100 of 1024 units: 23.4375 twips at 12 points, which
// whole advances count as 23.
FontSpec FractionalFont() {
  FontSpec f;
  f.glyphs = {{' ', 100}, {'a', 100}};
  return f;
}

constexpr double kExactAdvance = 240.0 * 100 / 1024;

class PreciseLayoutTest : public TextFieldTest {
 protected:
  void TearDown() override {
    TextFieldTest::TearDown();
    ReleaseTextAaSettings(ProcessPlayerGlobals());
  }
  // A field whose text area is width twips wide (the record adds 40 a side),
  // in a new movie of a new player.
  EditText* Field(int32_t width, uint16_t flags) {
    if (placed_) {
      TearDown();
      SetUp();
    }
    placed_ = true;
    tools::TextField record = Embedded(width + 80, 2000, flags);
    return Place(record, 8, FractionalFont());
  }
  // Advanced anti-aliasing with the grid fit, or normal anti-aliasing.
  void UseRenderer(EditText* field, bool advanced, uint32_t gridFit) {
    TextRenderSettings* settings = GetTextRenderSettings(object_);
    ASSERT_NE(settings, nullptr);
    settings->antiAliasType = advanced ? kAntiAliasAdvanced : kAntiAliasNormal;
    settings->gridFitType = gridFit;
    Draw(field);
  }
  void Draw(EditText* field) {
    object_->FreeRenderData();
    field->ResetDrawing();
    TextPaintRequest request;
    field->Draw(&request, nullptr, nullptr);
  }
  // The pens of the glyphs the last drawing handed over, in order.
  std::vector<float> DrawnPens() {
    std::vector<float> pens;
    for (FillRecord* f = object_->renderRecords; f != nullptr; f = f->chain) {
      if (f->kind != kFillGlyphSingle && f->kind != kFillGlyphChannels) continue;
      auto* state = static_cast<GlyphRunState*>(static_cast<GlyphRowState*>(f->kindData));
      for (int32_t i = 0; i < state->spanCount(); ++i) pens.push_back(state->span(i)->penX);
    }
    return pens;
  }
  bool placed_ = false;
};

// 21 cells are 483 twips with whole advances and 492.2 exact: a text area of
// 488 holds them on one line only in the first mode.
TEST_F(PreciseLayoutTest, TheWrapPointFollowsTheMeasuringMode) {
  struct Case {
    bool advanced;
    uint32_t gridFit;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {false, kTextGridNone, {u"aaaaaaaaaa aaaaaaaaaa"}},
      {true, kTextGridNone, {u"aaaaaaaaaa ", u"aaaaaaaaaa"}},
      {true, kTextGridSubpixel, {u"aaaaaaaaaa ", u"aaaaaaaaaa"}},
      {true, kTextGridPixel, {u"aaaaaaaaaa ", u"aaaaaaaaaa"}},  // the estimate shrinks first
  };
  for (const Case& c : cases) {
    EditText* field = Field(488, 0x0100 | 0x0040 | 0x0020);  // embedded, word wrap, multiline
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"aaaaaaaaaa aaaaaaaaaa"));
    UseRenderer(field, c.advanced, c.gridFit);
    EXPECT_EQ(field->GlyphPainter() != nullptr, c.advanced);
    EXPECT_EQ(Lines(field), c.lines) << (c.advanced ? "advanced" : "normal") << " grid fit " << c.gridFit;
    // Typing the 21st cell after a drawing reset measures in the same mode.
    ASSERT_TRUE(SetText(field, u"aaaaaaaaaa aaaaaaaaa"));
    Draw(field);
    EXPECT_EQ(Lines(field).size(), 1u);
    field->ResetDrawing();
    field->SetSelection(field->length, field->length, true);
    field->HandleKey(KeyEvent::Make('a', false));
    EXPECT_EQ(Lines(field), c.lines) << (c.advanced ? "advanced" : "normal") << " after typing";
  }
}

// A word wider than the field is cut where the width runs out: after 21
// whole advances of 23, or 20 exact ones of 23.4375 (pixel fitting refines
// the estimate first).
TEST_F(PreciseLayoutTest, ALongWordIsCutWhereTheExactWidthRunsOut) {
  const std::u16string word(30, u'a');
  struct Case {
    bool advanced;
    uint32_t gridFit;
    size_t firstLine;
  };
  for (const Case& c : {Case{false, kTextGridPixel, 21}, Case{true, kTextGridPixel, 20}, Case{true, kTextGridNone, 20}}) {
    EditText* field = Field(488, 0x0100 | 0x0040 | 0x0020);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, word + u" aaaa"));
    UseRenderer(field, c.advanced, c.gridFit);
    const std::vector<std::u16string> lines = Lines(field);
    ASSERT_EQ(lines.size(), 2u) << (c.advanced ? "advanced" : "normal");
    EXPECT_EQ(lines[0], word.substr(0, c.firstLine)) << (c.advanced ? "advanced" : "normal") << " " << c.gridFit;
    EXPECT_EQ(lines[1], word.substr(c.firstLine) + u" aaaa");
  }
}

TEST_F(PreciseLayoutTest, ColumnsAndTextWidthUseExactAdvances) {
  struct Case {
    bool advanced;
    double advance;
  };
  for (const Case& c : {Case{false, 23.0}, Case{true, kExactAdvance}}) {
    EditText* field = Field(4000, 0x0100);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"aaaa aaaa"));
    UseRenderer(field, c.advanced, kTextGridNone);
    const double x0 = field->GetColumnX(0, 0, nullptr, false, nullptr);
    for (int32_t column = 1; column < 9; ++column) {
      EXPECT_NEAR(field->GetColumnX(0, column, nullptr, false, nullptr) - x0, column * c.advance, 0.01)
          << "column " << column << (c.advanced ? " advanced" : " normal");
    }
    // The line's end and the extent are its exact width truncated; the
    // caret's column under an x is found on the same positions.
    EXPECT_EQ(field->GetColumnX(0, 9, nullptr, false, nullptr) - x0, double(int32_t(9 * c.advance)));
    EXPECT_EQ(field->GetTextWidth(), int32_t(9 * c.advance));
    const int32_t seventh = int32_t(x0 + 7 * c.advance);
    EXPECT_EQ(field->ColumnAtX(0, seventh, false), 7) << (c.advanced ? "advanced" : "normal");
  }
}

// The glyphs are drawn at the columns' positions: every pen lies where the
// layout puts its column, whatever the grid fit.
TEST_F(PreciseLayoutTest, DrawingAndLayoutAgree) {
  for (uint32_t gridFit : {kTextGridNone, kTextGridPixel, kTextGridSubpixel}) {
    EditText* field = Field(4000, 0x0100);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"aaaa aaaaaaa aa"));
    UseRenderer(field, true, gridFit);
    ASSERT_NE(field->GlyphPainter(), nullptr);
    const std::vector<float> pens = DrawnPens();
    ASSERT_EQ(pens.size(), 15u) << "grid fit " << gridFit;
    const double x0 = field->GetColumnX(0, 0, nullptr, false, nullptr);
    for (int32_t column = 1; column < 15; ++column) {
      const double laidOut = field->GetColumnX(0, column, nullptr, false, nullptr) - x0;
      EXPECT_NEAR(pens[size_t(column)] - pens[0], laidOut, 0.5) << "column " << column << ", grid fit " << gridFit;
    }
  }
}

}  // namespace
}  // namespace vxm::test
