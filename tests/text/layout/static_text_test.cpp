// The glyph walk of static text and the glyphs turned back into characters:
// glyph numbers, positions and colours, line separators between records,
// Shift-JIS codes, fonts without code tables and glyph hit tests.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/script/wide_buf.h"
#include "player/display/display_list.h"
#include "player/display/static_text_selection.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/layout/static_text.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {
namespace {

using tools::GlyphEntry;
using tools::TextRecord;

TextRecord Record(std::optional<uint16_t> font, uint16_t height, std::optional<int16_t> x, std::optional<int16_t> y,
                  std::vector<GlyphEntry> glyphs, std::optional<tools::Rgba> colour = std::nullopt) {
  TextRecord r;
  r.fontId = font;
  r.height = height;
  r.xOffset = x;
  r.yOffset = y;
  r.color = colour;
  r.glyphs = std::move(glyphs);
  return r;
}

class StaticTextWalkTest : public TimelineTest {
 protected:
  // Font 1 (tag 48 with layout, ascent 800, descent 224) with the given codes
  // at 512 units each; static text 2 of the records at depth 1 of a movie of
  // the version.
  DisplayObject* Show(std::vector<TextRecord> records, std::vector<uint16_t> codes = {'a', 'b', 'c', 'd'},
                      uint8_t fontFlags = 0x80, int version = 8) {
    MovieBuilder b(version);
    tools::FontWithLayout font;
    font.id = 1;
    font.flags = fontFlags;
    font.name = "Box";
    font.ascent = 800;
    font.descent = 224;
    for (uint16_t code : codes) font.glyphs.push_back(BoxGlyph(code, 512));
    b.tags().Tag(tools::EncodeFontWithLayout(font));
    tools::StaticText text;
    text.code = 11;
    text.id = 2;
    text.bounds = {0, 4000, 0, 4000, -1};
    text.records = std::move(records);
    b.tags().Tag(tools::EncodeStaticText(text));
    b.tags().Tag(Place(2, 1));
    b.tags().FrameEnd();
    Sprite* s = Start(b.Build());
    return s != nullptr && s->displayObject != nullptr ? At(s->displayObject, 1) : nullptr;
  }
  static std::u16string Chars(DisplayObject* o, int32_t begin, int32_t end, bool lineEndings, bool* ok,
                              bool* separatorUsed = nullptr) {
    static const uint16_t kLf[] = {10, 0};
    WideBuf out(8);
    *ok = StaticText::GetChars(o, begin, end, lineEndings ? kLf : nullptr, &out, separatorUsed);
    return std::u16string(reinterpret_cast<const char16_t*>(out.data()), out.length());
  }
};

struct Seen {
  std::vector<GlyphInfo> glyphs;
  int32_t stopAfter = -1;
};

bool Collect(const GlyphInfo& glyph, void* argument) {
  auto* seen = static_cast<Seen*>(argument);
  seen->glyphs.push_back(glyph);
  return seen->stopAfter < 0 || int32_t(seen->glyphs.size()) < seen->stopAfter;
}

TEST_F(StaticTextWalkTest, WalksEveryGlyphWithItsNumbersPositionAndColour) {
  DisplayObject* o = Show({Record(1, 240, 100, 300, {{0, 200}, {1, 300}}, tools::Rgba{255, 0, 0, 255}),
                           Record(std::nullopt, 0, std::nullopt, 600, {{2, 100}}, tools::Rgba{0, 0, 255, 255})});
  ASSERT_NE(o, nullptr);
  Seen seen;
  EXPECT_TRUE(StaticText::ForEachGlyph(o, nullptr, &Collect, &seen));
  ASSERT_EQ(seen.glyphs.size(), 3u);
  const GlyphInfo& a = seen.glyphs[0];
  const GlyphInfo& b = seen.glyphs[1];
  const GlyphInfo& c = seen.glyphs[2];
  EXPECT_EQ(a.number, 0);
  EXPECT_EQ(b.number, 1);
  EXPECT_EQ(c.number, 2);
  EXPECT_EQ(b.numberInRecord, 1);
  EXPECT_EQ(c.numberInRecord, 0);
  EXPECT_EQ(c.glyphIndex, 2u);
  EXPECT_EQ(b.advance, 300);
  // The record without a font keeps the font and the height.
  EXPECT_EQ(c.height, 240);
  EXPECT_NE(c.font, nullptr);
  EXPECT_EQ(a.color[0], 255);
  EXPECT_EQ(c.color[2], 255);
  // x advances across records; the later record moves y only.
  EXPECT_EQ(a.matrix.tx, 100);
  EXPECT_EQ(b.matrix.tx, 300);
  EXPECT_EQ(c.matrix.tx, 600);
  EXPECT_EQ(c.matrix.ty, 600);
  // 240 twips over the 1024-unit em.
  EXPECT_NEAR(a.matrix.GetA(), 240.0 / 1024, 1e-6);

  // A callback that stops ends the walk with false.
  Seen first;
  first.stopAfter = 2;
  EXPECT_FALSE(StaticText::ForEachGlyph(o, nullptr, &Collect, &first));
  EXPECT_EQ(first.glyphs.size(), 2u);
  EXPECT_EQ(StaticText::GlyphCount(o), 3);
}

TEST_F(StaticTextWalkTest, AGivenMatrixReplacesTheObjectsOwn) {
  DisplayObject* o = Show({Record(1, 240, 100, 300, {{0, 200}})});
  ASSERT_NE(o, nullptr);
  SMatrix moved;
  SMatrix::SetIdentity(&moved, true);
  moved.tx = 1000;
  Seen seen;
  ASSERT_TRUE(StaticText::ForEachGlyph(o, &moved, &Collect, &seen));
  ASSERT_EQ(seen.glyphs.size(), 1u);
  EXPECT_EQ(seen.glyphs[0].matrix.tx, 1100);
  // Anything but static text is not walked.
  EXPECT_FALSE(StaticText::ForEachGlyph(o->parent, nullptr, &Collect, &seen));
  EXPECT_EQ(StaticText::GlyphCount(o->parent), 0);
}

TEST_F(StaticTextWalkTest, RecordsOnLowerLinesGetTheSeparator) {
  // "ab" on one line, "c" two lines down, "d" on that same line.
  DisplayObject* o = Show({Record(1, 240, 0, 300, {{0, 200}, {1, 200}}), Record(std::nullopt, 0, 0, 900, {{2, 200}}),
                           Record(std::nullopt, 0, 300, std::nullopt, {{3, 200}})});
  ASSERT_NE(o, nullptr);
  bool ok = false;
  bool used = false;
  EXPECT_EQ(Chars(o, 0, 1000, true, &ok, &used), u"ab\ncd");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(used);
  EXPECT_EQ(Chars(o, 0, 1000, false, &ok, &used), u"abcd");
  EXPECT_TRUE(ok);
  EXPECT_FALSE(used);
  // The separator of a record goes with the range that holds its first
  // glyph, and with a range that ends just before it.
  EXPECT_EQ(Chars(o, 2, 2, true, &ok), u"\nc");
  EXPECT_EQ(Chars(o, 1, 1, true, &ok), u"b\n");
  EXPECT_EQ(Chars(o, 3, 3, true, &ok), u"d");
  EXPECT_EQ(Chars(o, -5, 0, true, &ok), u"a");
}

TEST_F(StaticTextWalkTest, ShiftJisCodesBecomeOneCharacterEach) {
  // Wide codes (flag 0x04) marked Shift-JIS (0x40): 0x82A0 and 0x82A2 are
  // U+3042 and U+3044; 0x0041 a single byte.
  DisplayObject* o = Show({Record(1, 240, 0, 300, {{0, 200}, {1, 200}, {2, 200}})}, {0x0041, 0x82A0, 0x82A2},
                          0x80 | 0x40 | 0x04);
  ASSERT_NE(o, nullptr);
  bool ok = false;
  EXPECT_EQ(Chars(o, 0, 2, false, &ok), u"A\u3042\u3044");
  EXPECT_TRUE(ok);
}

TEST_F(StaticTextWalkTest, PlainWideCodesAreUnitsAsTheyStand) {
  bool ok = false;
  DisplayObject* wide = Show({Record(1, 240, 0, 300, {{0, 200}, {1, 200}})}, {0x00E9, 0x3042}, 0x80 | 0x04);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(Chars(wide, 0, 1, false, &ok), u"\u00E9\u3042");
  EXPECT_TRUE(ok);
}

TEST_F(StaticTextWalkTest, GlyphsWithoutACodeTableFailTheConversion) {
  // A record whose font id names nothing.
  DisplayObject* o = Show({Record(9, 240, 0, 300, {{0, 200}})});
  ASSERT_NE(o, nullptr);
  bool ok = true;
  EXPECT_EQ(Chars(o, 0, 0, false, &ok), u"");
  EXPECT_FALSE(ok);
}

TEST_F(StaticTextWalkTest, HitTestsIncludeTheGlyphEdgesAndTrackTheNearestGlyph) {
  // 240-twip text: a glyph box is {0, 120, -187, 52} twips after scaling
  // (advance 512 of 1024, ascent 800, descent 224), at x 0 and x 400.
  DisplayObject* o = Show({Record(1, 240, 0, 300, {{0, 400}, {1, 400}})});
  ASSERT_NE(o, nullptr);
  struct Case {
    int32_t x, y, expected;
  };
  const Case cases[] = {
      {60, 250, 5},    // inside the first glyph (first index 5)
      {460, 250, 6},   // inside the second
      {0, 250, 5},     // on the left edge
      {120, 300, 5},   // on the right edge at the baseline
      {250, 250, -1},  // between the two
      {60, 600, -1},   // below
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StaticText::HitTestGlyph(o, 5, c.x, c.y, nullptr, nullptr), c.expected) << c.x << "," << c.y;
  }
  double best = 1e300;
  int32_t bestIndex = -1;
  EXPECT_EQ(StaticText::HitTestGlyph(o, 5, 350, 250, &best, &bestIndex), -1);
  EXPECT_EQ(bestIndex, 6);  // nearer to the second glyph's centre
  EXPECT_LT(best, 200.0 * 200.0);
}

TEST_F(StaticTextWalkTest, SelectedGlyphsGiveTheirRangeAndBounds) {
  DisplayObject* o = Show({Record(1, 240, 0, 300, {{0, 400}, {1, 400}, {2, 400}})});
  ASSERT_NE(o, nullptr);
  EXPECT_FALSE(StaticText::HasSelectedInRange(o, 0, 2));
  o->SetTextSelection(3, 1, 1, true);
  EXPECT_TRUE(StaticText::HasSelectedInRange(o, 0, 2));
  EXPECT_TRUE(StaticText::HasSelectedInRange(o, 1, 1));
  EXPECT_FALSE(StaticText::HasSelectedInRange(o, 2, 2));
  EXPECT_FALSE(StaticText::HasSelectedInRange(o, 0, 0));
  SRect bounds;
  bounds.SetEmpty();
  ASSERT_TRUE(StaticText::ForEachGlyph(o, nullptr, &StaticText::AccumulateSelectedBounds, &bounds));
  // The second glyph's box {0, 512, -800, 224} grown by 32 units, scaled
  // by 240 / 1024 and placed at (400, 300).
  EXPECT_NEAR(bounds.xmin, 400 - 7.5, 1);
  EXPECT_NEAR(bounds.xmax, 400 + 127.5, 1);
  EXPECT_NEAR(bounds.ymin, 300 - 195, 1);
  EXPECT_NEAR(bounds.ymax, 300 + 60, 1);
  EXPECT_TRUE(StaticText::IsRangeValid(o, 0, 2));
  EXPECT_FALSE(StaticText::IsRangeValid(o, 0, 3));
  EXPECT_FALSE(StaticText::IsRangeValid(o, 2, 1));
}

}  // namespace
}  // namespace vxm::test
