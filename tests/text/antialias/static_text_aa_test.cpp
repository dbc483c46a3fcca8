// Static text and advanced anti-aliasing: which builds go through the
// distance-field painter (one span per glyph in a glyph fill) and which
// keep the outline edges, and what the spans carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_globals.h"
#include "player/display/render_state.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_edge.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/glyph_run_state.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {
namespace {

using tools::GlyphEntry;
using tools::TextRecord;

constexpr uint8_t kAdvanced = 0x40, kNormal = 0x00, kUnset = 0xC0;

struct Built {
  bool glyphFill = false;  // a glyph fill was opened
  int spans = 0;           // glyphs handed to the painter
  int outlineEdges = 0;    // edges of outline glyphs (not the glyph fill's area)
  uint32_t firstColour = 0;
};

class StaticTextAaTest : public TimelineTest {
 protected:
  void TearDown() override {
    TimelineTest::TearDown();
    ReleaseTextAaSettings(ProcessPlayerGlobals());  // the bare core's settings
  }

  // Font 1 (tag 48 with layout) of 512-unit boxes with the codes; static
  // text 2 of the records (height given in twips), its text-settings byte
  // when given, at depth 1 (a mask up to depth 5 when asked); its text
  // matrix moves the glyphs by textX twips.
  DisplayObject* Show(int version, std::optional<uint8_t> settings, uint16_t height = 400,
                      std::vector<uint16_t> codes = {'a', 'b', 'c'}, bool mask = false, int32_t textX = 0) {
    MovieBuilder b(version);
    tools::FontWithLayout font;
    font.id = 1;
    font.flags = 0x80;
    font.name = "Box";
    font.ascent = 800;
    font.descent = 224;
    for (uint16_t code : codes) font.glyphs.push_back(BoxGlyph(code, 512));
    b.tags().Tag(tools::EncodeFontWithLayout(font));
    TextRecord record;
    record.fontId = 1;
    record.height = height;
    record.color = tools::Rgba{200, 100, 50, 255};
    record.xOffset = 100;
    record.yOffset = 500;
    record.glyphs = {GlyphEntry{0, 300}, GlyphEntry{1, 300}, GlyphEntry{2, 300}};
    tools::StaticText text;
    text.id = 2;
    text.bounds = {0, 4000, 0, 2000, -1};
    text.records = {record};
    text.matrix = tools::MatrixRecord::Translate(textX, 0);
    b.tags().Tag(tools::EncodeStaticText(text));
    if (settings) b.tags().Tag(tools::EncodeTextRenderSettings(2, Bytes{*settings, 0, 0, 0, 0, 0, 0, 0, 0}));
    tools::Placement p;
    p.characterId = 2;
    p.depth = 1;
    if (mask) p.clipDepth = 5;
    b.tags().Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
    Sprite* s = Start(b.Build());
    return s != nullptr && s->displayObject != nullptr ? At(s->displayObject, 1) : nullptr;
  }

  // Builds the object's render data under the matrix (twips to pixels
  // scaled by sx, sy, with rotation terms b, c) and the colour transform.
  static Built Build(DisplayObject* o, double sx = 0.05, double sy = 0.05, double b = 0, double c = 0,
                     const SColorTransform* colours = nullptr) {
    Built out;
    o->FreeRenderData();
    RenderState state;
    SMatrix::SetIdentity(&state.matrix, true);
    SMatrix::SetFromDoubles(&state.matrix, sx, b, c, sy, 0, 0);
    if (colours != nullptr) state.colorTransform = *colours;
    o->BuildStaticText(state);
    FillRecord* glyphFill = nullptr;
    for (FillRecord* f = o->renderRecords; f != nullptr; f = f->chain) {
      if (f->kind != kFillGlyphSingle && f->kind != kFillGlyphChannels) continue;
      glyphFill = f;
      out.glyphFill = true;
      auto* run = static_cast<GlyphRunState*>(static_cast<GlyphRowState*>(f->kindData));
      out.spans = run != nullptr ? run->spanCount() : 0;
      if (out.spans > 0) out.firstColour = run->span(0)->color;
    }
    for (RasterEdge* e = o->edgeList; e != nullptr; e = e->next)
      if (glyphFill == nullptr || (e->fill0 != glyphFill && e->fill1 != glyphFill)) ++out.outlineEdges;
    return out;
  }
};

TEST_F(StaticTextAaTest, TheTextsSettingsAndMovieVersionDecide) {
  struct Case {
    const char* what;
    int version;
    std::optional<uint8_t> settings;
    bool advanced;
  };
  const Case cases[] = {
      {"advanced, version 8", 8, kAdvanced, true},
      {"advanced, version 6", 6, kAdvanced, true},
      {"advanced, version 5", 5, kAdvanced, false},
      {"unset, version 8", 8, kUnset, true},
      {"unset, version 7", 7, kUnset, false},
      {"normal", 8, kNormal, false},
      {"no settings record", 8, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayObject* o = Show(c.version, c.settings);
    ASSERT_NE(o, nullptr);
    const Built built = Build(o);
    EXPECT_EQ(built.glyphFill, c.advanced);
    EXPECT_EQ(built.spans, c.advanced ? 3 : 0);
    // A box glyph drawn from its outline is two edges (its sides; the
    // rasterizer keeps no horizontal edges).
    EXPECT_EQ(built.outlineEdges, c.advanced ? 0 : 6);
    TearDown();
    SetUp();
  }
}

TEST_F(StaticTextAaTest, OnlyUprightPositiveScalesOfUnmaskedTextTakeThePainter) {
  struct Case {
    const char* what;
    double sx, sy, b, c;
    bool advanced;
  };
  const Case cases[] = {
      {"scaled up", 0.1, 0.2, 0, 0, true},
      {"rotated", 0.035, 0.035, 0.035, -0.035, false},
      {"skewed", 0.05, 0.05, 0, 0.01, false},
      {"mirrored", -0.05, 0.05, 0, 0, false},
      {"upside down", 0.05, -0.05, 0, 0, false},
  };
  DisplayObject* o = Show(8, kAdvanced);
  ASSERT_NE(o, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Built built = Build(o, c.sx, c.sy, c.b, c.c);
    EXPECT_EQ(built.spans, c.advanced ? 3 : 0);
    EXPECT_EQ(built.outlineEdges > 0, !c.advanced);
  }
  // Output as vector paths keeps the outlines.
  o->displayList->edgeOwner.vectorOutput = true;
  EXPECT_FALSE(Build(o).glyphFill);
  o->displayList->edgeOwner.vectorOutput = false;
  // A script mask above the text, and a text that is itself a mask.
  o->parent->flags |= kObjScriptMask;
  EXPECT_EQ(Build(o).spans, 0);
  o->parent->flags &= ~uint32_t{kObjScriptMask};
  EXPECT_EQ(Build(o).spans, 3);
  TearDown();
  SetUp();
  DisplayObject* mask = Show(8, kAdvanced, 400, {'a', 'b', 'c'}, true);
  ASSERT_NE(mask, nullptr);
  EXPECT_FALSE(Build(mask).glyphFill);
}

TEST_F(StaticTextAaTest, TooLargeGlyphsAndGlyphsWithoutTheirOwnCodeKeepTheirOutlines) {
  // 5120 twips at scale 1 still goes to the painter; a twip more does not.
  DisplayObject* o = Show(8, kAdvanced, 5120);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(Build(o).spans, 3);
  Built larger = Build(o, 0.05 * 1.01, 0.05 * 1.01);
  EXPECT_TRUE(larger.glyphFill);
  EXPECT_EQ(larger.spans, 0);
  EXPECT_EQ(larger.outlineEdges, 6);
  TearDown();
  SetUp();
  // Glyph 2 carries the code of glyph 0: the painter, which finds glyphs by
  // code, would draw glyph 0 in its place.
  o = Show(8, kAdvanced, 400, {'a', 'b', 'a'});
  ASSERT_NE(o, nullptr);
  const Built built = Build(o);
  EXPECT_EQ(built.spans, 2);
  EXPECT_EQ(built.outlineEdges, 2);
}

TEST_F(StaticTextAaTest, TheGlyphFillCoversTheBoundsInTheObjectsSpaceNotTheTexts) {
  // The bounds (0..4000 twips across) lie in the object's space; the text
  // matrix moves only the glyphs. The fill's area is the bounds grown by 60
  // twips, at 20 twips a unit: -3 .. 203.
  DisplayObject* o = Show(8, kAdvanced, 400, {'a', 'b', 'c'}, false, 1000);
  ASSERT_NE(o, nullptr);
  const Built built = Build(o);
  ASSERT_EQ(built.spans, 3);
  std::vector<int> sides;
  for (RasterEdge* e = o->edgeList; e != nullptr; e = e->next) sides.push_back(std::min(e->x0, e->x1));
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(sides, (std::vector<int>{-3, 203}));
}

TEST_F(StaticTextAaTest, SpansCarryTheRecordColourThroughTheColourTransform) {
  DisplayObject* o = Show(8, kAdvanced);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(Build(o).firstColour, 0xFFC86432u);  // A, R, G, B
  SColorTransform half;
  half.SetIdentity();
  half.alphaMul = 128;  // half alpha
  half.blueAdd = 100;
  half.Classify();
  // Blue 50 + 100; alpha 255 x 128 / 256 = 127, the colours premultiplied
  // by (127 + 1) / 256.
  EXPECT_EQ(Build(o, 0.05, 0.05, 0, 0, &half).firstColour, 0x7F64324Bu);
}

}  // namespace
}  // namespace vxm::test
