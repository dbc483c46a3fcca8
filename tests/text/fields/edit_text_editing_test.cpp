// Editing a text field: typing with maxChars, the restrict set and the glyph
// filter, overwrite mode, paste, deletion, Enter, password fields, empty
// replacements by version and double-byte characters typed in two events.
#include "tests/text/fields/text_edit_fixture.h"

#include "core/base/code_pages.h"
#include "platform/window/clipboard_store.h"

#include <string>
#include <vector>

namespace vxm::test {
namespace {

class EditingTest : public TextEditTest {};

TEST_F(EditingTest, TypingInsertsAtTheCaretAndMovesIt) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  Type(field, u"abd");
  Select(field, 2, 2);
  // With the caret collapsed at 2, "c" goes between "ab" and "d". The caret then moves by the one
  // character inserted, to 3, with both ends of the selection equal.
  Type(field, u"c");
  EXPECT_EQ(Text(field), u"abcd");
  EXPECT_EQ(field->selectionBegin, 3);
  EXPECT_EQ(field->selectionEnd, 3);
  // Typing over a selection replaces it.
  Select(field, 1, 3);
  // The selection 1 to 3 covers "bc", so one character takes the place of two and the length drops
  // from 4 to 3.
  Type(field, u"X");
  EXPECT_EQ(Text(field), u"aXd");
  EXPECT_EQ(field->length, 3);
}

TEST_F(EditingTest, MaxCharsLimitsTypingAndPasting) {
  // The last argument sets maxChars; the assertion on the field confirms that the limit arrived
  // before the test relies on it.
  EditText* field = Field(kInput, 8, 4000, 2000, FullFont(), uint16_t{3});
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->maxChars, 3u);
  Type(field, u"abcdef");
  EXPECT_EQ(Text(field), u"abc");
  ASSERT_TRUE(ClipboardSetUtf8("xyz"));
  // The field already holds 3 of 3 characters and nothing is selected, so the paste has no room
  // and leaves the text alone.
  Key(field, kKeyPaste);
  EXPECT_EQ(Text(field), u"abc");
  // Room made by deleting takes only as much of a paste as fits.
  Key(field, kKeyBackspace);
  // Backspace took the "c", leaving room for 3 - 2 = 1 character. The paste is cut to its first
  // character, "x", instead of being refused whole.
  Key(field, kKeyPaste);
  EXPECT_EQ(Text(field), u"abx");
  // Text from the program is not limited.
  const std::u16string more = u"12";
  // This direct call with false as its last argument goes past the limit: 3 + 2 = 5 characters
  // stay in a field whose maxChars is 3.
  field->ReplaceSelection(reinterpret_cast<const uint16_t*>(more.data()), 2, false);
  EXPECT_EQ(Text(field), u"abx12");
}

struct RestrictCase {
  // Null and "" are different cases: null means no restriction, so all of "Ab1" passes, while ""
  // lets no character through.
  const char* restrict;
  const char16_t* typed;
  const char16_t* expected;
};

class RestrictTypingTest : public TextEditTest, public ::testing::WithParamInterface<RestrictCase> {};

TEST_P(RestrictTypingTest, TypedTextPassesTheRestrictSet) {
  const RestrictCase& c = GetParam();
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  SetRestrict(field, c.restrict);
  Type(field, c.typed);
  EXPECT_EQ(Text(field), c.expected) << "restrict \"" << (c.restrict ? c.restrict : "(none)") << "\"";
}

// In the first case "a" becomes "A" because only the capital is in the set, "B" passes as it is,
// and "1" and "-" are dropped. A leading "^" turns the set round, so "^0-9" drops just the digits.
// The C++ literal "\\-" is the two characters \-, which stand for a plain hyphen and not for a
// range.
INSTANTIATE_TEST_SUITE_P(Cases, RestrictTypingTest,
                         ::testing::Values(RestrictCase{"A-Z", u"aB1-", u"AB"},       // a letter folds to the allowed case
                                           RestrictCase{"^0-9", u"a1b2-", u"ab-"},
                                           RestrictCase{"\\-", u"a-b", u"-"},
                                           RestrictCase{"a-", u"a-b", u"a"},          // a trailing hyphen ends the range
                                           RestrictCase{"", u"abc", u""},             // an active empty set allows nothing
                                           RestrictCase{"a-z", u"AbC", u"abc"},
                                           RestrictCase{"0-9.", u"3.14x", u"3.14"},
                                           RestrictCase{nullptr, u"Ab1", u"Ab1"}));

TEST_F(EditingTest, RestrictDoesNotApplyToTextFromTheProgram) {
  EditText* field = Field();
  ASSERT_NE(field, nullptr);
  SetRestrict(field, "0-9");
  const std::u16string text = u"ab12";
  field->ReplaceSelection(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), false);
  EXPECT_EQ(Text(field), u"ab12");
}

TEST_F(EditingTest, GlyphFilterSwapsTheCaseOfLettersTheFontLacks) {
  EditText* field = Field(kInput, 8, 4000, 2000, CapitalsFont());
  ASSERT_NE(field, nullptr);
  // The font has capitals only: "a", "b" and "d" are swapped to their capitals and "C" stays. "1"
  // and the space have no other case to fall back on, so they are dropped.
  Type(field, u"abC1 d");
  EXPECT_EQ(Text(field), u"ABCD");
}

class ProgramTextGlyphTest : public TextEditTest, public ::testing::WithParamInterface<int> {};

// Text from the program gets no case swap, unlike typed text. Below version 6 the "a" is removed
// and "B" remains; from version 6 the "a" stays in the text although the font cannot show it.
TEST_P(ProgramTextGlyphTest, MissingGlyphsStayFromVersion6AndGoBelow) {
  const int version = GetParam();
  EditText* field = Field(kInput, version, 4000, 2000, CapitalsFont());
  ASSERT_NE(field, nullptr);
  const std::u16string text = u"aB";
  field->ReplaceSelection(reinterpret_cast<const uint16_t*>(text.data()), 2, false);
  EXPECT_EQ(Text(field), version >= 6 ? u"aB" : u"B");
}

INSTANTIATE_TEST_SUITE_P(Versions, ProgramTextGlyphTest, ::testing::Values(5, 6, 8));

TEST_F(EditingTest, OverwriteReplacesCharactersButNotALineFeed) {
  EditText* field = Field(kInputMultiline);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"ab\ncd"));
  // The Insert key flips a mode kept in the player globals, not in the field, so it must be
  // flipped back before the insertion check at the end of this test.
  Key(field, kKeyInsert);
  ASSERT_EQ(ProcessPlayerGlobals()->insertMode, 0u);
  Select(field, 0, 0);
  Type(field, u"x");
  EXPECT_EQ(Text(field), u"xb\ncd");
  Select(field, 2, 2);  // before the line feed
  // Here the next character is the line feed. Writing over it would join the two lines, so "y" is
  // inserted before it and the line count stays 2.
  Type(field, u"y");
  EXPECT_EQ(Text(field), u"xby\ncd");
  EXPECT_EQ(field->lineCount, 2);
  Key(field, kKeyInsert);
  EXPECT_EQ(ProcessPlayerGlobals()->insertMode, 1u);
  Select(field, 0, 0);
  Type(field, u"i");
  EXPECT_EQ(Text(field), u"ixby\ncd");
}

TEST_F(EditingTest, OverwriteKeepsMaxCharsAndTheLineEnd) {
  // The limit equals the length of the text set below: "ab", the line feed and "cd" make 5, so the
  // line feed counts as a character.
  EditText* field = Field(kInputMultiline, 8, 4000, 2000, FullFont(), uint16_t{5});
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"ab\ncd"));
  ProcessPlayerGlobals()->insertMode = 0;
  ASSERT_TRUE(ClipboardSetUtf8("xyz"));
  Select(field, 0, 0);
  // "x" and "y" replace "a" and "b" without changing the length. "z" meets the line feed, which is
  // not overwritten, so it would have to be inserted as a sixth character and is dropped.
  Key(field, kKeyPaste);
  // "ab" is written over; one more cell would pass maxChars.
  EXPECT_EQ(Text(field), u"xy\ncd");
  EXPECT_EQ(field->lineCount, 2);
}

class LineEndTest : public TextEditTest, public ::testing::WithParamInterface<bool> {};

// The clipboard's CR LF pair becomes a single line feed in a multiline field, so the caret ends at
// 3 and not 4. A single-line field drops both characters, which joins "a" and "b" and puts the
// caret at 2.
TEST_P(LineEndTest, PasteKeepsLineFeedsOnlyInMultilineFields) {
  const bool multiline = GetParam();
  ASSERT_TRUE(ClipboardSetUtf8("a\r\nb"));
  EditText* field = Field(multiline ? kInputMultiline : kInput);
  ASSERT_NE(field, nullptr);
  Key(field, kKeyPaste);
  if (multiline) {
    EXPECT_EQ(Lines(field), (std::vector<std::u16string>{u"a\n", u"b"}));
    EXPECT_EQ(field->selectionEnd, 3);
  } else {
    EXPECT_EQ(Lines(field), (std::vector<std::u16string>{u"ab"}));
    EXPECT_EQ(field->selectionEnd, 2);
  }
}

TEST_P(LineEndTest, EnterInsertsALineFeedOnlyInMultilineFields) {
  const bool multiline = GetParam();
  EditText* field = Field(multiline ? kInputMultiline : kInput);
  ASSERT_NE(field, nullptr);
  Type(field, u"ab");
  Select(field, 1, 1);
  // The return value tells whether the key was used: 1 when a line feed went in, 0 when a
  // single-line field left text and caret as they were.
  EXPECT_EQ(Key(field, kKeyEnter), multiline ? 1 : 0);
  if (multiline) {
    EXPECT_EQ(Lines(field), (std::vector<std::u16string>{u"a\n", u"b"}));
    EXPECT_EQ(field->selectionEnd, 2);
  } else {
    EXPECT_EQ(Lines(field), (std::vector<std::u16string>{u"ab"}));
    EXPECT_EQ(field->selectionEnd, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, LineEndTest, ::testing::Bool());

struct DeleteCase {
  uint32_t key;
  // begin may be greater than end, as in the case 4, 1: it removes the same "b\nc" as 1, 4 would,
  // and the caret lands on the lower position.
  int32_t begin, end;
  const char16_t* expected;
  int32_t caret;
};

class DeleteKeyTest : public TextEditTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteKeyTest, RemovesTheSelectionOrOneCharacter) {
  const DeleteCase& c = GetParam();
  EditText* field = Field(kInputMultiline);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"ab\ncd"));
  Select(field, c.begin, c.end);
  // The key counts as handled even when there is nothing to remove, as with Backspace at 0 or
  // Delete at 5, the end of the text.
  EXPECT_EQ(Key(field, c.key), 1);
  EXPECT_EQ(Text(field), c.expected);
  EXPECT_EQ(field->selectionBegin, c.caret);
  EXPECT_EQ(field->selectionEnd, c.caret);
}

INSTANTIATE_TEST_SUITE_P(Keys, DeleteKeyTest,
                         ::testing::Values(DeleteCase{kKeyBackspace, 3, 3, u"abcd", 2},  // joins the lines
                                           DeleteCase{kKeyBackspace, 0, 0, u"ab\ncd", 0},
                                           DeleteCase{kKeyDelete, 2, 2, u"abcd", 2},
                                           DeleteCase{kKeyDelete, 5, 5, u"ab\ncd", 5},
                                           DeleteCase{kKeyDelete, 4, 1, u"ad", 1},
                                           DeleteCase{kKeyBackspace, 1, 4, u"ad", 1},
                                           DeleteCase{kKeyClear, 0, 5, u"", 0}));

TEST_F(EditingTest, ReadOnlyFieldsTakeNoEdits) {
  EditText* field = Field(0x0100 | 0x0008);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc"));
  // The caret stands after the last character so that Backspace would have something to remove if
  // the field took edits. The full selection before the cut serves the same end.
  Select(field, 3, 3);
  Type(field, u"x");
  Key(field, kKeyBackspace);
  ASSERT_TRUE(ClipboardSetUtf8("zz"));
  Key(field, kKeyPaste);
  Select(field, 0, 3);
  Key(field, kKeyCut);
  EXPECT_EQ(Text(field), u"abc");
  // Copy still works.
  Key(field, kKeyCopy);
  // The clipboard held "zz" for the refused paste, so finding "abc" shows that the field's own
  // text reached it.
  std::string clip;
  ASSERT_TRUE(ClipboardGetUtf8(&clip));
  EXPECT_EQ(clip, "abc");
}

TEST_F(EditingTest, PasswordFieldsRefuseCutAndCopy) {
  EditText* field = Field(kInput | 0x0010);
  ASSERT_NE(field, nullptr);
  Type(field, u"secret");
  // A known text goes on the clipboard first, so a refused copy or cut shows as "keep" still being
  // there.
  ASSERT_TRUE(ClipboardSetUtf8("keep"));
  Key(field, kKeySelectAll);
  // Without a real selection, copy and cut would have nothing to take and the checks below would
  // prove nothing.
  ASSERT_EQ(field->selectionEnd, 6);
  Key(field, kKeyCopy);
  Key(field, kKeyCut);
  std::string clip;
  ASSERT_TRUE(ClipboardGetUtf8(&clip));
  EXPECT_EQ(clip, "keep");
  EXPECT_EQ(Text(field), u"secret");
}

TEST_F(EditingTest, CutMovesTheSelectionToTheClipboard) {
  EditText* field = Field(kInputMultiline);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"ab\ncd"));
  Select(field, 1, 4);
  EXPECT_EQ(Key(field, kKeyCut), 1);
  EXPECT_EQ(Text(field), u"ad");
  std::string clip;
  ASSERT_TRUE(ClipboardGetUtf8(&clip));
  // The line feed of the field leaves as CR LF, the reverse of what a paste does.
  EXPECT_EQ(clip, "b\r\nc");
}

class EmptyReplacementTest : public TextEditTest, public ::testing::WithParamInterface<int> {};

TEST_P(EmptyReplacementTest, KeepsTheSelectionBelowVersion8) {
  const int version = GetParam();
  EditText* field = Field(kInput, version);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abcd"));
  Select(field, 1, 3);
  const uint16_t none = 0;
  // A length of 0 asks for the selection to be replaced by nothing. Version 8 deletes "bc";
  // versions 6 and 7 leave the text unchanged.
  field->ReplaceSelection(&none, 0, false);
  EXPECT_EQ(Text(field), version >= 8 ? u"ad" : u"abcd");
}

INSTANTIATE_TEST_SUITE_P(Versions, EmptyReplacementTest, ::testing::Values(6, 7, 8));

class CodePageTest : public TextEditTest {
 protected:
  void SetUp() override {
    TextEditTest::SetUp();
    // The system code page outlives a single test, so the old value is saved before it is changed.
    // TearDown also runs after a fatal failure in SetUp, and then already has the right value to
    // restore.
    saved_ = GetSystemCodePage();
    ASSERT_TRUE(SetSystemCodePage(932));
  }
  void TearDown() override {
    SetSystemCodePage(saved_);
    TextEditTest::TearDown();
  }
  uint32_t saved_ = 0;
};

TEST_F(CodePageTest, LeadAndTrailBytesTypeOneCharacter) {
  // Hiragana "a" is 82 A0 in code page 932.
  EditText* field = Field(0);
  ASSERT_NE(field, nullptr);
  // The lead byte counts as handled but adds no text. It waits in pendingLeadByte until the next
  // event completes the pair; -1 there means that no byte is waiting.
  EXPECT_EQ(field->HandleKey(KeyEvent::Make(0x82, false)), 1);
  EXPECT_EQ(field->length, 0);
  EXPECT_EQ(field->pendingLeadByte, 0x82);
  field->HandleKey(KeyEvent::Make(0xA0, false));
  EXPECT_EQ(Text(field), u"\u3042");
  EXPECT_EQ(field->pendingLeadByte, -1);
}

// Typed bytes come in the keyboard layout's code page, which need not be the
// system's: a Korean layout on a Western or Japanese system, a Western
// layout on a Japanese one.
TEST_F(CodePageTest, TypedBytesAreReadInTheKeyboardsCodePage) {
  struct Case {
    uint32_t system, keyboard;
    std::vector<uint8_t> bytes;
    std::u16string text;
  };
  // Each pair of code pages is chosen so that reading the bytes in the system's page would give
  // another text. For example, E9 starts a double-byte character in 932 but is a whole letter in
  // 1252. The "x" after a Korean pair checks that single bytes work again once a pair is complete.
  const Case cases[] = {
      {1252, 949, {0xB0, 0xA1}, u"\uAC00"},  // Hangul "ga"
      {932, 949, {0xB0, 0xA1, 'x'}, u"\uAC00x"},
      {1252, 932, {0x82, 0xA0}, u"\u3042"},  // Hiragana "a"
      {932, 1252, {0xE9, 0x80}, u"\u00E9\u20AC"},
      {949, 0, {0xB0, 0xA1}, u"\uAC00"},  // the keyboard follows the system
  };
  // A keyboard page equal to the system's is saved as 0, which means "follow the system". Saving
  // the number itself would tie the keyboard to 932, the page set by SetUp, even after TearDown
  // restores the system's own.
  const uint32_t savedKeyboard = GetKeyboardCodePage() == GetSystemCodePage() ? 0 : GetKeyboardCodePage();
  EditText* field = Field(0);
  ASSERT_NE(field, nullptr);
  for (const Case& c : cases) {
    ASSERT_TRUE(SetSystemCodePage(c.system));
    ASSERT_TRUE(SetKeyboardCodePage(c.keyboard));
    Select(field, 0, field->length);  // the first character typed replaces the last case's text
    for (uint8_t b : c.bytes) field->HandleKey(KeyEvent::Make(b, false));
    EXPECT_EQ(Text(field), c.text) << "system " << c.system << ", keyboard " << c.keyboard;
    // A byte left waiting here would join the first byte of the next case.
    EXPECT_EQ(field->pendingLeadByte, -1);
  }
  SetKeyboardCodePage(savedKeyboard);
}

TEST_F(CodePageTest, OldMoviesKeepTheCodePageValue) {
  EditText* field = Field(0, 5);
  ASSERT_NE(field, nullptr);
  // The literal is split before "b" because b is also a hex digit: written in one piece, \xA0b
  // would be read as a single escape.
  Type(field, u"a\x82\xA0" u"b");
  // In this version 5 movie the two bytes still make one character, but its value is the byte pair
  // itself, 0x82A0, and not the Unicode value U+3042 that the version 8 field gets.
  EXPECT_EQ(Text(field), u"a\x82A0" u"b");
}

}  // namespace
}  // namespace vxm::test
