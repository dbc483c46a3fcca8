// Static text: glyphs of embedded fonts drawn in their records' colours at
// their positions, masks, selection highlights, glyph metrics, and damaged
// records and fonts that draw what they can without crashing.
#include <cstring>
#include <functional>
#include <vector>

#include "display_tree_fixture.h"
#include "player/movie/character.h"
#include "player/display/static_text_selection.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {
namespace {

using tools::FontGlyph;
using tools::GlyphEntry;
using tools::StaticText;
using tools::TextRecord;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr uint32_t kWhite = 0xFFFFFFFF;

struct PixelBox {
  int x0, y0, x1, y1;  // pixels, exclusive ends
  uint32_t argb;
};

class StaticTextTest : public DisplayTreeTest {
 protected:
  // A glyph filling (x0, y0)-(x1, y1) of its em square (y up is negative).
  static FontGlyph Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t code = 'A', int16_t advance = 0) {
    ShapeRecords r(ShapeFormat::ForCode(32), 1, 0);
    r.StyleChange(ShapeRecords::Change{{{x0, y0}}, 1u, {}, {}, nullptr, -1});
    r.Line(x1 - x0, 0).Line(0, y1 - y0).Line(x0 - x1, 0).Line(0, y0 - y1);
    r.EndShape();
    FontGlyph g;
    g.shape = r.Finish(true);
    g.code = code;
    g.advance = advance;
    return g;
  }
  // Glyph 0 fills its em square, glyph 1 its left half.
  static std::vector<FontGlyph> TwoGlyphs(int32_t em) {
    return {Box(0, -em, em, 0, 'A'), Box(0, -em, em / 2, 0, 'B')};
  }
  static tools::EncodedTag FontTag(uint16_t code, uint16_t id, const std::vector<FontGlyph>& glyphs,
                                   uint8_t flags = 0) {
    if (code == 10) return tools::EncodeFont(id, glyphs);
    tools::FontWithLayout f;
    f.code = code;
    f.id = id;
    f.flags = flags;
    f.name = "Boxes";
    f.glyphs = glyphs;
    f.ascent = 1024;
    f.descent = 256;
    return tools::EncodeFontWithLayout(f);
  }

 public:
  static TextRecord Record(std::optional<uint16_t> font, uint16_t height, std::optional<Rgba> colour,
                           std::optional<int16_t> x, std::optional<int16_t> y, std::vector<GlyphEntry> glyphs) {
    TextRecord r;
    r.fontId = font;
    r.height = height;
    r.color = colour;
    r.xOffset = x;
    r.yOffset = y;
    r.glyphs = std::move(glyphs);
    return r;
  }
  static StaticText Text(uint16_t code, std::vector<TextRecord> records) {
    StaticText t;
    t.code = code;
    t.id = 2;
    t.bounds = {0, 800, 0, 800, -1};
    t.matrix = tools::MatrixRecord{};
    t.records = std::move(records);
    return t;
  }

 protected:
  // Plays a movie of the tags and a placement of character 2 (and any
  // further placements), and draws it.
  Sprite* Show(int version, std::vector<tools::EncodedTag> tags, std::vector<tools::Placement> places = {}) {
    MovieBuilder b(version);
    b.FrameRect({0, kSize * 20, 0, kSize * 20, -1});
    for (auto& t : tags) b.tags().Tag(t);
    if (places.empty()) places.push_back(PlaceAt(2, 1));
    for (auto& p : places) b.tags().Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
    Sprite* s = Start(b.Build());
    Draw();
    return s;
  }
  // Boxes in order (later ones on top) over white.
  int MismatchesFrom(const std::vector<PixelBox>& boxes, int tolerance = 8) {
    return Mismatches(
        [&](int x, int y) {
          uint32_t c = kWhite;
          for (const PixelBox& b : boxes)
            if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) c = b.argb;
          return c;
        },
        tolerance);
  }
  // A fresh player and stage for the next case.
  void Reset() {
    DisplayTreeTest::TearDown();
    DisplayTreeTest::SetUp();
  }
  DisplayObject* TextObject() { return At(list().root->firstChild, 1); }
};

// 200 twips high = 10 pixels at 20 twips a pixel; the baseline at y = 300
// twips (15 px), the first glyph at x = 20 twips (1 px).
std::vector<TextRecord> ThreeGlyphLine(uint16_t font, Rgba colour) {
  return {StaticTextTest::Record(font, 200, colour, 20, 300, {{0, 240}, {1, 240}, {0, 240}})};
}

TEST_F(StaticTextTest, GlyphsDrawInTheRecordColourAtTheAdvancedPositions) {
  struct Case {
    const char* what;
    int version;
    uint16_t fontCode;
    uint16_t textCode;
    int32_t em;
  };
  const Case cases[] = {
      {"font 10, text 11", 6, 10, 11, 1024},
      {"font 48, text 11", 7, 48, 11, 1024},
      {"font 48, text 33", 8, 48, 33, 1024},
      {"font 75, text 33 (em 20480, version 8 scale)", 8, 75, 33, 20480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(c.version, {FontTag(c.fontCode, 1, TwoGlyphs(c.em)), tools::EncodeStaticText(Text(c.textCode,
                                                                          ThreeGlyphLine(1, kRed)))});
    EXPECT_EQ(MismatchesFrom({{1, 5, 11, 15, 0xFFFF0000}, {13, 5, 18, 15, 0xFFFF0000}, {25, 5, 35, 15, 0xFFFF0000}}),
              0);
    Reset();
  }
}

TEST_F(StaticTextTest, LaterRecordsChangeColourAndPositionAndKeepTheFont) {
  // The second record sets a colour and a y offset only: the glyphs carry
  // on from the advanced x in the same font and height.
  Show(6, {FontTag(48, 1, TwoGlyphs(1024)),
           tools::EncodeStaticText(Text(11, {Record(1, 200, kRed, 20, 300, {{0, 240}}),
                                             Record(std::nullopt, 0, kBlue, std::nullopt, 600, {{1, 240}})}))});
  EXPECT_EQ(MismatchesFrom({{1, 5, 11, 15, 0xFFFF0000}, {13, 20, 18, 30, 0xFF0000FF}}), 0);
}

TEST_F(StaticTextTest, TheHeightScalesTheGlyphsAndTheTextMatrixMovesThem) {
  StaticText t = Text(11, {Record(1, 400, kRed, 0, 400, {{0, 0}})});  // 20 px square
  t.matrix = tools::MatrixRecord::Translate(100, 60);                  // +5 px, +3 px
  Show(6, {FontTag(48, 1, TwoGlyphs(1024)), tools::EncodeStaticText(t)});
  EXPECT_EQ(MismatchesFrom({{5, 3, 25, 23, 0xFFFF0000}}), 0);
}

TEST_F(StaticTextTest, FixedScaleOfTheLargeEmSquareUsesTheWholeQuotient) {
  // Below version 8 the scale is (65536 / 20480) x height = 3 x height in
  // 16.16: a 20480-unit glyph at height 20480 twips is 0.9375 of it, so a
  // 40-pixel text height gives a 37.5-pixel square.
  Show(7, {FontTag(75, 1, TwoGlyphs(20480)),
           tools::EncodeStaticText(Text(11, {Record(1, 800, kRed, 0, 800, {{0, 0}})}))});
  // 800 twips x 3 x 20480 / 65536 = 750 twips = 37.5 px: rows 2.5 .. 40.
  EXPECT_EQ(MismatchesFrom({{0, 3, 37, 40, 0xFFFF0000}}, 140), 0);
  EXPECT_EQ(Pixel(36, 20), 0xFFFF0000u);
  EXPECT_EQ(Pixel(38, 20), kWhite);
}

TEST_F(StaticTextTest, GlyphsOfUnknownFontsAndIndexesPastTheFontAreSkipped) {
  struct Case {
    const char* what;
    uint16_t fontCode;
    std::vector<TextRecord> records;
    std::vector<PixelBox> expected;
  };
  const Case cases[] = {
      {"an unknown font leaves the record undrawn until a known font comes",
       48,
       {Record(9, 200, kRed, 20, 300, {{0, 240}}), Record(std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt,
                                                          {{0, 240}}),
        Record(1, 200, std::nullopt, std::nullopt, std::nullopt, {{0, 240}})},
       {{25, 5, 35, 15, 0xFFFF0000}}},
      {"an index past the glyph count draws nothing but still advances",
       48,
       {Record(1, 200, kRed, 20, 300, {{2, 240}, {7, 240}, {0, 240}})},
       {{25, 5, 35, 15, 0xFFFF0000}}},
      {"a font without a glyph count is bounded by its offset table",
       10,
       {Record(1, 200, kRed, 20, 300, {{1, 240}, {2, 240}, {0, 240}})},
       {{1, 5, 6, 15, 0xFFFF0000}, {25, 5, 35, 15, 0xFFFF0000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(6, {FontTag(c.fontCode, 1, TwoGlyphs(1024)), tools::EncodeStaticText(Text(11, c.records))});
    EXPECT_EQ(MismatchesFrom(c.expected), 0);
    Reset();
  }
}

TEST_F(StaticTextTest, AStaticTextMaskRevealsOnlyWhatLiesUnderItsGlyphs) {
  // Depth 1: the text as a mask over depth 2; depth 2: a blue square over
  // the whole stage.
  tools::Placement mask = PlaceAt(2, 1);
  mask.clipDepth = 2;
  Show(6,
       {FontTag(48, 1, TwoGlyphs(1024)), tools::EncodeStaticText(Text(11, ThreeGlyphLine(1, kRed))),
        Solid(3, kBlue, 0, 0, kSize * 20, kSize * 20)},
       {mask, PlaceAt(3, 2)});
  EXPECT_EQ(MismatchesFrom({{1, 5, 11, 15, 0xFF0000FF}, {13, 5, 18, 15, 0xFF0000FF}, {25, 5, 35, 15, 0xFF0000FF}}),
            0);
  ASSERT_NE(TextObject()->renderRecords, nullptr);
  EXPECT_EQ(TextObject()->renderRecords->kind, kFillClipMask);
  EXPECT_EQ(TextObject()->renderRecords->chain, nullptr);  // one fill for every glyph
}

// A 10-glyph line of narrow glyphs (3 px bars in 4 px advances) in a font
// with layout; glyph metrics give each glyph its advance as the box.
class SelectionTest : public StaticTextTest {
 protected:
  void ShowLine() {
    // Glyph: 0..768 of a 1024 em wide, full height; advance 1024 (4 px at
    // 80 twips). Ascent 1024, descent 0.
    tools::FontWithLayout f;
    f.code = 48;
    f.id = 1;
    f.flags = 0x80;
    f.name = "Bars";
    f.glyphs = {Box(0, -1024, 768, 0, 'I', 1024)};
    f.ascent = 1024;
    f.descent = 0;
    std::vector<GlyphEntry> glyphs(10, GlyphEntry{0, 80});
    Show(6, {tools::EncodeFontWithLayout(f),
             tools::EncodeStaticText(Text(11, {Record(1, 80, kRed, 0, 200, glyphs)}))});
  }
};

TEST_F(SelectionTest, SelectedGlyphsGetAHighlightBehindThemAndNothingElseDoes) {
  ShowLine();
  DisplayObject* o = TextObject();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(MismatchesFrom({{0, 6, 3, 10, 0xFFFF0000}, {4, 6, 7, 10, 0xFFFF0000}, {8, 6, 11, 10, 0xFFFF0000},
                            {12, 6, 15, 10, 0xFFFF0000}, {16, 6, 19, 10, 0xFFFF0000}, {20, 6, 23, 10, 0xFFFF0000},
                            {24, 6, 27, 10, 0xFFFF0000}, {28, 6, 31, 10, 0xFFFF0000}, {32, 6, 35, 10, 0xFFFF0000},
                            {36, 6, 39, 10, 0xFFFF0000}},
                           40),
            0);
  o->SetTextSelection(10, 2, 4, true);
  Draw();
  // The highlight is each glyph's box grown by 32 em units (1/8 px at this
  // size): the gaps between glyphs 2..4 turn yellow, the others stay white.
  for (int glyph = 0; glyph < 10; ++glyph) {
    const uint32_t gap = Pixel(glyph * 4 + 3, 8);
    const uint32_t bar = Pixel(glyph * 4 + 1, 8);
    EXPECT_EQ(bar, 0xFFFF0000u) << "glyph " << glyph;
    // (A neighbour's highlight may reach 1/8 px into a gap.)
    EXPECT_LE(Distance(gap, glyph >= 2 && glyph <= 4 ? 0xFFFFFF00u : kWhite), 40) << "glyph " << glyph;
  }
  o->SetTextSelection(10, 3, 3, false);
  Draw();
  EXPECT_LE(Distance(Pixel(3 * 4 + 3, 8), kWhite), 40);
  EXPECT_LE(Distance(Pixel(2 * 4 + 3, 8), 0xFFFFFF00u), 40);
}

TEST_F(SelectionTest, SelectionRangesAndRecordsFollowTheirRules) {
  ShowLine();
  DisplayObject* o = TextObject();
  ASSERT_NE(o, nullptr);
  struct Case {
    uint32_t count, from, to;
    bool applies;
  };
  const Case cases[] = {
      {10, 0, 9, true}, {10, 4, 4, true}, {10, 5, 4, false}, {10, 0, 10, false}, {10, 10, 10, false},
  };
  for (const Case& c : cases) {
    o->SetTextSelection(c.count, 0, 9, false);
    o->SetTextSelection(c.count, c.from, c.to, true);
    auto* s = static_cast<const StaticTextSelection*>(o->extras().staticTextSelection);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->selectedCount, c.applies ? c.to - c.from + 1 : 0u) << c.from << ".." << c.to;
  }
  // A record of another glyph count is replaced by a zeroed one that keeps the colour.
  StaticTextSelection* first = o->EnsureTextSelection(10);
  ASSERT_NE(first, nullptr);
  first->blue = 77;
  first->bytes()[1] = 1;
  EXPECT_EQ(o->EnsureTextSelection(10), first);
  StaticTextSelection* other = o->EnsureTextSelection(12);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->glyphCount, 12u);
  EXPECT_EQ(other->blue, 77);
  EXPECT_EQ(other->bytes()[1], 0);
  // Objects that are no static text refuse a selection.
  Reset();
  Show(6, {Solid(2, kBlue, 0, 0, 100, 100)});
  EXPECT_EQ(TextObject()->EnsureTextSelection(3), nullptr);
}

TEST_F(StaticTextTest, GlyphMetricsComeFromTheLayoutBlock) {
  tools::FontWithLayout f;
  f.code = 48;
  f.id = 1;
  f.flags = 0x80 | 0x04;  // layout, wide codes
  f.name = "Metrics";
  f.glyphs = {Box(0, -10, 10, 0, 0x263A, 700), Box(0, -10, 10, 0, 'x', 300)};
  f.ascent = 900;
  f.descent = 200;
  Show(6, {tools::EncodeFontWithLayout(f), FontTag(48, 4, TwoGlyphs(1024), 0x00),
           tools::EncodeStaticText(Text(11, ThreeGlyphLine(1, kRed)))});
  DisplayObject* o = TextObject();
  Character* layout = o->character->movie->FindCharacter(1);
  Character* plain = o->character->movie->FindCharacter(4);
  SRect box;
  ASSERT_TRUE(o->GetStaticGlyphMetrics(layout, 1, &box));
  EXPECT_EQ(box.xmin, 0);
  EXPECT_EQ(box.xmax, 300);
  EXPECT_EQ(box.ymin, -900);
  EXPECT_EQ(box.ymax, 200);
  ASSERT_TRUE(o->GetStaticGlyphMetrics(layout, 0, &box));
  EXPECT_EQ(box.xmax, 700);
  EXPECT_FALSE(o->GetStaticGlyphMetrics(layout, 2, &box));   // past the glyphs
  EXPECT_FALSE(o->GetStaticGlyphMetrics(plain, 0, &box));    // no layout
  EXPECT_FALSE(o->GetStaticGlyphMetrics(o->character, 0, &box));  // no font
}

TEST_F(StaticTextTest, DamagedTextAndFontDataNeverReadPastTheirTags) {
  // Every truncation and every single-byte corruption of the text and font
  // tags builds without faults (the sanitizer run checks the reads).
  const tools::EncodedTag font = FontTag(48, 1, TwoGlyphs(1024), 0x80);
  StaticText t = Text(33, {Record(1, 200, kRed, 20, 300, {{0, 240}, {1, 240}}),
                           Record(std::nullopt, 0, kBlue, std::nullopt, 600, {{1, -100}})});
  const tools::EncodedTag text = tools::EncodeStaticText(t);
  auto variants = [](const tools::EncodedTag& tag) {
    std::vector<tools::EncodedTag> out;
    for (size_t n = 2; n < tag.body.size(); ++n) out.push_back({tag.code, tools::Bytes(tag.body.begin(), tag.body.begin() + n)});
    for (size_t i = 2; i < tag.body.size(); ++i) {
      tools::EncodedTag damaged = tag;
      damaged.body[i] ^= 0xA5;
      out.push_back(damaged);
    }
    return out;
  };
  int drawn = 0;
  for (const tools::EncodedTag& badText : variants(text)) {
    Show(8, {font, badText});
    drawn += TextObject() != nullptr;
    Reset();
  }
  for (const tools::EncodedTag& badFont : variants(font)) {
    Show(8, {badFont, text});
    if (TextObject() != nullptr) TextObject()->SetTextSelection(3, 0, 2, true), Draw();
    Reset();
  }
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace vxm::test
