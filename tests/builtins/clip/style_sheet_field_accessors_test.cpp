// TextField's htmlText, condenseWhite and styleSheet properties from
// script: the export read back, its round trip, the flag, and attaching and
// removing a style sheet.
#include <gtest/gtest.h>

#include <string>

#include "tests/builtins/language/library_fixture.h"

namespace vxm::test {
namespace {

// Runs assembled scripts that create a text field, switch it to HTML, and write and read its
// properties, then compares the variables the scripts leave behind. RunWithField puts the creation
// in front of each test's script, so the script can rely on the field being in "f". Each script
// copies what it reads into variables at once, which lets one run record values from before and
// after a change.
class HtmlAccessorsTest : public LibraryTest {
 protected:
  // f = _root.createTextField("t", 1, 0, 0, 200, 100), an HTML field.
  bool RunWithField(const std::string& script) {
    // Arguments are pushed last to first, then their count and the object, so 100 is the height
    // and "t" the name. "f" lies beneath them all, waiting for WriteVariable to take the call's
    // result.
    return Run(R"(
      Push "f", 100, 200, 0, 0, 1, "t", 6, "_root"
      ReadVariable
      Push "createTextField"
      CallMember
      WriteVariable
      Push "f"
      ReadVariable
      Push "html", true
      WriteMember
    )" + script);
  }
};

// The source gives only a paragraph and a bold run; the alignment and the whole FONT element are
// filled in by the export from the field's format.
constexpr const char* kExport =
    "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
    "KERNING=\"0\">a<B>b</B></FONT></P>";

TEST_F(HtmlAccessorsTest, HtmlTextReadsTheExportAndTakesItBackUnchanged) {
  ASSERT_TRUE(RunWithField(R"(
    Push "f"
    ReadVariable
    Push "htmlText", "<p>a<b>b</b></p>"
    WriteMember
    Push "h", "f"
    ReadVariable
    Push "htmlText"
    ReadMember
    WriteVariable
    Push "plain", "f"
    ReadVariable
    Push "text"
    ReadMember
    WriteVariable
    Push "f"
    ReadVariable
    Push "htmlText", "h"
    ReadVariable
    WriteMember
    Push "again", "f"
    ReadVariable
    Push "htmlText"
    ReadMember
    WriteVariable
    Push "length", "f"
    ReadVariable
    Push "length"
    ReadMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("h"), kExport);
  // Writing the export back and reading it again must give the same string, so a script can copy
  // htmlText onto itself without the markup growing.
  EXPECT_EQ(Variable("again"), kExport);
  EXPECT_EQ(Variable("plain"), "ab");  // a single-line field: no line feed for the paragraph
  EXPECT_EQ(Variable("length"), "2");
}

TEST_F(HtmlAccessorsTest, TextOfAnHtmlFieldIsPlain) {
  ASSERT_TRUE(RunWithField(R"(
    Push "f"
    ReadVariable
    Push "text", "<b>x</b>"
    WriteMember
    Push "plain", "f"
    ReadVariable
    Push "text"
    ReadMember
    WriteVariable
  )"));
  // Markup assigned through text is taken literally, even though the html flag is on.
  EXPECT_EQ(Variable("plain"), "<b>x</b>");
}

TEST_F(HtmlAccessorsTest, CondenseWhite) {
  ASSERT_TRUE(RunWithField(R"(
    Push "before", "f"
    ReadVariable
    Push "condenseWhite"
    ReadMember
    WriteVariable
    Push "f"
    ReadVariable
    Push "condenseWhite", 1
    WriteMember
    Push "after", "f"
    ReadVariable
    Push "condenseWhite"
    ReadMember
    WriteVariable
    Push "f"
    ReadVariable
    Push "htmlText", "a <b> b</b>"
    WriteMember
    Push "plain", "f"
    ReadVariable
    Push "text"
    ReadMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("before"), "false");
  // The script wrote the number 1, but the property reads back as a Boolean.
  EXPECT_EQ(Variable("after"), "true");
  // The space before the tag and the one just inside it collapse into one, although a tag stands
  // between them. The flag is set before htmlText is written.
  EXPECT_EQ(Variable("plain"), "a b");
}

TEST_F(HtmlAccessorsTest, StyleSheetAttachesAndDetaches) {
  ASSERT_TRUE(RunWithField(R"(
    Push "none", "f"
    ReadVariable
    Push "styleSheet"
    ReadMember
    WriteVariable
    Push "s", 0, "TextField"
    ReadVariable
    Push "StyleSheet"
    ConstructMember
    WriteVariable
    Push "f"
    ReadVariable
    Push "styleSheet", "s"
    ReadVariable
    WriteMember
    Push "same", "f"
    ReadVariable
    Push "styleSheet"
    ReadMember
    Push "s"
    ReadVariable
    Identical
    WriteVariable
    Push "f"
    ReadVariable
    Push "htmlText", "<p>kept</p>"
    WriteMember
    Push "source", "f"
    ReadVariable
    Push "htmlText"
    ReadMember
    WriteVariable
    Push "f"
    ReadVariable
    Push "styleSheet", null
    WriteMember
    Push "gone", "f"
    ReadVariable
    Push "styleSheet"
    ReadMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("none"), "undefined");
  EXPECT_EQ(Variable("same"), "true");
  // With a sheet attached, htmlText returns the source as it was written, not an expanded export
  // like kExport.
  EXPECT_EQ(Variable("source"), "<p>kept</p>");
  // Null detaches the sheet, after which the property reads undefined, as it did before one was
  // attached, and not null.
  EXPECT_EQ(Variable("gone"), "undefined");
}

}  // namespace
}  // namespace vxm::test
