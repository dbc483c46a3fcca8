// The CSS subset of style sheets: rules, selectors, declarations and their
// names, comments by version, syntax errors, font-family lists and colours.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/formats/style_sheet_css.h"

namespace vxm {
namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;

// Passes the pointer and length separately, so the parser gets its end from the size; tests that
// name no version run as version 8.
bool Parse(const std::string& text, std::vector<CssSelector>* out, int version = 8) {
  return ParseCss(text.data(), text.size(), version, out);
}

TEST(StyleSheetCssTest, OneRule) {
  std::vector<CssSelector> s;
  ASSERT_TRUE(Parse("p{color:#FF0000}", &s));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].name, "p");
  EXPECT_EQ(s[0].properties, (Properties{{"color", "#FF0000"}}));
}

TEST(StyleSheetCssTest, TwoSelectorsShareTheDeclarationsInCamelCase) {
  std::vector<CssSelector> s;
  ASSERT_TRUE(Parse("h1, .x {\n  font-size: 12px;\n  margin-left: 3\n}\n", &s));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].name, "h1");
  EXPECT_EQ(s[1].name, ".x");
  // Each hyphen goes and the letter after it is raised, so font-size is stored as fontSize. Values
  // stay text: "3" gets no unit. Both selectors must hold the full list.
  const Properties expected{{"fontSize", "12px"}, {"marginLeft", "3"}};
  EXPECT_EQ(s[0].properties, expected);
  EXPECT_EQ(s[1].properties, expected);
}

TEST(StyleSheetCssTest, NamesKeepWhatStandsBeforeTheColonAndValuesTheirSpaces) {
  std::vector<CssSelector> s;
  ASSERT_TRUE(Parse("a{color : red  }", &s));
  ASSERT_EQ(s.size(), 1u);
  // Only the blank after the colon is skipped. The one before it stays in the name, and the two
  // after "red" stay in the value.
  EXPECT_EQ(s[0].properties, (Properties{{"color ", "red  "}}));
  // A hyphen with no letter after it has nothing to raise, so "x-" keeps it.
  ASSERT_TRUE(Parse("a{x-:1; font-family:Arial}", &s));
  EXPECT_EQ(s[0].properties, (Properties{{"x-", "1"}, {"fontFamily", "Arial"}}));
}

TEST(StyleSheetCssTest, ARepeatedSelectorStartsAfreshAndLaterValuesWin) {
  std::vector<CssSelector> s;
  ASSERT_TRUE(Parse("a{x:1;y:2} b{z:3} a{y:4} b{z:5}", &s));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].name, "a");
  // The second block for a drops x as well as the old y, so nothing is merged. The entry keeps its
  // first position, ahead of b.
  EXPECT_EQ(s[0].properties, (Properties{{"y", "4"}}));
  EXPECT_EQ(s[1].properties, (Properties{{"z", "5"}}));
}

TEST(StyleSheetCssTest, CommentsAndEndsOfText) {
  struct Case {
    const char* text;
    bool ok;
    size_t selectors;
  } cases[] = {
      {"", true, 0},
      {"   /* only a comment */  ", true, 0},
      {"/* a */ p /* b */ { /* c */ color: red; /* d */ } /* e", true, 1},
      {"p{color:red}\n\n", true, 1},
      {"p,", true, 1},
      {"p", false, 1},
      {"p{color:red", false, 1},
      {"p{color red}", false, 1},
      {"p{color:", false, 1},
      {"p{", false, 1},
      {"p q{x:1}", false, 1},
  };
  // An unclosed comment at the end passes, and so does a list ending in a comma, while a bare "p"
  // fails for want of a block.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<CssSelector> s;
    EXPECT_EQ(Parse(c.text, &s), c.ok);
    // After a failed parse the selector count is not checked, so the last column matters only in
    // the rows that pass.
    if (c.ok) {
      EXPECT_EQ(s.size(), c.selectors);
    }
  }
}

TEST(StyleSheetCssTest, CommentsBetweenDeclarationsByVersion) {
  std::vector<CssSelector> s;
  EXPECT_TRUE(Parse("p{x:1;/* note */}", &s, 8));
  EXPECT_TRUE(Parse("p{x:1; }", &s, 7));
  // The blank in the line before passed in version 7, so here it is the comment that makes the
  // parse fail.
  EXPECT_FALSE(Parse("p{ /* note */ x:1}", &s, 7));
  EXPECT_TRUE(Parse("p{ /* note */ x:1}", &s, 8));
  EXPECT_EQ(s[0].properties, (Properties{{"x", "1"}}));
}

TEST(StyleSheetCssTest, SixteenSelectorsAtMost) {
  std::string sixteen, seventeen;
  // Builds "s0,s1,...,s15", with a comma before each name but the first.
  for (int i = 0; i < 16; ++i) sixteen += (i ? "," : "") + std::string("s") + std::to_string(i);
  seventeen = sixteen + ",s16";
  std::vector<CssSelector> s;
  EXPECT_TRUE(Parse(sixteen + "{x:1}", &s));
  EXPECT_EQ(s.size(), 16u);
  // One selector too many fails the whole parse; the list is not cut to sixteen.
  EXPECT_FALSE(Parse(seventeen + "{x:1}", &s));
}

TEST(StyleSheetCssTest, FontFamilies) {
  struct Case {
    const char* text;
    const char* list;
  } cases[] = {
      {"\"Times New Roman\", serif, mono", "Times New Roman,_serif,_typewriter"},
      {"Sans-Serif", "_sans"},
      {"  Arial ,Verdana", "Arial ,Verdana"},
      {"\"\", Arial", "Arial"},
      {"\"A\" x, B", "A"},
      {"\"unterminated", "unterminated"},
      {"", ""},
  };
  // Generic names become the player's underscore names, whatever their case. Blanks before an
  // entry go but those after it stay, an empty quoted name is dropped, and text between a closing
  // quote and the comma is ignored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NormalizeFontFamily(c.text), c.list);
  }
}

TEST(StyleSheetCssTest, Colors) {
  // Starts at a value no case expects, so a call that returned true without writing would show.
  uint32_t rgb = 1;
  EXPECT_TRUE(ParseCssColor("#0000ff", &rgb));
  EXPECT_EQ(rgb, 255u);
  EXPECT_TRUE(ParseCssColor("#A0b0C0", &rgb));
  EXPECT_EQ(rgb, 0xA0B0C0u);
  // Exactly six hex digits must follow the hash: four, seven or none fail, as do a missing hash
  // and a letter past f.
  for (const char* bad : {"#00FF", "#00FF001", "0000ff", "#00gg00", "", "#"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseCssColor(bad, &rgb));
  }
}

}  // namespace
}  // namespace vxm
