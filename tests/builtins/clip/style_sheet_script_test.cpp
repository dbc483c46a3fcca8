// TextField.StyleSheet as movies use it: the class-library methods over the
// table-113 natives (parseCSS, getStyle, setStyle, getStyleNames, clear,
// transform).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "tests/builtins/language/native_call_helper.h"
#include "tests/builtins/clip/style_sheet_fixture.h"

namespace vxm::test {
namespace {

// Drives a style sheet the way a movie does, calling its methods from assembled scripts and
// checking the variables they fill. RunWithSheet first puts a new sheet in "s", and each script
// then adds styles by parseCSS or setStyle, or passes an object straight to transform. Styles are
// read back through getStyle, and in two tests also through the sheet's _styles member, which
// holds the transformed side. The two must stay in step when a style is set to null or the sheet
// is cleared.
class StyleSheetScriptTest : public StyleSheetFixture {
 protected:
  // Sorts the parts, so a test does not depend on the order in which getStyleNames lists the
  // selectors. Empty text gives an empty vector.
  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) out.push_back(part);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(StyleSheetScriptTest, ParseCssThenGetStyle) {
  // CSS names are looked up in camel case, font-size as fontSize, and the selector list ".x, h1"
  // yields two separate styles. The broken text is parsed last, so its failure cannot disturb the
  // values read before it.
  ASSERT_TRUE(RunWithSheet(R"(
    Push "ok", "p{color:#FF0000}\n.x, h1 { font-size: 12px; margin-left: 3 }", 1, "s"
    ReadVariable
    Push "parseCSS"
    CallMember
    WriteVariable
    Push "color", "p", 1, "s"
    ReadVariable
    Push "getStyle"
    CallMember
    Push "color"
    ReadMember
    WriteVariable
    Push "size", "h1", 1, "s"
    ReadVariable
    Push "getStyle"
    CallMember
    Push "fontSize"
    ReadMember
    WriteVariable
    Push "margin", ".x", 1, "s"
    ReadVariable
    Push "getStyle"
    CallMember
    Push "marginLeft"
    ReadMember
    WriteVariable
    Push "names", ",", 1, 0, "s"
    ReadVariable
    Push "getStyleNames"
    CallMember
    Push "join"
    CallMember
    WriteVariable
    Push "missing", "q", 1, "s"
    ReadVariable
    Push "getStyle"
    CallMember
    WriteVariable
    Push "bad", "p{color", 1, "s"
    ReadVariable
    Push "parseCSS"
    CallMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("ok"), "true");
  EXPECT_EQ(Variable("color"), "#FF0000");
  EXPECT_EQ(Variable("size"), "12px");
  // Nothing but the closing brace ends this value, so the space before the brace stays part of it.
  EXPECT_EQ(Variable("margin"), "3 ") << "values keep their trailing spaces";
  EXPECT_EQ(Split(Variable("names")), (std::vector<std::string>{".x", "h1", "p"}));
  // An unknown selector gives null, not undefined.
  EXPECT_EQ(Variable("missing"), "null");
  EXPECT_EQ(Variable("bad"), "false");
}

TEST_F(StyleSheetScriptTest, GetStyleGivesACopy) {
  ASSERT_TRUE(RunWithSheet(R"(
    Push "p{color:red}", 1, "s"
    ReadVariable
    Push "parseCSS"
    CallMember
    Drop
    Push "p", 1, "s"
    ReadVariable
    Push "getStyle"
    CallMember
    Push "color", "blue"
    WriteMember
    Push "color", "p", 1, "s"
    ReadVariable
    Push "getStyle"
    CallMember
    Push "color"
    ReadMember
    WriteVariable
  )"));
  // The script paints the object it got from getStyle blue and then asks again; the second answer
  // must still come from the sheet.
  EXPECT_EQ(Variable("color"), "red");
}

TEST_F(StyleSheetScriptTest, SetStyleTakesObjectsNullAndUndefinedOnly) {
  // Three values are stored under "b" in turn: an object, a string and null. Each is read back
  // before the next is written, so "kept" shows that the string was ignored rather than stored or
  // treated as a removal.
  ASSERT_TRUE(RunWithSheet(R"(
    Push "fontWeight", "bold", 1
    MakeObject
    Push "b", 2, "s"
    ReadVariable
    Push "setStyle"
    CallMember
    Drop
    Push "weight", "b", 1, "s"
    ReadVariable
    Push "getStyle"
    CallMember
    Push "fontWeight"
    ReadMember
    WriteVariable
    Push "text", "b", 2, "s"
    ReadVariable
    Push "setStyle"
    CallMember
    Drop
    Push "kept", "b", 1, "s"
    ReadVariable
    Push "getStyle"
    CallMember
    Push "fontWeight"
    ReadMember
    WriteVariable
    Push null, "b", 2, "s"
    ReadVariable
    Push "setStyle"
    CallMember
    Drop
    Push "cleared", "b", 1, "s"
    ReadVariable
    Push "getStyle"
    CallMember
    WriteVariable
    Push "bold", "s"
    ReadVariable
    Push "_styles"
    ReadMember
    Push "b"
    ReadMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("weight"), "bold");
  EXPECT_EQ(Variable("kept"), "bold");
  EXPECT_EQ(Variable("cleared"), "null");
  // Reads the _styles entry directly: setting null leaves an entry holding null there, unlike
  // clear, after which the entry is undefined.
  EXPECT_EQ(Variable("bold"), "null");  // transform of null
}

TEST_F(StyleSheetScriptTest, ClearEmptiesBothTables) {
  // Two selectors go in, and both sides are read after the clear: the names list for the styles
  // themselves, _styles for their transformed forms.
  ASSERT_TRUE(RunWithSheet(R"(
    Push "p{color:red} a{color:blue}", 1, "s"
    ReadVariable
    Push "parseCSS"
    CallMember
    Drop
    Push 0, "s"
    ReadVariable
    Push "clear"
    CallMember
    Drop
    Push "count", 0, "s"
    ReadVariable
    Push "getStyleNames"
    CallMember
    Push "length"
    ReadMember
    WriteVariable
    Push "style", "s"
    ReadVariable
    Push "_styles"
    ReadMember
    Push "p"
    ReadMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("count"), "0");
  EXPECT_EQ(Variable("style"), "undefined");
}

TEST_F(StyleSheetScriptTest, TransformMapsCssPropertiesToAFormat) {
  // MakeObject takes its pairs from the stack, and the 10 on top is the number of pairs, not of
  // items. It must be changed along with the list.
  ASSERT_TRUE(RunWithSheet(R"(
    Push "f", "fontSize", "14px", "color", "#0000ff", "fontWeight", "bold", "fontStyle", "italic"
    Push "textDecoration", "underline", "fontFamily", "sans-serif, \"My Font\"", "marginLeft", "5px"
    Push "marginRight", "6", "textIndent", "7", "leading", "2", 10
    MakeObject
    Push 1, "s"
    ReadVariable
    Push "transform"
    CallMember
    WriteVariable
  )" + CopyMembers("f", {{"size", "size"}, {"color", "color"}, {"bold", "bold"}, {"italic", "italic"},
                          {"underline", "underline"}, {"font", "font"}, {"left", "leftMargin"},
                          {"right", "rightMargin"}, {"indent", "indent"}, {"leading", "leading"}})));
  // The unit is dropped, so "14px" gives 14; "6" without a unit works just as well for the right
  // margin.
  EXPECT_EQ(Variable("size"), "14");
  // The colour becomes a number: #0000ff is 255.
  EXPECT_EQ(Variable("color"), "255");
  EXPECT_EQ(Variable("bold"), "true");
  EXPECT_EQ(Variable("italic"), "true");
  EXPECT_EQ(Variable("underline"), "true");
  // The generic family sans-serif turns into the device font _sans, while a quoted name loses its
  // quotes and keeps its inner space. The blank after the comma disappears.
  EXPECT_EQ(Variable("font"), "_sans,My Font");
  EXPECT_EQ(Variable("left"), "5");
  EXPECT_EQ(Variable("right"), "6");
  EXPECT_EQ(Variable("indent"), "7");
  EXPECT_EQ(Variable("leading"), "2");
}

TEST_F(StyleSheetScriptTest, TransformLeavesOutWhatDoesNotParse) {
  ASSERT_TRUE(RunWithSheet(R"(
    Push "f", "fontSize", "0", "color", "red", "fontWeight", "normal", "textDecoration", "none", 4
    MakeObject
    Push 1, "s"
    ReadVariable
    Push "transform"
    CallMember
    WriteVariable
  )" + CopyMembers("f", {{"size", "size"}, {"color", "color"}, {"bold", "bold"}, {"underline", "underline"}}) +
                           R"(
    Push "none", null, 1, "s"
    ReadVariable
    Push "transform"
    CallMember
    WriteVariable
  )"));
  // These two checks state only what must not come through: a size of 0, or the number for red,
  // 0xFF0000 = 16711680, since colour names are not understood.
  EXPECT_NE(Variable("size"), "0");
  EXPECT_NE(Variable("color"), "16711680");
  // "normal" and "none" do parse, and switch the property off explicitly.
  EXPECT_EQ(Variable("bold"), "false");
  EXPECT_EQ(Variable("underline"), "false");
  // Null passes through transform as null instead of becoming an empty format.
  EXPECT_EQ(Variable("none"), "null");
}

}  // namespace
}  // namespace vxm::test
