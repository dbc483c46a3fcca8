// The selection and caret: clamping, the current format following the
// caret, movement by character, word, line and page with and without
// shift, select all, and scrolling the caret into view.
#include "tests/text/fields/text_edit_fixture.h"

namespace vxm::test {
namespace {

// These tests put the selection in a known state with Select or SetSelection, send keys through
// Key, and read back the selection and scroll values. selectionBegin is the end that stays fixed
// while extending and selectionEnd is the caret, so begin may be the larger one. The movement
// rules are in the MoveCase table; the later tests check how the caret pulls the view along, with
// scroll counted in lines from 0 and hscroll in twips.
class SelectionTest : public TextEditTest {};

TEST_F(SelectionTest, SetSelectionClampsBothEnds) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"0123456789"));
  field->SetSelection(-5, 1000, true);
  EXPECT_EQ(field->selectionBegin, 0);
  EXPECT_EQ(field->selectionEnd, 10);
}

TEST_F(SelectionTest, CurrentFormatFollowsTheCaret) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"ab"));
  // Changing currentFormat does not recolour "ab"; it sets the colour of the text inserted next,
  // so only "cd" becomes red.
  field->currentFormat.color = 0xFF0000FF;
  const std::u16string red = u"cd";
  Select(field, 2, 2);
  field->ReplaceSelection(reinterpret_cast<const uint16_t*>(red.data()), 2, false);
  // Set to black on purpose: the red expected at index 3 can then come only from the text beside
  // the caret. The check at index 1 works the other way round, from red back to black.
  field->currentFormat.color = 0xFF000000;
  Select(field, 3, 3);
  EXPECT_EQ(field->currentFormat.color, 0xFF0000FFu);
  Select(field, 1, 1);
  EXPECT_EQ(field->currentFormat.color, 0xFF000000u);
}

struct MoveCase {
  const char* name;
  uint32_t key;
  bool shift, control;
  // The second number is the caret, so 5, 2 is a selection made backwards from 5 to 2.
  int32_t begin, end;                 // selection before
  int32_t expectBegin, expectEnd;     // after
};

class MoveKeyTest : public TextEditTest, public ::testing::WithParamInterface<MoveCase> {};

// "abc def-ghi" on the first line, "jk" on the second.
TEST_P(MoveKeyTest, MovesTheCaretOrExtendsTheSelection) {
  const MoveCase& c = GetParam();
  EditText* field = Field(kInputMultiline);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc def-ghi\njk"));
  ASSERT_EQ(field->lineCount, 2);
  Select(field, c.begin, c.end);
  Key(field, c.key, c.shift, c.control);
  EXPECT_EQ(field->selectionBegin, c.expectBegin) << c.name;
  EXPECT_EQ(field->selectionEnd, c.expectEnd) << c.name;
}

// The first line covers indices 0 to 10 with its line feed at 11; "j" is 12, "k" is 13 and the
// text ends at 14. Down from column 1 therefore lands on 12 + 1 = 13, while column 9 does not
// exist on the second line and is clamped to 14. Shift-left on 5, 2 keeps 5 and moves the caret to
// 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, MoveKeyTest,
    ::testing::Values(MoveCase{"right", kKeyRight, false, false, 0, 0, 1, 1},
                      MoveCase{"right at end", kKeyRight, false, false, 14, 14, 14, 14},
                      MoveCase{"left at start", kKeyLeft, false, false, 0, 0, 0, 0},
                      MoveCase{"shift right extends", kKeyRight, true, false, 1, 2, 1, 3},
                      MoveCase{"left collapses to the low end", kKeyLeft, false, false, 5, 2, 2, 2},
                      MoveCase{"right collapses to the high end", kKeyRight, false, false, 5, 2, 5, 5},
                      MoveCase{"shift left moves the caret end", kKeyLeft, true, false, 5, 2, 5, 1},
                      MoveCase{"control right stops before a space", kKeyRight, false, true, 0, 0, 3, 3},
                      MoveCase{"control right takes the word before a hyphen", kKeyRight, false, true, 3, 3, 7, 7},
                      MoveCase{"control left to the word start", kKeyLeft, false, true, 6, 6, 4, 4},
                      MoveCase{"control left over the space", kKeyLeft, false, true, 4, 4, 0, 0},
                      MoveCase{"home", kKeyHome, false, false, 14, 14, 12, 12},
                      MoveCase{"end stops before the line feed", kKeyEnd, false, false, 1, 1, 11, 11},
                      MoveCase{"control home", kKeyHome, false, true, 13, 13, 0, 0},
                      MoveCase{"control end", kKeyEnd, false, true, 2, 2, 14, 14},
                      MoveCase{"shift end", kKeyEnd, true, false, 2, 2, 2, 11},
                      MoveCase{"down keeps the column", kKeyDown, false, false, 1, 1, 13, 13},
                      MoveCase{"down clamps to the line", kKeyDown, false, false, 9, 9, 14, 14},
                      MoveCase{"up keeps the column", kKeyUp, false, false, 13, 13, 1, 1},
                      MoveCase{"up on the first line", kKeyUp, false, false, 5, 5, 0, 0},
                      MoveCase{"control up does nothing", kKeyUp, false, true, 13, 13, 13, 13},
                      MoveCase{"control down does nothing", kKeyDown, false, true, 1, 1, 1, 1},
                      MoveCase{"shift down", kKeyDown, true, false, 2, 2, 2, 14}));

TEST_F(SelectionTest, SelectAllSelectsTheWholeText) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc"));
  // Any value other than 0 would do; it shows that select all also scrolls back to the left edge.
  field->hscroll = 7;
  Key(field, kKeySelectAll);
  EXPECT_EQ(field->selectionBegin, 0);
  EXPECT_EQ(field->selectionEnd, 3);
  EXPECT_EQ(field->hscroll, 0);
}

TEST_F(SelectionTest, SelectAllNeedsASelectableField) {
  EditText* field = Field(kInput | 0x1000);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc"));
  Key(field, kKeySelectAll);
  // Select all would have moved this to 3, so 0 means the key was ignored.
  EXPECT_EQ(field->selectionEnd, 0);
}

TEST_F(SelectionTest, CaretMovesScrollTheFieldVertically) {
  EditText* field = Field(kInputMultiline, 8, 4000, 1000);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"a\nb\nc\nd\ne\nf\ng\nh"));
  ASSERT_EQ(field->lineCount, 8);
  // The number of visible lines is asked from the field, and the two checks after it make sure
  // that some lines show and some are hidden; otherwise nothing would need to scroll.
  const int32_t fit = field->VisibleLineCount();
  ASSERT_GT(fit, 0);
  ASSERT_LT(fit, 8);
  Select(field, 0, 0);
  for (int i = 0; i < fit; ++i) Key(field, kKeyDown);
  // With scroll at 0 the visible lines are 0 to fit - 1, so after fit presses the caret is on the
  // first hidden line and the view has to move by exactly one.
  EXPECT_EQ(field->IndexToLine(field->selectionEnd).line, fit);
  EXPECT_EQ(field->scroll, 1);
  Key(field, kKeyEnd, false, true);
  EXPECT_EQ(field->scroll, field->GetMaxScroll());
  Key(field, kKeyHome, false, true);
  EXPECT_EQ(field->scroll, 0);
}

TEST_F(SelectionTest, PageKeysMoveByTheVisibleLines) {
  EditText* field = Field(kInputMultiline, 8, 4000, 1000);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"a\nb\nc\nd\ne\nf\ng\nh\ni\nj"));
  const int32_t fit = field->VisibleLineCount();
  ASSERT_GT(fit, 1);
  Select(field, 0, 0);
  Key(field, kKeyPageDown);
  EXPECT_EQ(field->IndexToLine(field->selectionEnd).line, fit);
  Key(field, kKeyPageUp);
  EXPECT_EQ(field->IndexToLine(field->selectionEnd).line, 0);
  EXPECT_EQ(field->scroll, 0);
  // Page down past the last line goes to the end of the text.
  for (int i = 0; i < 10; ++i) Key(field, kKeyPageDown);
  // Ten presses of at least two lines each go past the ten lines of text, and the caret stops
  // after "j" at index 19.
  EXPECT_EQ(field->selectionEnd, field->length);
}

TEST_F(SelectionTest, CaretPastTheRightEdgeScrollsBySteps) {
  // 20 characters of 120 twips in a 1200-twip text area (1280 - 2 x 40).
  EditText* field = Field(kInput, 8, 1280, 600);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abcdefghijklmnopqrst"));
  Select(field, 0, 0);
  // Twelve moves put the caret at 12 x 120 = 1440 twips, 240 beyond the visible width.
  for (int i = 0; i < 12; ++i) Key(field, kKeyRight);
  const int32_t step = field->GetHScrollMargin();
  EXPECT_GT(field->hscroll, 0);
  // The field scrolls by whole steps and not by the exact overshoot, so the offset must be a
  // multiple of the step.
  EXPECT_EQ(field->hscroll % step, 0);
  // GetColumnX does not include scrolling; taking hscroll off gives the caret's position as shown,
  // which must lie inside the right edge.
  const double x = field->GetColumnX(0, field->selectionEnd, nullptr, false, nullptr) - field->hscroll;
  EXPECT_LE(x, field->bounds.xmax - 4);
  Key(field, kKeyHome);
  EXPECT_EQ(field->hscroll, 0);
}

TEST_F(SelectionTest, RightAlignedFieldDoesNotScrollRight) {
  // The record is changed before it is placed, since the alignment is part of its layout.
  tools::TextField f = Embedded(1280, 600, kInput | 0x2000);
  f.layout = tools::TextField::Layout{};
  f.layout->align = 1;
  EditText* field = Place(f, 8, FullFont());
  ASSERT_NE(field, nullptr);
  // Guards the test itself: if the alignment were lost, the scroll check below would be about a
  // left-aligned field.
  ASSERT_EQ(field->currentParagraph.align, 1);
  ASSERT_TRUE(SetText(field, u"abcdefghijklmnopqrst"));
  Select(field, 0, 0);
  for (int i = 0; i < 20; ++i) Key(field, kKeyRight);
  // The text is 20 x 120 = 2400 twips, wider than the field, and the caret has gone to its end,
  // yet the offset must stay 0.
  EXPECT_EQ(field->hscroll, 0);
}

}  // namespace
}  // namespace vxm::test
