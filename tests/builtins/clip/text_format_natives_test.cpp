// TextFormat objects from script: the constructor, the property accessors by
// movie version, and getTextExtent by version.
#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "tests/builtins/language/native_call_helper.h"
#include "text_field_natives_fixture.h"

namespace vxm::test {
namespace {

// Unlike the text field tests, no movie is loaded up front: each test loads its own, because the
// results depend on the version.
class TextFormatNativesTest : public TextFieldNativesTest {};

// Properties that were not given read as null, not as a default. The one exception is display,
// which starts as block.
TEST_F(TextFormatNativesTest, ConstructorSetsTheGivenPropertiesOnly) {
  LoadMovie(8);
  New("tf", "TextFormat", {"\"Arial\"", "12"});
  struct Case {
    const char* property;
    const char* expected;
  };
  const Case cases[] = {
      {"font", "s:Arial"},     {"size", "n:12"},        {"color", "null"},      {"url", "null"},
      {"target", "null"},      {"bold", "null"},        {"italic", "null"},     {"underline", "null"},
      {"align", "null"},       {"leftMargin", "null"},  {"rightMargin", "null"}, {"indent", "null"},
      {"leading", "null"},     {"blockIndent", "null"}, {"tabStops", "null"},   {"bullet", "null"},
      {"display", "s:block"},  {"kerning", "null"},     {"letterSpacing", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get("tf", c.property), c.expected) << c.property;
}

// Null and undefined both leave a property unset without shifting the arguments after them.
// Numbers given for the flags become booleans. The constructor keeps a left margin of -3, although
// writing a negative one through the property gives 0.
TEST_F(TextFormatNativesTest, ConstructorTakesArgumentsInOrderAndSkipsNullOnes) {
  LoadMovie(8);
  // font, size, color, bold, italic, underline, url, target, align, left,
  // right, indent, leading, letterSpacing, kerning
  New("tf", "TextFormat",
      {"null", "undefined", "255", "true", "0", "1", "\"http://a.test/\"", "\"_top\"", "\"Justify\"", "-3", "4", "5",
       "6", "1.5", "true"});
  struct Case {
    const char* property;
    const char* expected;
  };
  const Case cases[] = {
      {"font", "null"},       {"size", "null"},         {"color", "n:255"},     {"bold", "b:true"},
      {"italic", "b:false"},  {"underline", "b:true"},  {"url", "s:http://a.test/"}, {"target", "s:_top"},
      {"align", "s:justify"}, {"leftMargin", "n:-3"},   {"rightMargin", "n:4"}, {"indent", "n:5"},
      {"leading", "n:6"},     {"letterSpacing", "n:1.5"}, {"kerning", "b:true"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get("tf", c.property), c.expected) << c.property;
  // Alignment is the ninth argument, hence the eight nulls before it. An unknown name leaves it
  // unset.
  New("odd", "TextFormat", {"null", "null", "null", "null", "null", "null", "null", "null", "\"middle\""});
  EXPECT_EQ(Get("odd", "align"), "null");
}

// Up to version 7 fractions are cut off; version 8 rounds, with halves going to the even number:
// 2.5 gives 2 and 3.5 gives 4, while 2.7 gives 2 in version 7 and 3 in version 8. A negative
// indent survives only in version 8, and a negative left margin becomes 0 in both.
TEST_F(TextFormatNativesTest, WritesFollowTheMovieVersion) {
  struct Case {
    int version;
    const char* property;
    const char* value;
    const char* expected;
  };
  // Here a colour of -1 keeps all 32 bits and reads as 4294967295, where a field's backgroundColor
  // keeps 24. Alignment names ignore case but display names do not, so "Inline" falls back to
  // block.
  const Case cases[] = {
      {7, "indent", "-5", "n:0"},        {8, "indent", "-5", "n:-5"},      {7, "leftMargin", "-5", "n:0"},
      {8, "leftMargin", "-5", "n:0"},    {8, "rightMargin", "2.5", "n:2"}, {8, "rightMargin", "3.5", "n:4"},
      {7, "leading", "2.7", "n:2"},      {8, "leading", "2.7", "n:3"},     {8, "blockIndent", "-2.2", "n:-2"},
      {7, "size", "12.9", "n:12"},       {8, "size", "12.9", "n:13"},      {8, "color", "-1", "n:4294967295"},
      {8, "align", "\"CENTER\"", "s:center"}, {8, "align", "\"middle\"", "null"}, {8, "align", "null", "null"},
      {8, "bold", "\"x\"", "b:true"},    {8, "bullet", "0", "b:false"},    {8, "font", "12", "s:12"},
      {8, "display", "\"inline\"", "s:inline"}, {8, "display", "\"none\"", "s:none"},
      {8, "display", "\"Inline\"", "s:block"},  {8, "letterSpacing", "-0.25", "n:-0.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.property + " = " + c.value);
    LoadMovie(c.version);
    // A new format for each case means that a rejected value, such as the align "middle", reads as
    // null and not as something left by an earlier row.
    New("tf", "TextFormat", {});
    Set("tf", c.property, c.value);
    EXPECT_EQ(Get("tf", c.property), c.expected);
  }
}

// For most properties null means unset again. Align ignores it and keeps its value, and display
// goes back to its default of block.
TEST_F(TextFormatNativesTest, NullClearsAPropertyButNotAlignOrDisplay) {
  LoadMovie(8);
  New("tf", "TextFormat", {"\"Box\"", "10", "null", "true", "null", "null", "null", "null", "\"right\""});
  Set("tf", "display", "\"none\"");
  for (const char* property : {"font", "size", "bold"}) {
    Set("tf", property, "null");
    EXPECT_EQ(Get("tf", property), "null") << property;
  }
  Set("tf", "align", "null");
  EXPECT_EQ(Get("tf", "align"), "s:right");
  Set("tf", "display", "undefined");
  EXPECT_EQ(Get("tf", "display"), "s:block");
}

// The stops are stored as whole numbers, so 30.6 comes back as 31, and what the script reads is
// built from them rather than being the array it assigned.
TEST_F(TextFormatNativesTest, TabStopsAreCopiedIntoANewArray) {
  LoadMovie(8);
  New("tf", "TextFormat", {});
  // MakeArray takes its elements from the top of the stack, so 10, pushed last, becomes element 0.
  Run("Push \"tf\"\nReadVariable\nPush \"tabStops\", 30.6, 10, 2\nMakeArray\nWriteMember");
  Run("Push \"stops\", \"tf\"\nReadVariable\nPush \"tabStops\"\nReadMember\nWriteVariable");
  EXPECT_EQ(Get("stops", "length"), "n:2");
  EXPECT_EQ(Get("stops", "0"), "n:10");
  EXPECT_EQ(Get("stops", "1"), "n:31");
  // Each read is a new array.
  Run("Push \"same\", \"stops\"\nReadVariable\nPush \"tf\"\nReadVariable\nPush \"tabStops\"\nReadMember\n"
      "Equals\nWriteVariable");
  EXPECT_EQ(Shown("same"), "b:false");
  // An empty list removes the stops; the property stays present.
  Run("Push \"tf\"\nReadVariable\nPush \"tabStops\", 0\nMakeArray\nWriteMember");
  Run("Push \"stops\", \"tf\"\nReadVariable\nPush \"tabStops\"\nReadMember\nWriteVariable");
  EXPECT_EQ(Get("stops", "length"), "n:0");
  // Null clears the property, which is different from the empty list above: that one still reads
  // as an array of length 0.
  Set("tf", "tabStops", "null");
  EXPECT_EQ(Get("tf", "tabStops"), "null");
}

// Undefined means that the property does not exist in this version. The bullet property does exist
// and is merely unset, so it reads as null.
TEST_F(TextFormatNativesTest, KerningAndLetterSpacingAreVersionEightProperties) {
  LoadMovie(7);
  New("tf", "TextFormat", {});
  EXPECT_EQ(Get("tf", "kerning"), "undefined");
  EXPECT_EQ(Get("tf", "letterSpacing"), "undefined");
  EXPECT_EQ(Get("tf", "bullet"), "null");
}

// The natives are called on an object that no TextFormat constructor has prepared, so each has to
// notice the missing record and return undefined.
TEST_F(TextFormatNativesTest, AccessorsNeedATextFormatRecord) {
  LoadMovie(8);
  ScriptValue plain = NewObjectValue();
  EXPECT_TRUE(CallNative(p(), &TextFormatNatives, 1, {}, plain).result.IsUndefined());
  EXPECT_TRUE(CallNative(p(), &TextFormatNatives, 2, {Str("Box")}, plain).result.IsUndefined());
  EXPECT_TRUE(CallNative(p(), &TextFormatNatives, 43, {Str("abc")}, plain).result.IsUndefined());
  // Without the construct flag the constructor makes nothing.
  CallNative(p(), &TextFormatNatives, 0, {Str("Box")}, plain);
  EXPECT_NE(plain.Object()->classCode(), kClassTextFormat);
}

// "abc" in the box font at 12 points: 3 x 120 twips wide; a line is
// 187 + 52 twips high (ascent 800 and descent 224 of 1024 at 240 twips).
TEST_F(TextFormatNativesTest, TextExtentByVersion) {
  struct Case {
    int version;
    const char* width;
    const char* height;
    const char* fieldWidth;
    const char* fieldHeight;
    const char* ascent;
    const char* descent;
  };
  const Case cases[] = {
      // Detached field: layout units (twips for embedded outlines), no field size.
      {6, "n:360", "n:239", "undefined", "undefined", "undefined", "undefined"},
      {7, "n:18", "n:11", "n:22", "n:15", "n:9", "n:2"},
      {8, "n:18", "n:11.95", "n:22", "n:15.95", "n:9.35", "n:2.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    LoadMovie(c.version);
    New("tf", "TextFormat", {"\"Box\"", "12"});
    Call("tf", "getTextExtent", {"\"abc\""});
    Run("Push \"e\", \"r\"\nReadVariable\nWriteVariable");
    EXPECT_EQ(Get("e", "width"), c.width);
    EXPECT_EQ(Get("e", "height"), c.height);
    EXPECT_EQ(Get("e", "textFieldWidth"), c.fieldWidth);
    EXPECT_EQ(Get("e", "textFieldHeight"), c.fieldHeight);
    EXPECT_EQ(Get("e", "ascent"), c.ascent);
    EXPECT_EQ(Get("e", "descent"), c.descent);
  }
}

TEST_F(TextFormatNativesTest, TextExtentOfNothing) {
  LoadMovie(8);
  New("tf", "TextFormat", {"\"Box\"", "12"});
  EXPECT_EQ(Call("tf", "getTextExtent", {}), "undefined");
  EXPECT_EQ(Call("tf", "getTextExtent", {"null"}), "undefined");
  Call("tf", "getTextExtent", {"\"\""});
  Run("Push \"e\", \"r\"\nReadVariable\nWriteVariable");
  // The two field sizes are 0 as well; the 4 pixels of border that other texts get are not added
  // here.
  for (const char* name : {"width", "height", "textFieldWidth", "textFieldHeight", "ascent", "descent"}) {
    EXPECT_EQ(Get("e", name), "n:0") << name;
  }
}

// The given width comes back unchanged as textFieldWidth, not as the width of the text plus its
// border. Two lines of 239 twips are 478 twips, or 23.9 pixels.
TEST_F(TextFormatNativesTest, TextExtentWithAWidthWrapsAndReportsThatWidth) {
  LoadMovie(8);
  New("tf", "TextFormat", {"\"Box\"", "12"});
  // 40 pixels hold "aaaa " (4 x 6 px + the space) and leave "bb" for line two.
  Call("tf", "getTextExtent", {"\"aaaa bb\"", "40"});
  Run("Push \"e\", \"r\"\nReadVariable\nWriteVariable");
  EXPECT_EQ(Get("e", "textFieldWidth"), "n:40");
  EXPECT_EQ(Get("e", "height"), "n:23.9");
  // The measuring field is gone again.
  EXPECT_EQ(FieldNamed("tempMetrics"), nullptr);
}

}  // namespace
}  // namespace vxm::test
