// TextField properties and methods from script on a placed field with the
// box font (embedded outlines: the field lays out in twips).
#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "tests/builtins/language/native_call_helper.h"
#include "text_field_natives_fixture.h"

namespace vxm::test {
namespace {

// A font whose 256-twip lines are 300 twips (15 pixels) high: ascent 240,
// descent 60, no leading.
FontSpec TallFont() {
  // The metrics are in 1024ths of the font height, so at a height of 256 twips they shrink to a
  // quarter: 960 gives 240 and 240 gives 60.
  FontSpec f = DefaultFont();
  f.ascent = 960;
  f.descent = 240;
  return f;
}

// Returns script source, quotes included, rather than the plain text. The doubled backslash leaves
// a backslash and an n in that source, and the script reads them as a line break. There is no
// break after the last letter, so Lines(10) lays out exactly ten lines.
std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += i == 0 ? "a" : "\\na";
  return "\"" + text + "\"";
}

// Loads one field per movie and works on it from both sides: Set and Get go through script under
// the name "field", while Field() gives the native object for flags and selection.
class TextFieldPropertiesTest : public TextFieldNativesTest {
 protected:
  // A multiline input field of 200 x 62 pixels of text area (the record is
  // 40 twips larger on each side).
  void LoadField(int version = 8, uint16_t extraFlags = 0x0020, const FontSpec& font = DefaultFont(),
                 uint16_t height = 240) {
    // The size includes the 40-twip border on each side: 4080 - 80 = 4000 twips (200 pixels) and
    // 1320 - 80 = 1240 twips (62 pixels). The 0x0100 bit is added whatever the caller passes, so
    // the field keeps its embedded outlines and its layout in twips.
    tools::TextField f = EmbeddedField(4080, 1320, uint16_t(0x0100 | extraFlags));
    f.height = height;
    LoadMovie(version, f, font);
    // A failed ASSERT only returns from this helper. The calling test would run on, so Field() may
    // still be null there.
    ASSERT_NE(Field(), nullptr);
  }
};

// Scroll positions count lines from 1. Four lines of 15 pixels fit into 62 pixels, so the last
// useful first line is 10 - 4 + 1 = 7.
TEST_F(TextFieldPropertiesTest, ScrollLimitsOfTenFifteenPixelLines) {
  LoadField(8, 0x0020, TallFont(), 256);
  Set("field", "text", Lines(10));
  // Get answers with a type letter before the value: n for a number, s for a string, b for a
  // boolean, o for an object. Null and undefined come back as bare words.
  EXPECT_EQ(Get("field", "scroll"), "n:1");
  // Lines 6..9 fit the 62 pixels (60), line 5 does not (75).
  EXPECT_EQ(Get("field", "maxscroll"), "n:7");
  EXPECT_EQ(Get("field", "bottomScroll"), "n:4");
  // Values out of range are limited rather than refused: 0 becomes 1, and 100 becomes the limit of
  // 7.
  Set("field", "scroll", "0");
  EXPECT_EQ(Get("field", "scroll"), "n:1");
  Set("field", "scroll", "5");
  EXPECT_EQ(Get("field", "scroll"), "n:5");
  EXPECT_EQ(Get("field", "bottomScroll"), "n:8");
  Set("field", "scroll", "100");
  EXPECT_EQ(Get("field", "scroll"), "n:7");
  // The limit follows the text. A single line fits the area, so maxscroll falls back to 1, its
  // lowest value.
  Set("field", "text", "\"a\"");
  EXPECT_EQ(Get("field", "maxscroll"), "n:1");
}

// The flag sets differ only in the read-only bit 0x0008. An editable field counts the empty sixth
// line, where the caret can stand: 6 - 4 + 1 = 3 and 6 x 15 = 90 pixels. A read-only field counts
// five: 5 - 4 + 1 = 2 and 75 pixels.
TEST_F(TextFieldPropertiesTest, ReadOnlyFieldsLeaveAnEmptyLastLineOut) {
  struct Case {
    uint16_t flags;
    const char* maxscroll;
    const char* textHeight;
  };
  // Five lines of 15 pixels and an empty sixth in a 62-pixel area.
  const Case cases[] = {{0x0020, "n:3", "n:90"}, {0x0028, "n:2", "n:75"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    LoadField(8, c.flags, TallFont(), 256);
    Set("field", "text", "\"a\\na\\na\\na\\na\\n\"");
    EXPECT_EQ(Get("field", "maxscroll"), c.maxscroll);
    EXPECT_EQ(Get("field", "textHeight"), c.textHeight);
  }
}

TEST_F(TextFieldPropertiesTest, TextHeightLeavesTheLastLeadingOutFromVersion8) {
  // 20-pixel lines (320 + 80 twips) with 2 pixels of leading each.
  FontSpec font = DefaultFont();
  // At 240 twips, 1366 / 1024 x 240 is about 320 and 342 / 1024 x 240 about 80, which makes a line
  // of 400 twips.
  font.ascent = 1366;
  font.descent = 342;
  // Two lines with their leading are 2 x (20 + 2) = 44 pixels. From version 8 the 2 pixels below
  // the last line are not counted, which leaves 42.
  for (const auto& [version, expected] : {std::pair{7, "n:44"}, std::pair{8, "n:42"}}) {
    SCOPED_TRACE(version);
    tools::TextField f = EmbeddedField(4080, 2000, 0x0120);
    // The last layout value is the leading in twips; 40 twips are 2 pixels.
    f.layout = tools::TextField::Layout{0, 0, 0, 0, 40};
    LoadMovie(version, f, font);
    Set("field", "text", "\"a\\nb\"");
    EXPECT_EQ(Get("field", "textHeight"), expected);
  }
}

TEST_F(TextFieldPropertiesTest, ExtentsInPixels) {
  LoadField();
  // 30 letters of 120 twips; a line is 187 + 52 twips high.
  Set("field", "text", "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"");
  EXPECT_EQ(Get("field", "textWidth"), "n:180");
  // The line is 239 twips high, or 11.95 pixels. The property gives whole pixels and cuts the
  // fraction off, so 11 and not 12 is right.
  EXPECT_EQ(Get("field", "textHeight"), "n:11");
  EXPECT_EQ(Get("field", "length"), "n:30");
  // The widest line (3600 twips) and the input margin (a quarter of 4000)
  // beyond the 4000-twip text area, in layout units.
  EXPECT_EQ(Get("field", "maxhscroll"), "n:600");
  // Horizontal scrolling uses the layout unit, here twips, while textWidth above is in pixels. The
  // limit is 3600 + 1000 - 4000 = 600: 250 is kept as it is, and 5000 is cut to 600.
  Set("field", "hscroll", "250");
  EXPECT_EQ(Get("field", "hscroll"), "n:250");
  Set("field", "hscroll", "5000");
  EXPECT_EQ(Get("field", "hscroll"), "n:600");
  // A dynamic field has no input margin. The 3600 twips of text then fit the 4000-twip area and
  // nothing is left to scroll.
  Set("field", "type", "\"dynamic\"");
  EXPECT_EQ(Get("field", "maxhscroll"), "n:0");
}

TEST_F(TextFieldPropertiesTest, ABoundVariableIsShownBeforeTheFieldIsRead) {
  LoadField();
  // The variable exists before the field is bound to it, so the binding meets a value that is
  // already there.
  Run("Push \"v\", \"ab\"\nWriteVariable");
  Set("field", "variable", "\"v\"");
  EXPECT_EQ(Get("field", "variable"), "s:v");
  // A change of the variable is shown before the extents are measured.
  Run("Push \"v\", \"abcdef\"\nWriteVariable");
  // Six letters of 120 twips are 720 twips, or 36 pixels. The old text "ab" would give 12, so a
  // stale layout shows up here.
  EXPECT_EQ(Get("field", "textWidth"), "n:36");
  EXPECT_EQ(Get("field", "length"), "n:6");
  // Text set by script goes to the variable.
  Set("field", "text", "\"xyz\"");
  // Variable gives the bare text, without the type letter that Get puts in front.
  EXPECT_EQ(Variable("v"), "xyz");
}

TEST_F(TextFieldPropertiesTest, ScriptHScrollIsKeptOnAWrappedField) {
  LoadField(8, 0x0020);
  Set("field", "text", "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"");
  // The unwrapped line allows up to 600 here, so 100 is accepted in full before wrapping is turned
  // on.
  Set("field", "hscroll", "100");
  Set("field", "wordWrap", "true");
  EXPECT_EQ(Get("field", "maxhscroll"), "n:0");
  // Set by script (the flag stays), the value is limited to maxhscroll.
  Set("field", "hscroll", "100");
  EXPECT_EQ(Get("field", "hscroll"), "n:0");
  // Limiting the value to 0 must not undo the record that script set it, and writing hscroll must
  // not turn the wrapping off.
  EXPECT_TRUE(Field()->HasFlag(kEditScriptHScroll));
  EXPECT_TRUE(Field()->HasFlag(kEditWordWrap));
}

// Each case writes one property and reads it back, so the table shows how a value is normalised.
// Keywords ignore case. An unknown autoSize becomes none, whereas an unknown type leaves the field
// an input field. A maxChars of 0 reads as null, and a cleared tabIndex reads as undefined
// instead.
TEST_F(TextFieldPropertiesTest, EnumeratedAndTextProperties) {
  struct Case {
    const char* property;
    const char* value;
    const char* expected;
  };
  // Colours keep 24 bits: -1 reads back as 16777215, which is 0xFFFFFF. A line feed written into
  // the text reads back as a carriage return.
  const Case cases[] = {
      {"autoSize", "true", "s:left"},     {"autoSize", "\"CENTER\"", "s:center"}, {"autoSize", "\"middle\"", "s:none"},
      {"autoSize", "false", "s:none"},    {"autoSize", "\"Right\"", "s:right"},   {"type", "\"Dynamic\"", "s:dynamic"},
      {"type", "\"Input\"", "s:input"},   {"type", "\"static\"", "s:input"},      {"maxChars", "0", "null"},
      {"maxChars", "5", "n:5"},           {"maxChars", "null", "null"},           {"restrict", "null", "null"},
      {"restrict", "\"\"", "s:"},         {"restrict", "\"A-Z\"", "s:A-Z"},       {"variable", "\"v\"", "s:v"},
      {"variable", "null", "null"},       {"tabIndex", "3", "n:3"},               {"tabIndex", "null", "undefined"},
      {"tabIndex", "-5", "n:-5"},
      {"borderColor", "1193046", "n:1193046"}, {"backgroundColor", "-1", "n:16777215"},
      {"textColor", "16711680", "n:16711680"}, {"mouseWheelEnabled", "0", "b:false"},
      {"text", "\"a\\nb\"", "s:a\rb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " = " + c.value);
    // A new movie for each case keeps one property's value from leaking into the next. An unknown
    // type, for example, must meet the original input field.
    LoadField();
    Set("field", c.property, c.value);
    EXPECT_EQ(Get("field", c.property), c.expected);
  }
}

// Checks each property twice, through script and in the native flag word, because a reader and
// writer that agreed on a wrong bit would pass the script check alone.
TEST_F(TextFieldPropertiesTest, FlagProperties) {
  struct Case {
    const char* property;
    uint32_t flag;
    bool inverted;
  };
  const Case cases[] = {{"embedFonts", kEditEmbedFonts, false}, {"html", kEditHtml, false},
                        {"border", kEditBorder, false},         {"background", kEditBackground, false},
                        {"wordWrap", kEditWordWrap, false},     {"password", kEditPassword, false},
                        {"multiline", kEditMultiline, false},   {"selectable", kEditNoSelect, true}};
  LoadField();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    for (bool on : {true, false}) {
      Set("field", c.property, on ? "1" : "\"\"");
      EXPECT_EQ(Get("field", c.property), on ? "b:true" : "b:false");
      // The selectable property is stored as its opposite: switching it on must clear
      // kEditNoSelect. The comparison with inverted flips the expectation for that row alone.
      EXPECT_EQ(Field()->HasFlag(c.flag), on != c.inverted);
    }
  }
}

// The natives are called directly by index, since an assignment in script always supplies a value.
// The even indexes from 2 to 60 are the ones tried as writers.
TEST_F(TextFieldPropertiesTest, WritersWithoutAnArgumentChangeNothing) {
  LoadField();
  Set("field", "text", "\"abc\"");
  EditText* field = Field();
  // Stores the field's script object in a root variable, so that the next line can fetch it from
  // the root's own members as the receiver of the direct calls.
  Run("Push \"self\", \"field\"\nReadVariable\nWriteVariable");
  const ScriptValue self = Own(root()->scriptObject, "self")->value;
  for (int32_t writer = 2; writer <= 60; writer += 2) {
    EXPECT_TRUE(CallNative(p(), &TextFieldNatives, writer, {}, self).result.IsUndefined()) << writer;
  }
  EXPECT_EQ(Get("field", "text"), "s:abc");
  // Both bits are tested with one mask. They start out clear, so a writer that took a missing
  // argument for true would show here.
  EXPECT_EQ(field->flags & (kEditWordWrap | kEditBorder), 0u);
  // Natives of the table need a text field.
  ScriptValue plain = NewObjectValue();
  for (int32_t index : {1, 15, 45, 101, 106, 300}) {
    EXPECT_TRUE(CallNative(p(), &TextFieldNatives, index, {}, plain).result.IsUndefined()) << index;
  }
}

// The handler runs once for each actual change of the scroll position; writing the value already
// held does not call it.
TEST_F(TextFieldPropertiesTest, ChangedScrollStateCallsOnScroller) {
  LoadField(8, 0x0020, TallFont(), 256);
  Set("field", "text", Lines(10));
  // The text is set before the handler exists, and hits starts at 0 at the end of the block, so
  // only the later scroll writes are counted. Inside the function "hits" is pushed twice: one copy
  // is replaced by its value and incremented, the other is the name that WriteVariable stores to.
  Run(R"(Push "field"
    ReadVariable
    Push "onScroller"
    function ()
      Push "hits", "hits"
      ReadVariable
      Increment
      WriteVariable
    end
    WriteMember
    Push "hits", 0
    WriteVariable)");
  Set("field", "scroll", "3");
  EXPECT_EQ(Shown("hits"), "n:1");
  Set("field", "scroll", "3");
  EXPECT_EQ(Shown("hits"), "n:1");
  Set("field", "scroll", "4");
  EXPECT_EQ(Shown("hits"), "n:2");
}

// Runs each test on the default version 8 multiline input field. A test that needs another version
// loads its own movie over it.
class TextFieldMethodsTest : public TextFieldPropertiesTest {
 protected:
  void SetUp() override {
    TextFieldPropertiesTest::SetUp();
    LoadField();
  }
};

TEST_F(TextFieldMethodsTest, ReplaceSelAndReplaceText) {
  Set("field", "text", "\"abcdef\"");
  // A start behind the end is refused as a whole; the two positions are not swapped.
  EXPECT_EQ(Call("field", "replaceText", {"2", "1", "\"x\""}), "undefined");
  EXPECT_EQ(Get("field", "text"), "s:abcdef");
  Field()->SetSelection(5, 6, true);
  // The end position is exclusive: 1 to 3 covers "bc", so "abcdef" becomes "aXYZdef".
  Call("field", "replaceText", {"1", "3", "\"XYZ\""});
  EXPECT_EQ(Get("field", "text"), "s:aXYZdef");
  // The old selection comes back as it was (now over other text).
  EXPECT_EQ(Field()->selectionBegin, 5);
  EXPECT_EQ(Field()->selectionEnd, 6);
  // The selection 5 to 6 was set over "f". The text has grown by one letter since, so the same
  // positions now hold "e", and that is the letter replaced.
  Call("field", "replaceSel", {"\"!\""});
  EXPECT_EQ(Get("field", "text"), "s:aXYZd!f");
  EXPECT_EQ(Call("field", "replaceText", {"-1", "2", "\"q\""}), "undefined");
  EXPECT_EQ(Get("field", "text"), "s:aXYZd!f");
}

// When a range covers runs that differ in a property, that property reads as null, while the
// properties all runs share keep their values.
TEST_F(TextFieldMethodsTest, FormatOfARangeKeepsWhatTheRunsAgreeOn) {
  Set("field", "text", "\"aaaaabbbbb\"");
  // The null arguments leave font, size and colour unset in the format, so applying it changes
  // boldness alone.
  New("bold", "TextFormat", {"null", "null", "null", "true"});
  Call("field", "setTextFormat", {"0", "5", "$bold"});
  Call("field", "getTextFormat", {});
  // Call leaves its result in the variable "r", which the next call overwrites, so a result needed
  // under its own name is copied out.
  Run("Push \"all\", \"r\"\nReadVariable\nWriteVariable");
  EXPECT_EQ(Get("all", "bold"), "null");
  EXPECT_EQ(Get("all", "font"), "s:Box");
  EXPECT_EQ(Get("all", "size"), "n:12");
  Call("field", "getTextFormat", {"0", "5"});
  Run("Push \"first\", \"r\"\nReadVariable\nWriteVariable");
  EXPECT_EQ(Get("first", "bold"), "b:true");
  EXPECT_EQ(Get("first", "italic"), "b:false");
  EXPECT_EQ(Get("first", "color"), "n:0");
  EXPECT_EQ(Get("first", "url"), "s:");
  // A single argument asks for the one character at that index; 7 lies in the second half, which
  // was not made bold.
  Call("field", "getTextFormat", {"7"});
  Run("Push \"one\", \"r\"\nReadVariable\nWriteVariable");
  EXPECT_EQ(Get("one", "bold"), "b:false");
  // A range given backwards does nothing.
  New("italic", "TextFormat", {"null", "null", "null", "null", "true"});
  Call("field", "setTextFormat", {"5", "2", "$italic"});
  Call("field", "getTextFormat", {});
  Run("Push \"all\", \"r\"\nReadVariable\nWriteVariable");
  EXPECT_EQ(Get("all", "italic"), "b:false");
}

// Sizes are held to the range 1 to 127 when a format is applied to the field: 200 becomes 127, and
// both 0 and -4 become 1.
TEST_F(TextFieldMethodsTest, AppliedSizesAreLimited) {
  struct Case {
    const char* size;
    const char* read;
  };
  const Case cases[] = {{"200", "n:127"}, {"0", "n:1"}, {"-4", "n:1"}, {"30", "n:30"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Set("field", "text", "\"ab\"");
    New("tf", "TextFormat", {"null", c.size});
    Call("field", "setTextFormat", {"$tf"});
    Call("field", "getTextFormat", {});
    EXPECT_EQ(Get("r", "size"), c.read);
  }
}

// Alignment and margins belong to paragraphs, and they are merged over a range property by
// property in the same way as the runs.
TEST_F(TextFieldMethodsTest, ParagraphsAgreeingOnAMarginButNotOnAlignment) {
  Set("field", "text", "\"ab\\ncd\"");
  New("tf", "TextFormat", {});
  Set("tf", "leftMargin", "5");
  Set("tf", "align", "\"center\"");
  Call("field", "setTextFormat", {"$tf"});
  Set("tf", "align", "\"right\"");
  // The line break is character 2, so 3 to 5 covers "cd" and changes the second paragraph only.
  // The margin of 5 is the same in both.
  Call("field", "setTextFormat", {"3", "5", "$tf"});
  Call("field", "getTextFormat", {});
  EXPECT_EQ(Get("r", "leftMargin"), "n:5");
  EXPECT_EQ(Get("r", "align"), "null");
  Call("field", "getTextFormat", {"3"});
  EXPECT_EQ(Get("r", "align"), "s:right");
  // Paragraphs store the margin in twips: 5 pixels x 20 = 100.
  EXPECT_EQ(Field()->GetParagraph(Field()->lines[0]->cells[0].paragraph)->leftMargin, 100);
}

TEST_F(TextFieldMethodsTest, NewTextFormatOnlyChangesLaterText) {
  Set("field", "text", "\"ab\"");
  New("tf", "TextFormat", {"null", "null", "null", "true"});
  Call("field", "setNewTextFormat", {"$tf"});
  Call("field", "getTextFormat", {});
  EXPECT_EQ(Get("r", "bold"), "b:false");
  Call("field", "getNewTextFormat", {});
  EXPECT_EQ(Get("r", "bold"), "b:true");
  // The format set held only bold, yet the one read back has a font and a margin too: the new
  // format is merged into the field's current one and does not replace it.
  EXPECT_EQ(Get("r", "font"), "s:Box");
  EXPECT_EQ(Get("r", "leftMargin"), "n:0");
  // An empty selection behind "ab" turns replaceSel into an insertion, so "c" becomes character 2
  // and takes the new format while character 1 stays as it was.
  Field()->SetSelection(2, 2, true);
  Call("field", "replaceSel", {"\"c\""});
  Call("field", "getTextFormat", {"2"});
  EXPECT_EQ(Get("r", "bold"), "b:true");
  Call("field", "getTextFormat", {"1"});
  EXPECT_EQ(Get("r", "bold"), "b:false");
}

// A string, a missing argument and a plain Object in place of a format all give undefined and
// leave the text's formatting alone.
TEST_F(TextFieldMethodsTest, FormatArgumentsOfTheWrongKindDoNothing) {
  Set("field", "text", "\"ab\"");
  EXPECT_EQ(Call("field", "setTextFormat", {"0", "2", "\"bold\""}), "undefined");
  EXPECT_EQ(Call("field", "setTextFormat", {}), "undefined");
  New("plain", "Object", {});
  EXPECT_EQ(Call("field", "setTextFormat", {"$plain"}), "undefined");
  Call("field", "getTextFormat", {});
  EXPECT_EQ(Get("r", "bold"), "b:false");
  EXPECT_EQ(Call("field", "replaceSel", {}), "undefined");
  EXPECT_EQ(Get("field", "text"), "s:ab");
}

TEST_F(TextFieldMethodsTest, CreatedFieldsAndTheirDepth) {
  struct Case {
    int version;
    const char* result;
  };
  // Version 7 creates the field just as version 8 does, but the call returns undefined, so the
  // field has to be looked up by name.
  for (const Case& c : {Case{8, "o:_level0.t"}, Case{7, "undefined"}}) {
    SCOPED_TRACE(c.version);
    LoadMovie(c.version);
    // Arguments are pushed last first: height 20, width 100, y, x, depth 5, name, then their count
    // of 6. The "r" at the bottom of the stack is the variable that receives the result.
    Run("Push \"r\", 20, 100, 0, 0, 5, \"t\", 6, \"_root\"\nReadVariable\nPush \"createTextField\"\nCallMember\n"
        "WriteVariable");
    EXPECT_EQ(Shown("r"), c.result);
    EditText* field = FieldNamed("t");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->HasFlag(kEditReadOnly));
    // Bounds are in twips: 100 x 20 = 2000 wide and 20 x 20 = 400 high.
    EXPECT_EQ(field->recordBounds.xmax, 2000);
    EXPECT_EQ(field->recordBounds.ymax, 400);
    // Display list depths lie 16384 above script depths, so 5 is stored as 16389, and getDepth
    // takes the offset off again.
    EXPECT_EQ(field->displayObject->depth, 16389);
    EXPECT_EQ(Get("t", "type"), "s:dynamic");
    EXPECT_EQ(Call("t", "getDepth", {}), "n:5");
    Set("t", "text", "\"hello\"");
    EXPECT_EQ(Get("t", "text"), "s:hello");
    Call("t", "removeTextField", {});
    EXPECT_EQ(FieldNamed("t"), nullptr);
  }
}

TEST_F(TextFieldMethodsTest, TimelineFieldsAreNotRemovedByScript) {
  // A field placed by the timeline has a negative script depth: display depth 1 - 16384 = -16383.
  // The removal below must leave such a field in place.
  EXPECT_EQ(Call("field", "getDepth", {}), "n:-16383");
  Call("field", "removeTextField", {});
  EXPECT_NE(Field(), nullptr);
}

TEST_F(TextFieldMethodsTest, CreateTextFieldNeedsSixArgumentsAndAName) {
  Run("Push \"r\", 100, 0, 0, 5, \"t\", 5, \"_root\"\nReadVariable\nPush \"createTextField\"\nCallMember\n"
      "WriteVariable");
  EXPECT_EQ(Shown("r"), "undefined");
  Run("Push \"r\", 20, 100, 0, 0, 5, \"\", 6, \"_root\"\nReadVariable\nPush \"createTextField\"\nCallMember\n"
      "WriteVariable");
  EXPECT_EQ(Shown("r"), "undefined");
  // The field placed by LoadField must still be the only child of the root.
  EXPECT_EQ(root()->displayObject->firstChild->next, nullptr);
}

TEST_F(TextFieldMethodsTest, FieldsOfNegativeOrHugeSizesStayUsable) {
  // Each text gives the height before the width, in the order the arguments are pushed. The
  // largest one does not fit 32 bits once multiplied by 20 into twips.
  for (const char* size : {"-100, -20", "2147483647, 2147483647", "0, 0"}) {
    SCOPED_TRACE(size);
    Run(std::string("Push \"r\", ") + size + ", 0, 0, 9, \"n\", 6, \"_root\"\nReadVariable\nPush \"createTextField\"\n"
        "CallMember\nWriteVariable");
    ASSERT_NE(FieldNamed("n"), nullptr);
    Set("n", "text", "\"aaa bbb\\nccc\"");
    Set("n", "wordWrap", "true");
    Set("n", "scroll", "2");
    // Only the type is checked: whatever the size, each measure has to be a number and not
    // undefined.
    for (const char* property : {"maxscroll", "maxhscroll", "bottomScroll", "textWidth", "textHeight"}) {
      EXPECT_EQ(Get("n", property).substr(0, 2), "n:") << property;
    }
    EXPECT_EQ(Get("n", "text"), "s:aaa bbb\rccc");
  }
}

TEST_F(TextFieldMethodsTest, FontListIsAnArrayOfNames) {
  Run("Push \"fonts\", 0, \"TextField\"\nReadVariable\nPush \"getFontList\"\nCallMember\nWriteVariable");
  const std::string length = Get("fonts", "length");
  // This has to be an ASSERT: std::stoi throws on what would be left of a result such as
  // "undefined".
  ASSERT_EQ(length.substr(0, 2), "n:");
  const int n = std::stoi(length.substr(2));
  for (int i = 0; i < n; ++i) EXPECT_EQ(Get("fonts", std::to_string(i)).substr(0, 2), "s:") << i;
}

TEST_F(TextFieldMethodsTest, TextRenderingAccessors) {
  // A field without text settings: normal anti-aliasing, grid fitting unset (pixel).
  EXPECT_EQ(Get("field", "antiAliasType"), "s:normal");
  EXPECT_EQ(Get("field", "gridFitType"), "s:pixel");
  EXPECT_EQ(Get("field", "thickness"), "n:0");
  struct Case {
    const char* property;
    const char* value;
    const char* expected;
  };
  // The cases run in order on one field. "Pixel" is not accepted, so the subpixel set just before
  // it must still be read; reordering the rows would change what they prove. The value 0.1 shows
  // that sharpness is held as a 32-bit float, while 100.5 and -3.25 are exact in that form.
  const Case cases[] = {
      {"gridFitType", "\"subpixel\"", "s:subpixel"}, {"gridFitType", "\"Pixel\"", "s:subpixel"},
      {"gridFitType", "\"none\"", "s:none"},         {"gridFitType", "\"pixel\"", "s:pixel"},
      {"antiAliasType", "\"advanced\"", "s:advanced"}, {"antiAliasType", "\"ADVANCED\"", "s:advanced"},
      {"antiAliasType", "\"normal\"", "s:normal"},   {"antiAliasType", "1", "s:normal"},
      {"thickness", "100.5", "n:100.5"},              {"sharpness", "-3.25", "n:-3.25"},
      {"sharpness", "0.1", "n:0.100000001490116"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " = " + c.value);
    Set("field", c.property, c.value);
    EXPECT_EQ(Get("field", c.property), c.expected);
  }
}

TEST_F(TextFieldMethodsTest, FiltersReadLikeAClipsFilters) {
  EXPECT_EQ(Get("field", "filters").substr(0, 2), "o:");
}

}  // namespace
}  // namespace vxm::test
