// Setting a field's text: the plain path, the HTML dialect's tags and
// entities, paragraphs by version and line mode, FONT nesting and sizes,
// condenseWhite, img by version, round trips and hostile markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/inline_image.h"

namespace vxm::test {
namespace {

// Feeds markup to SetText and checks what the field then holds, for several player versions and
// line modes. The result is read in three ways: as characters, as the run and paragraph records
// behind a character index, and as a new export. In the flags here 0x0200 makes an HTML field and
// 0x0020 a multiline one; tests leave one out to reach the other paths. Field renews the player
// from its second call on, so records and fields obtained before that call must not be used after
// it.
constexpr uint16_t kHtmlMultiline = 0x0100 | 0x0200 | 0x0020;

class HtmlImportTest : public TextFieldTest {
 protected:
  // A new player for each field: earlier fields are gone.
  EditText* Field(int version, uint16_t flags = kHtmlMultiline) {
    if (placed_) {
      TearDown();
      SetUp();
    }
    placed_ = true;
    // The extended font is passed here because a field with embedded outlines can lose characters
    // its font has no glyph for.
    EditText* f = Place(Embedded(4000, 4000, flags), version, Font());
    EXPECT_NE(f, nullptr);
    return f;
  }
  // The default font with the punctuation the tests use.
  static FontSpec Font() {
    FontSpec font = DefaultFont();
    // The new glyphs are appended and then sorted into place among the default ones.
    for (uint16_t c : std::initializer_list<uint16_t>{'\t', '<', '>', '&', '"', '\'', '!', 'A', 'B', 0xA0}) font.glyphs.push_back({c, 512});
    std::sort(font.glyphs.begin(), font.glyphs.end());
    return font;
  }
  static std::string Export(EditText* f) {
    char* text = f->ExportHtml(0, f->length);
    std::string out = text != nullptr ? text : "<null>";
    MemFree(text);
    return out;
  }
  static std::u16string Text(EditText* f) {
    std::u16string out;
    for (int32_t i = 0; i < f->length; ++i) out += char16_t(f->CharAt(i));
    return out;
  }
  // A cell holds the numbers of its run and paragraph, and the record is looked up by number. The
  // result refers to the field's own record and is no copy, so read it before setting new text.
  // The check is EXPECT because ASSERT cannot be used in a function that returns a value.
  static const RunFormatRecord& RunAt(EditText* f, int32_t index) {
    CharCell cell;
    EXPECT_TRUE(f->GetCell(index, &cell));
    return *f->GetRun(cell.run);
  }
  static const ParagraphFormat& ParagraphAt(EditText* f, int32_t index) {
    CharCell cell;
    EXPECT_TRUE(f->GetCell(index, &cell));
    return *f->GetParagraph(cell.paragraph);
  }
  bool placed_ = false;
};

TEST_F(HtmlImportTest, PlainTextTurnsCrIntoLineFeeds) {
  EditText* f = Field(8, 0x0100 | 0x0020);
  f->SetText("a\rb\r\nc<b>", false);
  // A carriage return becomes a line feed and an existing line feed stays, so the pair CR LF
  // yields two breaks and an empty line. The tag stays literal text.
  EXPECT_EQ(Lines(f), (std::vector<std::u16string>{u"a\n", u"b\n", u"\n", u"c<b>"}));
}

TEST_F(HtmlImportTest, HtmlOfANonHtmlFieldIsPlainText) {
  EditText* f = Field(8, 0x0100 | 0x0020);
  // The HTML argument has no effect by itself; the field must have the 0x0200 flag too.
  f->SetText("<b>x</b>", true);
  EXPECT_EQ(Text(f), u"<b>x</b>");
}

TEST_F(HtmlImportTest, TwoParagraphsByLineMode) {
  // A closing P tag adds a line feed after the last paragraph as well, which gives the empty third
  // line. In a single-line field of version 8 the breaks are left out and the paragraphs run
  // together.
  struct Case {
    int version;
    uint16_t flags;
    std::vector<std::u16string> lines;
  } cases[] = {
      {8, kHtmlMultiline, {u"a\n", u"b\n", u""}},
      {8, 0x0100 | 0x0200, {u"ab"}},
      {6, 0x0100 | 0x0200, {u"a\n", u"b\n", u""}},  // older single-line fields still break
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EditText* f = Field(c.version, c.flags);
    f->SetText("<p>a</p><p>b</p>", true);
    EXPECT_EQ(Lines(f), c.lines);
  }
}

TEST_F(HtmlImportTest, StyleTagsSetTheirBits) {
  EditText* f = Field(8);
  f->SetText("a<b>b<i>c<u>d</u></i></b>e", true);
  ASSERT_EQ(Text(f), u"abcde");
  // Other style bits may be set in a record, so only these three are compared.
  const uint32_t mask = kTextBold | kTextItalic | kTextUnderline;
  EXPECT_EQ(RunAt(f, 0).styleFlags & mask, 0u);
  EXPECT_EQ(RunAt(f, 1).styleFlags & mask, kTextBold);
  EXPECT_EQ(RunAt(f, 2).styleFlags & mask, kTextBold | kTextItalic);
  EXPECT_EQ(RunAt(f, 3).styleFlags & mask, mask);
  EXPECT_EQ(RunAt(f, 4).styleFlags & mask, 0u);
}

TEST_F(HtmlImportTest, FontSizes) {
  struct Case {
    const char* size;
    // Signed sizes are relative to the default 12, so +2 gives 14. Results are held within 1 to
    // 127, including a number too large for 32 bits.
    int32_t points;
  } cases[] = {{"+2", 14}, {"-2", 10}, {"200", 127}, {"0", 1}, {"30", 30}, {"99999999999", 127}};
  EditText* f = Field(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The field is reused, and -2 still gives 10 after the +2 case: a relative size starts from
    // the default format and not from the text set before.
    f->SetText((std::string("<font size=\"") + c.size + "\">x</font>").c_str(), true);
    EXPECT_EQ(RunAt(f, 0).SizeInPoints(), c.points);
  }
}

TEST_F(HtmlImportTest, FontAttributes) {
  EditText* f = Field(8);
  f->SetText("<font face=\"Other\" color=\"#A02030\" letterspacing=\"1.5\" kerning=\"1\">x</font>y", true);
  const RunFormatRecord& x = RunAt(f, 0);
  EXPECT_STREQ(x.FontNameFor(8), "Other");
  // The record keeps red in the lowest byte, so A0 20 30 in the markup is stored as 3020A0 under a
  // full alpha. A letter spacing of 1.5 is stored as 30, in twentieths.
  EXPECT_EQ(x.color, 0xFF3020A0u);
  EXPECT_EQ(x.letterSpacing, 30);
  EXPECT_NE(x.styleFlags & kTextKerning, 0u);
  // The closing tag brings back the format from before the FONT tag, so the next letter has the
  // default face and black again.
  const RunFormatRecord& y = RunAt(f, 1);
  EXPECT_STREQ(y.FontNameFor(8), "Box");
  EXPECT_EQ(y.color, 0xFF000000u);
}

TEST_F(HtmlImportTest, LetterSpacingAndKerningFromVersion8Only) {
  EditText* f = Field(7);
  f->SetText("<font letterspacing=\"2\" kerning=\"true\">x</font>", true);
  EXPECT_EQ(RunAt(f, 0).letterSpacing, 0);
  EXPECT_EQ(RunAt(f, 0).styleFlags & kTextKerning, 0u);
}

TEST_F(HtmlImportTest, NestedFontsRestoreTheOuterFormat) {
  EditText* f = Field(8);
  f->SetText("<font face=\"A\">x<font face=\"B\">y</font>z</font>w", true);
  ASSERT_EQ(Text(f), u"xyzw");
  EXPECT_STREQ(RunAt(f, 0).FontNameFor(8), "A");
  EXPECT_STREQ(RunAt(f, 1).FontNameFor(8), "B");
  EXPECT_STREQ(RunAt(f, 2).FontNameFor(8), "A");
  EXPECT_STREQ(RunAt(f, 3).FontNameFor(8), "Box");
  CharCell a, c;
  f->GetCell(0, &a);
  f->GetCell(2, &c);
  EXPECT_EQ(a.run, c.run);  // one interned record
}

TEST_F(HtmlImportTest, BreaksTabsAndEntities) {
  EditText* f = Field(8);
  f->SetText("a<br>b<sbr>c<tab>d&lt;&gt;&amp;&quot;&apos;&nbsp;!", true);
  // A br gives a line feed but an sbr a carriage return, so the two breaks stay distinct in the
  // text. The final exclamation mark shows that reading goes on after the last entity.
  EXPECT_EQ(Text(f), u"a\nb\rc\td<>&\"'\u00A0!");
}

TEST_F(HtmlImportTest, NoBreakSpaceEntityInOldMovies) {
  EditText* f = Field(5, 0x0200 | 0x0020);
  f->SetText("a&nbsp;b", true);
  EXPECT_EQ(Text(f), u"a\u00A0b");
}

TEST_F(HtmlImportTest, ParagraphAlignAndTextFormat) {
  EditText* f = Field(8);
  f->SetText(
      "<textformat leftmargin=\"5\" rightmargin=\"6\" indent=\"-2\" blockindent=\"3\" leading=\"4\" "
      "tabstops=\"10,,-20\"><p align=\"center\">x</p></textformat><p align=\"RIGHT\">y</p>"
      "<p align=\"middle\">z</p>",
      true);
  // Each paragraph is one letter and a line feed, so the letters stand at 0, 2 and 4, the indices
  // used below.
  ASSERT_EQ(Text(f), u"x\ny\nz\n");
  const ParagraphFormat& x = ParagraphAt(f, 0);
  EXPECT_EQ(x.align, kTextAlignCenter);
  // Distances are given in points and stored in twentieths: 5 becomes 100 and -2 becomes -40.
  EXPECT_EQ(x.leftMargin, 100);
  EXPECT_EQ(x.rightMargin, 120);
  EXPECT_EQ(x.indent, -40);
  EXPECT_EQ(x.blockIndent, 60);
  EXPECT_EQ(x.leading, 80);
  // The empty entry between the commas still counts as a stop. The values are not scaled, and -20
  // is stored as 20.
  ASSERT_EQ(x.tabStopCount, 3);
  EXPECT_EQ(x.tabStops[2], 20);
  // The align value is accepted in capitals, and the margin is 0 again because the TEXTFORMAT tag
  // was closed before this paragraph.
  EXPECT_EQ(ParagraphAt(f, 2).align, kTextAlignRight);
  EXPECT_EQ(ParagraphAt(f, 2).leftMargin, 0);
  // An unknown align value falls back to left.
  EXPECT_EQ(ParagraphAt(f, 4).align, kTextAlignLeft);
}

TEST_F(HtmlImportTest, ListItemsAreBulletParagraphs) {
  EditText* f = Field(8);
  f->SetText("a<li>one</li><li>two</li>b", true);
  // The list item breaks the line of the text before it although no paragraph tag was open. The
  // lines start at 0, 2, 6 and 10, the indices checked below.
  EXPECT_EQ(Lines(f), (std::vector<std::u16string>{u"a\n", u"one\n", u"two\n", u"b"}));
  EXPECT_EQ(ParagraphAt(f, 0).bullet, 0u);
  EXPECT_EQ(ParagraphAt(f, 2).bullet, 1u);
  EXPECT_EQ(ParagraphAt(f, 6).bullet, 1u);
  EXPECT_EQ(ParagraphAt(f, 10).bullet, 0u);
}

TEST_F(HtmlImportTest, LinkUrlLengthByVersion) {
  // The part before the repeated letter has 14 characters, so the address is 300 long. Version 8
  // keeps it whole and version 7 cuts it to 128.
  const std::string url = "http://x.test/" + std::string(286, 'u');
  for (int version : {7, 8}) {
    SCOPED_TRACE(version);
    EditText* f = Field(version);
    f->SetText(("<a href=\"" + url + "\" target=\"_blank\">go</a>!").c_str(), true);
    EXPECT_EQ(RunAt(f, 0).url.Length(), version >= 8 ? 300u : 128u);
    EXPECT_STREQ(RunAt(f, 0).target, "_blank");
    // Index 2 is the character after the closing tag and must have no link.
    EXPECT_EQ(RunAt(f, 2).url.Length(), 0u);
  }
}

TEST_F(HtmlImportTest, UnknownTagsDisappearWithTheirMarkup) {
  EditText* f = Field(8);
  // An unknown tag is dropped with its attributes, also in the self-closing form, but the text
  // inside it stays.
  f->SetText("<x class=\"q\">ab</x><y/>c", true);
  EXPECT_EQ(Text(f), u"abc");
}

TEST_F(HtmlImportTest, CondenseWhiteInVersion8) {
  struct Case {
    int version;
    uint32_t condense;
    std::u16string text;
  } cases[] = {{8, 1, u"a b"}, {8, 0, u"a  b"}, {7, 1, u"a  b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version * 10 + int(c.condense));
    EditText* f = Field(c.version);
    // Set before SetText, because the white space is condensed while the markup is read.
    f->condenseWhite = c.condense;
    // The two spaces are on either side of a tag and still count as one stretch of white space.
    f->SetText("a <b> b</b>", true);
    EXPECT_EQ(Text(f), c.text);
  }
}

TEST_F(HtmlImportTest, CondenseWhiteDropsLeadingWhiteOfTheText) {
  EditText* f = Field(8);
  f->condenseWhite = 1;
  f->SetText("\n  <p>  a</p>\n <p> b</p>", true);
  // White space goes in three places: before the first paragraph, between the paragraphs and at
  // the start of each paragraph's text.
  EXPECT_EQ(Text(f), u"a\nb\n");
}

TEST_F(HtmlImportTest, ImagesByVersion) {
  struct Case {
    int version;
    std::u16string text;
  } cases[] = {{6, u"ab"}, {7, u"a b"}, {8, u"a b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EditText* f = Field(c.version);
    f->SetText("a<img src=\"pic.jpg\" width=\"20\" height=\"10\" align=\"right\" hspace=\"3\" id=\"i\">b", true);
    // From version 7 an image takes up one character, a space, so b moves to index 2. Version 6
    // drops the tag and creates no image.
    ASSERT_EQ(Text(f), c.text);
    if (c.version < 7) {
      EXPECT_EQ(f->images, nullptr);
      continue;
    }
    ASSERT_NE(f->images, nullptr);
    EXPECT_EQ(f->images->position, 1);
    EXPECT_STREQ(f->images->source, "pic.jpg");
    EXPECT_EQ(f->images->width, 20);
    EXPECT_EQ(f->images->hspace, 3);
    // No vspace was given, so the default is used, and the attribute is also missing from the
    // rebuilt markup below.
    EXPECT_EQ(f->images->vspace, kImageDefaultSpace);
    EXPECT_EQ(f->images->alignRight, 1);
    EXPECT_EQ(f->images->isFile, 1);
    EXPECT_EQ(f->images->first, 0);
    EXPECT_EQ(f->images->next, nullptr);
    // The placeholder's run carries the markup for a later export. It is rebuilt in a fixed order:
    // ID comes before ALIGN and HSPACE here, although the input has it last.
    const RunFormatRecord& placeholder = RunAt(f, 1);
    EXPECT_STREQ(placeholder.imageMarkup.Data(),
                 "<IMG SRC=\"pic.jpg\" WIDTH=\"20\" HEIGHT=\"10\" ID=\"i\" ALIGN=\"right\" HSPACE=\"3\">");
    EXPECT_EQ(placeholder.size, -40);
    // Neither the markup nor the small size of the placeholder may leak into the text after the
    // image.
    EXPECT_EQ(RunAt(f, 2).imageMarkup.Length(), 0u);
    EXPECT_EQ(RunAt(f, 2).size, -240);
  }
}

TEST_F(HtmlImportTest, ImageWithoutSourceIsIgnored) {
  EditText* f = Field(8);
  f->SetText("a<img width=\"2\">b", true);
  EXPECT_EQ(Text(f), u"ab");
}

TEST_F(HtmlImportTest, ImageMarkupBeforeOrAfterTheLinkByVersion) {
  for (int version : {7, 8}) {
    SCOPED_TRACE(version);
    EditText* f = Field(version);
    f->SetText("<a href=\"u\"><img src=\"s\"></a>", true);
    const std::string html = Export(f);
    const size_t img = html.find("<IMG SRC=\"s\">");
    const size_t a = html.find("<A HREF=\"u\" TARGET=\"\">");
    ASSERT_NE(img, std::string::npos) << html;
    ASSERT_NE(a, std::string::npos) << html;
    // In version 8 the link opens before the image and so encloses it; in version 7 the image is
    // written first.
    EXPECT_EQ(version >= 8, a < img) << html;
  }
}

// Export, import and export again: the second export equals the first, and
// setting the field's own export changes nothing at all.
TEST_F(HtmlImportTest, RoundTrips) {
  const char* inputs[] = {
      "plain",
      "<p align=\"center\">a<b>b</b><i>c</i></p><p>d<u>e</u></p>",
      "<font face=\"A\" size=\"20\" color=\"#FF0000\">x<font face=\"B\">y</font>z</font>",
      "<textformat leftmargin=\"5\" tabstops=\"1,2\"><li>one</li><li>two</li></textformat>after",
      "<a href=\"http://x.test/?a=1&amp;b=2\" target=\"_top\">link</a> &lt;&amp;&gt; &quot;q&quot;",
      "<font letterspacing=\"1.5\" kerning=\"1\">ls</font>",
      "a<img src=\"pic.png\" width=\"4\" alt=\"A\">b",
      "a<br>b<tab>c",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    EditText* f = Field(8);
    f->SetText(input, true);
    const std::string first = Export(f);
    const std::u16string text = Text(f);
    // Read as new markup, the closed paragraph around "plain" would add a line feed, as in the
    // paragraph tests above. The text can stay equal only because the field recognizes its own
    // export.
    f->SetText(first.c_str(), true);
    EXPECT_EQ(Export(f), first);
    EXPECT_EQ(Text(f), text);
  }
}

TEST_F(HtmlImportTest, SettingTheOwnExportKeepsSelectionAndScroll) {
  EditText* f = Field(8);
  std::string html;
  for (int i = 0; i < 20; ++i) html += "<p>line</p>";
  f->SetText(html.c_str(), true);
  // Each line is five characters with its line feed, so 7 to 9 covers the last two letters of the
  // second line.
  f->SetSelection(7, 9, true);
  f->scroll = 5;
  const int32_t runs = f->runCount;
  const std::string own = Export(f);
  f->SetText(own.c_str(), true);
  EXPECT_EQ(f->selectionBegin, 7);
  EXPECT_EQ(f->selectionEnd, 9);
  EXPECT_EQ(f->scroll, 5);
  // An unchanged count shows that no run records were added by setting the same text.
  EXPECT_EQ(f->runCount, runs);
  EXPECT_EQ(Export(f), own);
}

TEST_F(HtmlImportTest, SelectionIsClampedToTheNewText) {
  EditText* f = Field(8);
  f->SetText("abcdefgh", true);
  f->SetSelection(2, 8, true);
  f->SetText("<b>abc</b>", true);
  EXPECT_EQ(f->selectionBegin, 2);
  // The new text has 3 characters, so the end moves from 8 to 3 while the start at 2 is still
  // valid and stays.
  EXPECT_EQ(f->selectionEnd, 3);
}

TEST_F(HtmlImportTest, MalformedMarkupKeepsWhatCameBefore) {
  // A tag that never ends, a lone opening bracket and an open comment each stop the reading, and
  // the text up to there remains. Closing tags with nothing open are skipped and add no line feed.
  // An unquoted attribute also stops the reading, here before any text.
  struct Case {
    const char* html;
    std::u16string text;
  } cases[] = {
      {"ab<b>c</b><font size=\"1", u"abc"},
      {"ab < c", u"ab "},
      {"a<!-- never closed", u"a"},
      {"</b></p></font></li>x", u"x"},
      {"<b x=unquoted>y</b>z", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EditText* f = Field(8);
    f->SetText(c.html, true);
    EXPECT_EQ(Text(f), c.text);
  }
}

TEST_F(HtmlImportTest, DeepNestingIsBounded) {
  EditText* f = Field(8);
  std::string html;
  for (int i = 0; i < 20000; ++i) html += "<font size=\"+1\">";
  html += "x";
  for (int i = 0; i < 20000; ++i) html += "</font>";
  html += "y";
  f->SetText(html.c_str(), true);
  ASSERT_EQ(Text(f), u"xy");
  // Sizes grow from 12 by one for each tag and stay at 127, however many tags follow.
  EXPECT_EQ(RunAt(f, 0).SizeInPoints(), 127);
  // After as many closing tags the default size is back, so opening and closing stay paired even
  // at this depth.
  EXPECT_EQ(RunAt(f, 1).SizeInPoints(), 12);
}

}  // namespace
}  // namespace vxm::test
