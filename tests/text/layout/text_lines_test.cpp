// Lines and cells: capacity rules, positions, plain-text export, cell
// copies, interning of formats, the edit-menu state and the conversions.
#include "tests/text/fields/text_field_fixture.h"

#include <cstring>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"
#include "platform/window/clipboard_store.h"

namespace vxm::test {
namespace {

// Checks the cell storage of text fields at two levels. Cells() turns a UTF-16 literal into cells
// that go straight into a TextLine, whose count, capacity and contents are then read back. The
// TextLinesTest cases place a real field, set its text and address it by character index across
// lines; where a test needs another field, it runs TearDown and SetUp in between. Strings and cell
// copies handed back by the field or the conversions belong to the caller and are released with
// MemFree.
std::vector<CharCell> Cells(const std::u16string& text, uint16_t run = 0) {
  std::vector<CharCell> out;
  for (char16_t c : text) out.push_back(CharCell{uint16_t(c), run, 0});
  return out;
}

TEST(TextLineTest, CapacityGrowsByCountPlus64AndShrinksWhenMostlyEmpty) {
  TextLine line(nullptr);
  std::vector<CharCell> many = Cells(std::u16string(300, u'x'));
  ASSERT_TRUE(line.InsertCells(0, many.data(), 300, false));
  EXPECT_EQ(line.count, 300);
  // Growth reserves 64 cells beyond the new count: 300 + 64 = 364. The delete below shrinks the
  // block by the same sum, 50 + 64 = 114.
  EXPECT_EQ(line.capacity, 364);
  line.DeleteCells(10, 250);
  EXPECT_EQ(line.count, 50);
  EXPECT_EQ(line.capacity, 114);

  TextLine small(nullptr);
  std::vector<CharCell> some = Cells(std::u16string(110, u'y'));
  ASSERT_TRUE(small.InsertCells(0, some.data(), 110, false));
  const int32_t before = small.capacity;
  // Ten cells stay in a block made for 110. This line is emptier in proportion than the first one
  // was, yet keeps its block, so the fill ratio alone does not decide on shrinking.
  small.DeleteCells(0, 100);
  EXPECT_EQ(small.count, 10);
  EXPECT_EQ(small.capacity, before);
  // Out-of-range deletes do nothing; n is cut to the end.
  small.DeleteCells(10, 1);
  // A negative start is refused, not clamped to 0.
  small.DeleteCells(-1, 1);
  EXPECT_EQ(small.count, 10);
  small.DeleteCells(8, 99);
  EXPECT_EQ(small.count, 8);
}

TEST(TextLineTest, OverwriteReplacesUnlessTheCellIsALineEnd) {
  TextLine line(nullptr);
  std::vector<CharCell> abc = Cells(u"abc\r");
  ASSERT_TRUE(line.InsertCells(0, abc.data(), 4, false));
  std::vector<CharCell> x = Cells(u"X");
  ASSERT_TRUE(line.InsertCells(1, x.data(), 1, true));
  EXPECT_EQ(line.count, 4);
  EXPECT_EQ(line.cells[1].ch, 'X');
  ASSERT_TRUE(line.InsertCells(3, x.data(), 1, true));  // before the CR: inserted
  EXPECT_EQ(line.count, 5);
  EXPECT_EQ(line.cells[3].ch, 'X');
  EXPECT_EQ(line.cells[4].ch, '\r');
  std::vector<CharCell> yz = Cells(u"YZW");
  // The line is aXcX plus the CR at this point. Cell 2 is no line end, so all three cells
  // overwrite and W replaces the CR.
  ASSERT_TRUE(line.InsertCells(2, yz.data(), 3, true));  // only the first cell is tested: 2..4 written
  EXPECT_EQ(line.count, 5);
  EXPECT_EQ(line.cells[4].ch, 'W');
  // An insert position past the end is clamped to 5, whereas DeleteCells ignores such a start.
  ASSERT_TRUE(line.InsertCells(99, x.data(), 1, false));  // clamped to the end
  EXPECT_EQ(line.cells[5].ch, 'X');
}

class TextLinesTest : public TextFieldTest {
 protected:
  EditText* Field(const std::u16string& text, int version = 8) {
    EditText* field = Place(Embedded(20000, 2000), version);
    EXPECT_NE(field, nullptr);
    if (field != nullptr) {
      EXPECT_TRUE(SetText(field, text));
    }
    return field;
  }
};

TEST_F(TextLinesTest, IndexAndLinePositions) {
  EditText* field = Field(u"ab\n");
  ASSERT_EQ(field->lineCount, 2);  // the empty line after the final LF
  struct Case {
    int32_t index, line, column;
  };
  const Case cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {99, 1, 0}};
  for (const Case& c : cases) {
    const LinePosition p = field->IndexToLine(c.index);
    EXPECT_EQ(p.line, c.line) << c.index;
    EXPECT_EQ(p.column, c.column) << c.index;
  }
  TearDown();
  SetUp();
  EditText* other = Field(u"abc\r");
  // The column stops at the line's CR, index 3, and does not run on to the next line.
  EXPECT_EQ(other->LineToIndex(0, 99), 3);
  EXPECT_EQ(other->LineToIndex(-1, 5), 0);
  EXPECT_EQ(other->LineToIndex(1, 0), 4);
  // Past the last line the column is not clamped: the result equals the text length plus the
  // column, 4 + 2 = 6.
  EXPECT_EQ(other->LineToIndex(7, 2), 6);
}

TEST_F(TextLinesTest, IndexAtTheEndOfTextWithoutLineEnd) {
  EditText* field = Field(u"ab");
  // With no line end, the index equal to the length stays on the last line, behind its last cell;
  // CharAt gives 0 there.
  const LinePosition p = field->IndexToLine(2);
  EXPECT_EQ(p.line, 0);
  EXPECT_EQ(p.column, 2);
  EXPECT_EQ(field->CharAt(1), 'b');
  EXPECT_EQ(field->CharAt(2), 0);
  EXPECT_EQ(field->CharAt(-1), 0);
}

TEST_F(TextLinesTest, TextRangeTurnsLineFeedsIntoTheSeparatorAndDropsReturns) {
  EditText* field = Field(u"a\rb\nc");
  char* text = field->GetTextRange(0, field->length);
  EXPECT_STREQ(text, "ab\r\nc");
  MemFree(text);
  text = field->GetTextRange(0, field->length, "|");
  EXPECT_STREQ(text, "ab|c");
  MemFree(text);
  // The range starts on the LF at index 3, and its end is cut to the text length.
  text = field->GetTextRange(3, 99);
  EXPECT_STREQ(text, "\r\nc");
  MemFree(text);
  text = field->GetTextRange(4, 2);
  EXPECT_STREQ(text, "");
  MemFree(text);
  // The value text has a lone CR for the LF; the CR that was stored in the text is still dropped.
  text = field->GetValueText();
  EXPECT_STREQ(text, "ab\rc");
  MemFree(text);
}

TEST_F(TextLinesTest, TextRangeEncodingByVersion) {
  EditText* modern = Field(u"\u00e9\u3042", 6);
  char* text = modern->GetTextRange(0, 2);
  EXPECT_STREQ(text, "\xC3\xA9\xE3\x81\x82");
  MemFree(text);
  TearDown();
  SetUp();
  // Below version 6 a cell holds a code-page character: 0xE9 is written as one byte, 0x82A0 as
  // two, high byte first.
  EditText* old = Field(std::u16string{char16_t(0xE9), char16_t(0x82A0)}, 5);
  text = old->GetTextRange(0, 2);
  EXPECT_STREQ(text, "\xE9\x82\xA0");
  MemFree(text);
}

TEST_F(TextLinesTest, CopyAndWriteCellsWalkOverLines) {
  EditText* field = Field(u"ab\ncd");
  CharCell* copy = field->CopyCells(1, 99);
  ASSERT_NE(copy, nullptr);
  std::u16string seen;
  for (CharCell* c = copy; c->ch != 0; ++c) seen += char16_t(c->ch);
  EXPECT_EQ(seen, u"b\ncd");
  EXPECT_EQ(field->CopyCells(3, 3), nullptr);
  // The copy ends with a cell whose ch is 0, which is also how WriteCells knows where to stop. The
  // LF becomes a z too, but writing does not lay the text out again, so the lines keep their
  // lengths of 3 and 2.
  for (CharCell* c = copy; c->ch != 0; ++c) c->ch = 'z';
  field->WriteCells(1, copy);
  EXPECT_EQ(Lines(field), (std::vector<std::u16string>{u"azz", u"zz"}));
  MemFree(copy);
}

TEST_F(TextLinesTest, InterningFindsEqualRecords) {
  EditText* field = Field(u"");
  RunFormatRecord a = field->currentFormat;
  a.SetTarget("_Self");
  RunFormatRecord b = a;
  // Targets compare without regard to case, so this record must share the index of the first.
  b.SetTarget("_SELF");
  const int32_t first = field->InternRun(a);
  EXPECT_EQ(field->InternRun(b), first);
  b.size = -300;
  const int32_t second = field->InternRun(b);
  EXPECT_NE(second, first);
  // Tables double: entries survive the moves and stay equal to their sources.
  for (int i = 0; i < 20; ++i) {
    // Spacings 1 to 20 make every record new, so each lands at the end of the table.
    RunFormatRecord r = a;
    r.letterSpacing = i + 1;
    const int32_t index = field->InternRun(r);
    EXPECT_EQ(index, field->runCount - 1);
  }
  EXPECT_TRUE(field->GetRun(second)->Equals(b));
  EXPECT_EQ(field->GetRun(-1), nullptr);
  EXPECT_EQ(field->GetRun(field->runCount), nullptr);
  ParagraphFormat p;
  p.indent = 10;
  const int32_t pi = field->InternParagraph(p);
  EXPECT_EQ(field->InternParagraph(p), pi);
  // The colour reaches every record in the table, even those that were only interned and format no
  // text.
  field->SetTextColor(0xFF00FF00);
  for (int32_t i = 0; i < field->runCount; ++i) EXPECT_EQ(field->runs[i].color, 0xFF00FF00u);
}

TEST_F(TextLinesTest, EditMenuStateFollowsSelectionAndFlags) {
  // Filled once for all cases: the paste bit is still expected after the fixture has been rebuilt.
  ClipboardSetUtf8("paste me");
  struct Case {
    uint16_t flags;
    bool selection;
    uint32_t bits;
  };
  // Later rows add one flag to 0x0100. Read-only keeps just the commands that leave the text
  // alone, password withholds copy but still allows delete and paste, and a field that is not
  // selectable offers nothing, not even select-all.
  const Case cases[] = {
      {0x0100, false, kMenuStateSelectAll | kMenuStatePaste},
      {0x0100, true, 0x3Eu},
      {0x0108, true, kMenuStateSelectAll | kMenuStateCopy},                      // read-only
      {0x0110, true, kMenuStateSelectAll | kMenuStateDelete | kMenuStatePaste},  // password
      {0x1100, true, 0},                                                         // not selectable
  };
  for (const Case& c : cases) {
    EditText* field = Place(Embedded(4000, 1000, c.flags));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"abc"));
    if (c.selection) {
      field->selectionBegin = 1;
      field->selectionEnd = 3;
    }
    EXPECT_EQ(field->GetMenuState(), c.bits) << std::hex << c.flags << " " << c.selection;
    TearDown();
    SetUp();
  }
}

TEST_F(TextLinesTest, CopySelectionPutsThePlainTextOnTheClipboard) {
  EditText* field = Field(u"one\ntwo");
  // Known content first, so a copy that did nothing would be noticed.
  ClipboardSetUtf8("before");
  // The selection runs backwards, with its begin after its end; the copy still takes cells 2 to 5
  // in text order.
  field->selectionBegin = 6;
  field->selectionEnd = 2;
  field->CopySelection();
  std::string text;
  ASSERT_TRUE(ClipboardGetUtf8(&text));
  EXPECT_EQ(text, "e\r\ntw");
  field->selectionBegin = field->selectionEnd = 1;
  field->CopySelection();  // an empty selection copies nothing
  ASSERT_TRUE(ClipboardGetUtf8(&text));
  EXPECT_EQ(text, "e\r\ntw");
}

TEST(TextConversionsTest, CodePageUnitsAndBytes) {
  const uint32_t old = GetSystemCodePage();
  ASSERT_TRUE(SetSystemCodePage(932));
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  // Each double-byte pair becomes one unit holding both bytes, not a Unicode character.
  uint16_t* units = MultiByteToUtf16("a\x82\xA0" "b\x82", 0, 5);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units[0], 'a');
  EXPECT_EQ(units[1], 0x82A0);
  EXPECT_EQ(units[2], 'b');
  EXPECT_EQ(units[3], 0);  // the lone lead byte at the end is dropped
  char* bytes = Utf16ToMultiByte(units, 0, 3);
  EXPECT_STREQ(bytes, "a\x82\xA0" "b");
  MemFree(units);
  MemFree(bytes);
  SetSystemCodePage(old);

  const CharCell cells[] = {{'A', 0, 0}, {0xE9, 0, 0}, {0x3042, 0, 0}};
  char* narrow = CellsToNarrow(cells, 3, 8);
  EXPECT_STREQ(narrow, "A\xC3\xA9\xE3\x81\x82");
  MemFree(narrow);
  // For version 5 the cell is split into bytes without any conversion, so 0x3042 gives 0x30 and
  // 0x42.
  narrow = CellsToNarrow(cells, 3, 5);
  EXPECT_STREQ(narrow, "A\xE9\x30\x42");
  MemFree(narrow);
  uint16_t* wide = CellsToWide(cells, 3);
  EXPECT_EQ(wide[2], 0x3042);
  EXPECT_EQ(wide[3], 0);
  MemFree(wide);
  EXPECT_TRUE(CellsAreAscii(cells, 1));
  EXPECT_FALSE(CellsAreAscii(cells, 2));
  EXPECT_TRUE(CellsAreAscii(cells, 0));
}

TEST_F(TextLinesTest, WordBoundariesForSelection) {
  EditText* field = Field(u"co-op x\ny");
  struct Case {
    int32_t index;
    bool breakAfter, boundary;
  };
  // The cells are c0 o1 -2 o3 p4 space5 x6 LF7 y8. BreakAfter looks at the gap between a cell and
  // the next one; the two answers differ only at the LF, which is a boundary without being a
  // break.
  const Case cases[] = {
      {0, false, false}, {1, true, true},  // before the hyphen (selection rule)
      {2, true, true},                     // the hyphen itself
      {4, true, true},                     // before the space
      {5, true, true},  {6, false, false},  // 'x' then LF
      {7, false, true},                    // the LF
      {8, false, false},                   // last cell: nothing follows
      {-1, false, false}, {99, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(field->BreakAfter(c.index), c.breakAfter) << c.index;
    EXPECT_EQ(field->IsWordBoundary(c.index), c.boundary) << c.index;
  }
}

}  // namespace
}  // namespace vxm::test
