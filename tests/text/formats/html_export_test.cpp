// The HTML export of text fields: paragraph and run tags, attributes,
// entities, FONT nesting by version and the balanced output of very many
// nested formats.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/memory/mem_alloc.h"
#include "tests/text/fields/text_field_fixture.h"

namespace vxm::test {
namespace {

// Checks the markup a text field produces from its formats: a test places a field for one player
// version, appends text under altered current formats and compares the exported string. Field
// supplies the player and the field, Append adds text at the end, and Export copies the result
// out, so the expected string follows the Append calls in order. Calling Field again renews the
// player and leaves pointers from the earlier call dangling, so each test finishes with one field
// before it asks for the next.
class HtmlExportTest : public TextFieldTest {
 protected:
  // A new player for each field: earlier fields are gone.
  EditText* Field(int version, uint16_t flags = 0x0100 | 0x0200 | 0x0020) {
    // gtest runs SetUp before the test body and TearDown after it. The first call therefore uses
    // the player that is already there, and a later call ends that one and starts another, which
    // keeps the pairs balanced.
    if (placed_) {
      TearDown();
      SetUp();
    }
    placed_ = true;
    EditText* f = Place(Embedded(4000, 4000, flags), version);
    EXPECT_NE(f, nullptr);
    return f;
  }
  // Appends text in currentFormat / currentParagraph after changing them.
  static void Append(EditText* f, const std::u16string& text,
                     const std::function<void(RunFormatRecord&, ParagraphFormat&)>& change = nullptr) {
    // The current formats are changed before the insertion because the new text takes its format
    // from them.
    if (change) change(f->currentFormat, f->currentParagraph);
    // Selecting from length to length is an empty selection at the end, so the replacement adds
    // text and removes none.
    f->SetSelection(f->length, f->length, true);
    f->ReplaceSelection(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), false);
  }
  static std::string Export(EditText* f) { return Export(f, 0, f->length); }
  static std::string Export(EditText* f, int32_t from, int32_t to) {
    // ExportHtml hands over a string that must be released with MemFree, so it is copied first. A
    // null result becomes a marker text, which keeps it apart from an empty export.
    char* text = f->ExportHtml(from, to);
    std::string out = text != nullptr ? text : "<null>";
    MemFree(text);
    return out;
  }
  bool placed_ = false;

  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Searching for an opening FONT tag does not count closing ones, because the slash comes
    // between the bracket and the name.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// The full tag that the first run of a paragraph gets in version 8 with the default format. Size
// 12 is a record size of -240, at 20 units to the point.
constexpr const char* kBoxFont = "<FONT FACE=\"Box\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";

TEST_F(HtmlExportTest, OneParagraphWritesPAndAFullFontTag) {
  EditText* f = Field(8);
  Append(f, u"Hi");
  EXPECT_EQ(Export(f), std::string("<P ALIGN=\"LEFT\">") + kBoxFont + "Hi</FONT></P>");
}

TEST_F(HtmlExportTest, FieldWithoutFontUsesTheDefaultFace) {
  // Placed directly instead of through Field because the record must lose its font id first.
  // placed_ stays false, so a Field call added after this would not renew the player.
  tools::TextField record = Embedded(4000, 4000, 0x0200);
  record.fontId.reset();
  EditText* f = Place(record, 8, DefaultFont(), false);
  ASSERT_NE(f, nullptr);
  Append(f, u"Hi");
  EXPECT_EQ(Export(f),
            "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
            "KERNING=\"0\">Hi</FONT></P>");
}

TEST_F(HtmlExportTest, EntitiesAndTheNoBreakSpaceByVersion) {
  // From version 6 the no-break space is written as the two UTF-8 bytes C2 A0, in version 5 as the
  // single byte A0. The other escapes are the same in the three versions.
  struct Case {
    int version;
    const char* body;
  } cases[] = {{8, "a&lt;b&gt;&amp;&quot;&apos;\xC2\xA0"}, {6, "a&lt;b&gt;&amp;&quot;&apos;\xC2\xA0"},
               {5, "a&lt;b&gt;&amp;&quot;&apos;\xA0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EditText* f = Field(c.version, 0x0200 | 0x0020);  // device fonts: nothing is filtered out
    Append(f, u"a<b>&\"'\u00A0");
    const std::string html = Export(f);
    // The bracket before the body and the closing tag after it pin down the whole run, while the
    // attributes of the FONT tag stay out of the comparison.
    EXPECT_NE(html.find(std::string(">") + c.body + "</FONT>"), std::string::npos) << html;
  }
}

TEST_F(HtmlExportTest, EachParagraphOpensAndClosesItsOwnFont) {
  EditText* f = Field(8);
  // The line feed ends the first paragraph and does not appear in the markup itself. The second
  // paragraph repeats the full FONT tag although nothing changed, since no font stays open across
  // paragraphs.
  Append(f, u"a\nb");
  const std::string p = std::string("<P ALIGN=\"LEFT\">") + kBoxFont;
  EXPECT_EQ(Export(f), p + "a</FONT></P>" + p + "b</FONT></P>");
}

TEST_F(HtmlExportTest, AlignmentNames) {
  // The index is the align value, so the order matters: 0 is left, 1 right, 2 center and 3
  // justify.
  const char* names[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};
  for (int align = 0; align < 4; ++align) {
    EditText* f = Field(8);
    Append(f, u"x", [&](RunFormatRecord&, ParagraphFormat& p) { p.align = align; });
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(Export(f).rfind(std::string("<P ALIGN=\"") + names[align] + "\">", 0), 0u) << names[align];
  }
}

TEST_F(HtmlExportTest, LinkWithoutTargetWritesAnEmptyTarget) {
  EditText* f = Field(8);
  // The ampersand in the address is expected back unescaped, unlike one in the body text.
  Append(f, u"go", [](RunFormatRecord& r, ParagraphFormat&) { r.SetUrl("http://x.test/a?b=1&c", true); });
  EXPECT_EQ(Export(f), std::string("<P ALIGN=\"LEFT\">") + kBoxFont +
                           "<A HREF=\"http://x.test/a?b=1&c\" TARGET=\"\">go</A></FONT></P>");
}

TEST_F(HtmlExportTest, StyleTagsOpenInOrderAndCloseInReverse) {
  EditText* f = Field(8);
  Append(f, u"a");
  // The font is the same as for the first run, so only the link and style tags open inside the
  // FONT tag that is already there.
  Append(f, u"b", [](RunFormatRecord& r, ParagraphFormat&) {
    r.styleFlags |= kTextBold | kTextItalic | kTextUnderline;
    r.SetUrl("u", true);
    r.SetTarget("_blank");
  });
  EXPECT_EQ(Export(f), std::string("<P ALIGN=\"LEFT\">") + kBoxFont +
                           "a<A HREF=\"u\" TARGET=\"_blank\"><B><I><U>b</U></I></B></A></FONT></P>");
}

TEST_F(HtmlExportTest, TextFormatFromVersion6Only) {
  for (int version : {5, 6, 8}) {
    SCOPED_TRACE(version);
    EditText* f = Field(version);
    // Margins are held in twentieths of a point: 100 is written as 5.
    Append(f, u"x", [](RunFormatRecord&, ParagraphFormat& p) { p.leftMargin = 100; });
    const std::string html = Export(f);
    if (version >= 6) {
      EXPECT_EQ(html.rfind("<TEXTFORMAT LEFTMARGIN=\"5\"><P ALIGN=\"LEFT\">", 0), 0u) << html;
      EXPECT_EQ(html.substr(html.size() - 17), "</P></TEXTFORMAT>");
    } else {
      EXPECT_EQ(html.find("TEXTFORMAT"), std::string::npos) << html;
    }
  }
}

TEST_F(HtmlExportTest, TextFormatAttributesInOrder) {
  EditText* f = Field(8);
  Append(f, u"x", [](RunFormatRecord&, ParagraphFormat& p) {
    p.leftMargin = 40;
    p.rightMargin = 60;
    p.indent = -19;  // truncated toward zero: 0 is still written as a non-zero field
    p.leading = 200;
    p.blockIndent = 20;
    // Tab stops are written as they are, without the division by 20 that the margins get, and a
    // zero in the middle keeps its place.
    const int32_t stops[] = {10, 0, 20};
    p.SetTabStops(stops, 3);
  });
  EXPECT_EQ(Export(f).rfind("<TEXTFORMAT LEFTMARGIN=\"2\" RIGHTMARGIN=\"3\" INDENT=\"0\" LEADING=\"10\" "
                            "BLOCKINDENT=\"1\" TABSTOPS=\"10,0,20\"><P",
                            0),
            0u)
      << Export(f);
}

TEST_F(HtmlExportTest, BulletWritesLiWithoutP) {
  EditText* f = Field(8);
  Append(f, u"one", [](RunFormatRecord&, ParagraphFormat& p) { p.bullet = 1; });
  EXPECT_EQ(Export(f), std::string("<LI>") + kBoxFont + "one</FONT></LI>");
  // Version 5 ignores the bullet and writes an ordinary paragraph.
  EditText* old = Field(5);
  Append(old, u"one", [](RunFormatRecord&, ParagraphFormat& p) { p.bullet = 1; });
  EXPECT_EQ(Export(old).rfind("<P ALIGN=\"LEFT\">", 0), 0u);
}

TEST_F(HtmlExportTest, OnlyChangedAttributesAreWrittenForAnInnerRun) {
  EditText* f = Field(8);
  Append(f, u"a");
  Append(f, u"b", [](RunFormatRecord& r, ParagraphFormat&) {
    r.color = 0xFF3020A0;  // red A0, green 20, blue 30
    // -280 is written as 14 and a letter spacing of 30 as 1.5, both divided by 20. The face is
    // unchanged and therefore missing from the inner tag.
    r.size = -280;
    r.letterSpacing = 30;
    r.styleFlags |= kTextKerning;
  });
  EXPECT_EQ(Export(f), std::string("<P ALIGN=\"LEFT\">") + kBoxFont +
                           "a<FONT SIZE=\"14\" COLOR=\"#A02030\" LETTERSPACING=\"1.5\" KERNING=\"1\">b</FONT></FONT></P>");
}

// Runs of sizes A, B, C, D, then A again: version 8 closes the three inner
// FONT tags; older movies close about half of them.
TEST_F(HtmlExportTest, ReturningToAnOuterFontByVersion) {
  struct Case {
    int version;
    size_t closesBeforeLastA;
  } cases[] = {{8, 3}, {7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EditText* f = Field(c.version);
    // Sizes 12, 13, 14, 15 and 12 again: four FONT tags are open at the fourth letter, and the
    // first of them already has the size of the last letter.
    int32_t sizes[] = {-240, -260, -280, -300, -240};
    std::u16string letters = u"abcde";
    for (int i = 0; i < 5; ++i)
      Append(f, letters.substr(size_t(i), 1), [&](RunFormatRecord& r, ParagraphFormat&) { r.size = sizes[i]; });
    const std::string html = Export(f);
    // Finds the end of the tag just before the letter d; two characters further on starts the
    // markup between d and e. Looking for a lowercase e is enough because tag and attribute names
    // are in capitals.
    const size_t d = html.find(">d");
    ASSERT_NE(d, std::string::npos) << html;
    const std::string between = html.substr(d + 2, html.find("e", d) - d - 2);
    EXPECT_EQ(between, [&] {
      std::string s;
      for (size_t i = 0; i < c.closesBeforeLastA; ++i) s += "</FONT>";
      return s;
    }()) << html;
    EXPECT_EQ(Count(html, "<FONT"), 4u) << html;  // no tag opened for the last run
  }
}

TEST_F(HtmlExportTest, AbaNestingInVersion8) {
  EditText* f = Field(8);
  Append(f, u"a");
  Append(f, u"b", [](RunFormatRecord& r, ParagraphFormat&) { r.SetFontName("Other", 8); });
  // Going back to the outer face closes the inner tag instead of opening a third one that names
  // Box.
  Append(f, u"a", [](RunFormatRecord& r, ParagraphFormat&) { r.SetFontName("Box", 8); });
  EXPECT_EQ(Export(f), std::string("<P ALIGN=\"LEFT\">") + kBoxFont +
                           "a<FONT FACE=\"Other\">b</FONT>a</FONT></P>");
}

TEST_F(HtmlExportTest, ManyNestedFormatsStayBalanced) {
  EditText* f = Field(8);
  // The 300 sizes are all different: i = 0 gives -20, i = 119 gives -2400, and i = 120 starts over
  // at -21. No run can therefore return to an earlier size exactly.
  for (int i = 0; i < 300; ++i)
    Append(f, u"x", [&](RunFormatRecord& r, ParagraphFormat&) { r.size = -(20 + 20 * (i % 120)) - (i / 120); });
  const std::string html = Export(f);
  EXPECT_EQ(Count(html, "<FONT"), Count(html, "</FONT>"));
  std::string text;
  bool inTag = false;
  for (char c : html) {
    // Drops the tags and keeps the rest. Brackets are never added to the text, and the body holds
    // only x, so no escape can disturb the count.
    if (c == '<' || c == '>') inTag = c == '<';
    else if (!inTag) text += c;
  }
  EXPECT_EQ(text, std::string(300, 'x'));
}

TEST_F(HtmlExportTest, RangesAndEmptyText) {
  EditText* f = Field(8);
  EXPECT_EQ(Export(f), "");
  Append(f, u"abc");
  EXPECT_EQ(Export(f, 1, 1), "");
  // A range inside a paragraph still gets the complete paragraph and font tags around its text.
  EXPECT_EQ(Export(f, 1, 2), std::string("<P ALIGN=\"LEFT\">") + kBoxFont + "b</FONT></P>");
  // A range that starts at the end of the text gives an empty string, even though its end lies
  // beyond the text.
  EXPECT_EQ(Export(f, 3, 9), "");
}

TEST_F(HtmlExportTest, ValueTextOfHtmlFieldsIsTheExport) {
  EditText* f = Field(8);
  Append(f, u"Hi");
  char* value = f->GetValueText();
  EXPECT_EQ(std::string(value), Export(f));
  MemFree(value);
  // Without 0x0200 the field is not an HTML field, so its value is the bare text, with the line
  // feed turned into a carriage return.
  EditText* plain = Field(8, 0x0100 | 0x0020);
  Append(plain, u"a\nb");
  value = plain->GetValueText();
  EXPECT_EQ(std::string(value), "a\rb");
  MemFree(value);
}

}  // namespace
}  // namespace vxm::test
