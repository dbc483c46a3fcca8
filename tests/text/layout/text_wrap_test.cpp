// Word wrap by movie version, relayout after edits and new bounds, the
// auto-size bounds and the scroll limits and extents they rest on. The
// font's glyphs are 120 twips wide at 12 points; a field's text area is its
// rectangle inset by 40 twips.
#include "tests/text/fields/text_field_fixture.h"

namespace vxm::test {
namespace {

constexpr uint16_t kWrap = 0x0100 | 0x0040;

class TextWrapTest : public TextFieldTest {
 protected:
  // A field whose text area holds `chars` glyphs per line.
  EditText* Field(int32_t chars, int version, uint16_t flags = kWrap, int32_t height = 4000) {
    return Place(Embedded(80 + 120 * chars, height, flags), version);
  }
};

using LineList = std::vector<std::u16string>;

TEST_F(TextWrapTest, WrapsByVersion) {
  struct Case {
    int32_t chars;
    const char16_t* text;
    LineList lines;
  };
  const Case cases[] = {
      {5, u"abcdefghij", {u"abcde", u"fghij"}},       // a long word is cut where the width runs out
      {5, u"abc def", {u"abc ", u"def"}},             // the space stays on the upper line
      {5, u"ab   cd", {u"ab   ", u"cd"}},            // all of them
      {6, u"ab cd ef", {u"ab cd ", u"ef"}},
      {20, u"ab\ncd", {u"ab\n", u"cd"}},              // a line feed ends the line
      {20, u"ab\n", {u"ab\n", u""}},                 // and keeps an empty last line
      {4, u"co-op", {u"co-", u"op"}},                 // after the hyphen, never before it
      {20, u"a\n\nb", {u"a\n", u"\n", u"b"}},
  };
  for (int version : {6, 7, 8}) {
    for (const Case& c : cases) {
      EditText* field = Field(c.chars, version);
      ASSERT_NE(field, nullptr);
      ASSERT_TRUE(SetText(field, c.text));
      EXPECT_EQ(Lines(field), c.lines) << "version " << version << " text " << std::u16string(c.text).size();
      int32_t total = 0;
      for (int32_t i = 0; i < field->lineCount; ++i) total += field->lines[i]->count;
      EXPECT_EQ(total, field->length);
      TearDown();
      SetUp();
    }
  }
}

TEST_F(TextWrapTest, WithoutWordWrapOnlyLineEndsBreak) {
  EditText* field = Field(3, 8, 0x0100);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc def ghi\njk"));
  EXPECT_EQ(Lines(field), (LineList{u"abc def ghi\n", u"jk"}));
}

TEST_F(TextWrapTest, DeletingAWordPullsTheNextLineUp) {
  for (int version : {7, 8}) {
    EditText* field = Field(6, version);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"ab cd ef"));
    ASSERT_EQ(Lines(field), (LineList{u"ab cd ", u"ef"}));
    field->lines[0]->DeleteCells(3, 3);
    field->Relayout(0, 0);
    EXPECT_EQ(Lines(field), (LineList{u"ab ef"})) << version;
    EXPECT_EQ(field->length, 5);
    TearDown();
    SetUp();
  }
}

TEST_F(TextWrapTest, OlderMoviesReflowALineAfterEdits) {
  EditText* field = Field(5, 5);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc"));
  const std::u16string more = u" defg";
  std::vector<CharCell> cells;
  for (char16_t ch : more) cells.push_back(CharCell{uint16_t(ch), field->lines[0]->cells[0].run, 0});
  ASSERT_TRUE(field->lines[0]->InsertCells(3, cells.data(), int32_t(cells.size()), false));
  field->ReflowLineOld(0);
  EXPECT_EQ(Lines(field), (LineList{u"abc ", u"defg"}));
}

TEST_F(TextWrapTest, NewWidthsRewrapAndMovesDependOnTheVersion) {
  for (int version : {7, 8}) {
    EditText* field = Field(20, version);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"abc def ghi"));
    ASSERT_EQ(field->lineCount, 1);
    SRect narrow = field->bounds;
    narrow.xmax = narrow.xmin + 480;
    EXPECT_TRUE(field->SetBounds(narrow));
    EXPECT_EQ(Lines(field), (LineList{u"abc ", u"def ", u"ghi"}));
    EXPECT_FALSE(field->SetBounds(narrow));
    SRect moved = narrow;
    SRect::Offset(200, 0, &moved);
    EXPECT_EQ(field->SetBounds(moved), version < 8) << version;
    TearDown();
    SetUp();
  }
}

TEST_F(TextWrapTest, AutoSizeFollowsTheSideItKeeps) {
  struct Case {
    uint32_t mode;
    int32_t left, right;  // expected, with w the extent's width
  };
  for (uint32_t mode : {kAutoSizeLeft, kAutoSizeCenter, kAutoSizeRight}) {
    tools::TextField f = Embedded(0, 400, 0x0100 | 0x4000);
    f.bounds = {1000, 3000, 500, 900, -1};
    EditText* field = Place(f, 8);
    ASSERT_NE(field, nullptr);
    field->SetAutoSize(mode);
    ASSERT_TRUE(SetText(field, u"abc"));
    const SRect r = field->GetBounds();
    // textWidth 360 plus half the average width for the caret, plus 40 twips a side.
    const int32_t w = 360 + field->currentFormat.averageWidth / 2 + 80;
    const int32_t h = field->GetTextHeight() + 80;
    if (mode == kAutoSizeLeft) {
      EXPECT_EQ(r.xmin, 1000);
      EXPECT_EQ(r.xmax, 1000 + w);
    } else if (mode == kAutoSizeCenter) {
      EXPECT_EQ(r.xmin, 2000 - w / 2);
      EXPECT_EQ(r.xmax, 2000 + w / 2);
    } else {
      EXPECT_EQ(r.xmin, 3000 - w);
      EXPECT_EQ(r.xmax, 3000);
    }
    EXPECT_EQ(r.ymin, 500);
    EXPECT_EQ(r.ymax, 500 + h);
    EXPECT_EQ(field->matrixDirty, 1u);
    EXPECT_EQ(field->autoSizeValid, 1);
    // Typing more: a left-sized field keeps its left edge and grows right.
    ASSERT_TRUE(SetText(field, u"abcdef"));
    const SRect grown = field->GetBounds();
    if (mode == kAutoSizeLeft) {
      EXPECT_EQ(grown.xmin, 1000);
      EXPECT_EQ(grown.xmax, 1000 + w + 360);
    }
    // The display object reports the same bounds.
    EXPECT_EQ(object_->GetOwnBounds(true), grown);
    TearDown();
    SetUp();
  }
}

TEST_F(TextWrapTest, WithoutAutoSizeTheRecordRectangleStands) {
  tools::TextField f = Embedded(2000, 400);
  EditText* field = Place(f, 8);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(field->GetBounds(), (SRect{0, 2000, 0, 400}));
}

// Lines of 15 "pixels" (300 twips: ascent 240, descent 60).
FontSpec FifteenPixelFont() {
  FontSpec f = DefaultFont();
  f.ascent = 1024;
  f.descent = 256;
  return f;
}

TEST_F(TextWrapTest, MaxScrollCountsTheLinesThatFitAtTheBottom) {
  // A 62-pixel text area (1240 twips): four lines of the last ten fit.
  EditText* field = Place(Embedded(4000, 1240 + 80), 8, FifteenPixelFont());
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"a\na\na\na\na\na\na\na\na\na"));
  ASSERT_EQ(field->lineCount, 10);
  EXPECT_EQ(field->GetMaxScroll(), 6);
  ASSERT_TRUE(SetText(field, u"a"));
  EXPECT_EQ(field->GetMaxScroll(), 0);
}

TEST_F(TextWrapTest, ReadOnlyFieldsLeaveOutAnEmptyLastLine) {
  for (uint16_t flags : {uint16_t(0x0100), uint16_t(0x0108)}) {
    EditText* field = Place(Embedded(4000, 300 + 80, flags), 8, FifteenPixelFont());
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"a\na\n"));
    ASSERT_EQ(field->lineCount, 3);
    const bool readOnly = (flags & 0x0008) != 0;
    EXPECT_EQ(field->GetMaxScroll(), readOnly ? 1 : 2);
    EXPECT_EQ(field->GetTextHeight(), (readOnly ? 2 : 3) * 300);
    TearDown();
    SetUp();
  }
}

TEST_F(TextWrapTest, TextHeightLeavesOutTheLastLeadingFromVersion8) {
  // 20-pixel lines (400 twips) with 2 pixels (40 twips) of leading.
  FontSpec font = DefaultFont();
  font.ascent = 1365;  // 240 x 1365 / 1024 = 319
  font.descent = 345;  // 80: 399 with the ascent
  for (int version : {7, 8}) {
    tools::TextField f = Embedded(4000, 2000);
    f.layout = tools::TextField::Layout{0, 0, 0, 0, 40};
    EditText* field = Place(f, version, font);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"a\nb"));
    LineMetrics m;
    field->EnsureLineMetrics(0, &m);
    ASSERT_EQ(m.leading, 40);
    const int32_t line = m.height;
    EXPECT_EQ(field->GetTextHeight(), version >= 8 ? 2 * line - 40 : 2 * line) << version;
    // Two run formats: the sum of the lines, less the last leading.
    TextFormatRecord big = field->currentFormat;
    big.size = -480;
    field->lines[1]->cells[0].run = uint16_t(field->InternRun(big));
    field->lines[1]->DropCache();
    LineMetrics second;
    field->EnsureLineMetrics(1, &second);
    EXPECT_EQ(field->GetTextHeight(), version >= 8 ? line + second.height - 40 : line + second.height) << version;
    TearDown();
    SetUp();
  }
}

TEST_F(TextWrapTest, MaxHScrollOfAnInputField) {
  // A 200-pixel (4000-twip) text area, the widest line 180 pixels (3600).
  EditText* field = Place(Embedded(4000 + 80, 1000), 8);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, std::u16string(30, u'a')));
  EXPECT_EQ(field->GetHScrollMargin(), 1000);
  EXPECT_EQ(field->GetMaxHScroll(), 3600 + 1000 - 4000);
  EXPECT_EQ(field->GetTextWidth(), 3600);
  field->flags |= kEditWordWrap;
  EXPECT_EQ(field->GetMaxHScroll(), 0);
  field->flags = (field->flags & ~kEditWordWrap) | kEditReadOnly;
  EXPECT_EQ(field->GetMaxHScroll(), 0);  // 3600 < 4000 without the margin
}

TEST_F(TextWrapTest, ScrollIsClampedByNewBounds) {
  EditText* field = Place(Embedded(4000, 1240 + 80), 8, FifteenPixelFont());
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"a\na\na\na\na\na\na\na\na\na"));
  field->scroll = 9;
  field->hscroll = 50;
  SRect taller = field->bounds;
  taller.ymax += 300;
  field->SetBounds(taller);
  EXPECT_EQ(field->scroll, 5);
  EXPECT_EQ(field->hscroll, 0);  // nothing to scroll sideways
  field->flags |= kEditWordWrap | kEditScriptHScroll;
  field->hscroll = 50;
  taller.ymax += 1;
  field->SetBounds(taller);
  EXPECT_EQ(field->hscroll, 0);
}

}  // namespace
}  // namespace vxm::test
