// The XML tokenizer: token kinds and texts, attributes, entities, the codes
// of malformed input and the version rules, over narrow and UTF-16 text.
#include <gtest/gtest.h>

#include <string>

#include "net/xml_tokenizer.h"

namespace vxm {
namespace {

// Each token as "kind:text" (an "/" after a self-closing tag, attributes in
// list order as [name=value]), then "end" or the error code.
std::string Dump(const std::string& text, XmlTokenizerRules rules = {}) {
  XmlTokenizer tokenizer(text.data(), text.size(), rules);
  // One token serves the whole loop, so NextToken has to clear the text, the attributes and the
  // self-closing mark of the token before; leftovers would show up in the dump.
  XmlToken token;
  std::string out;
  int code;
  while ((code = tokenizer.NextToken(&token)) == kXmlTokenRead) {
    out += std::to_string(token.kind) + ":" + token.text;
    if (token.selfClosing) out += "/";
    // Walks the vector from its end, so the attribute written last is printed first: b='1' c="2"
    // gives [c=2][b=1].
    for (auto it = token.attributes.rbegin(); it != token.attributes.rend(); ++it) {
      out += "[" + it->first + "=" + it->second + "]";
    }
    out += " ";
  }
  return out + (code == kXmlEndOfInput ? "end" : std::to_string(code));
}

// Widens byte by byte, which is right for ASCII alone; a UTF-8 sequence would turn into several
// unrelated units.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string DumpWide(const std::string& text, XmlTokenizerRules rules = {}) {
  const std::u16string wide = Wide(text);
  std::u16string units(wide);
  XmlTokenizerW tokenizer(reinterpret_cast<const uint16_t*>(units.data()), units.size(), rules);
  XmlTokenW token;
  std::string out;
  int code;
  // Units from 0x80 up print as "?", so this dump cannot tell two such characters apart. The texts
  // compared with the narrow dump decode to ASCII.
  auto narrow = [](const std::u16string& w) {
    std::string n;
    for (char16_t c : w) n += c < 0x80 ? char(c) : '?';
    return n;
  };
  while ((code = tokenizer.NextToken(&token)) == kXmlTokenRead) {
    out += std::to_string(token.kind) + ":" + narrow(token.text);
    if (token.selfClosing) out += "/";
    for (auto it = token.attributes.rbegin(); it != token.attributes.rend(); ++it) {
      out += "[" + narrow(it->first) + "=" + narrow(it->second) + "]";
    }
    out += " ";
  }
  return out + (code == kXmlEndOfInput ? "end" : std::to_string(code));
}

TEST(XmlTokenizerTest, CutsMarkupIntoTokensAndReportsEachMalformedConstruct) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  // The number before the colon is the token kind; a closing tag has the same kind as an opening
  // one, with the slash kept in its text. A comment gives no token, and a "--" inside it does not
  // end it. Within a DOCTYPE the ">" of a nested declaration does not close the outer one. A
  // malformed construct reports a code that tells its sort: -2 for CDATA, -3 for a declaration, -4
  // for a DOCTYPE, -5 for a comment, -6 for a tag and -8 for an attribute value.
  const Case cases[] = {
      {"<a>x</a>", "1:a 3:x 1:/a end"},
      {"<a/>", "1:a/ end"},
      {"<a />", "1:a/ end"},
      {"</>", "-6"},
      {"<>", "-6"},
      {"<a b='1' c=\"2\">", "1:a[c=2][b=1] end"},
      {"<a b=1>", "-6"},
      {"<a b>", "-6"},
      {"<a =x>", "-6"},
      {"<a", "-6"},
      {"<a b='1'", "-6"},
      {"<a b='x<y'>", "-8"},
      {"<a b='open", "-8"},
      {"<!-- a -- b -->text", "3:text end"},
      {"<!-- open", "-5"},
      {"<![CDATA[<b>&amp;</b>]]>", "6:<b>&amp;</b> end"},
      {"<![CDATA[open]]", "-2"},
      {"<!DOCTYPE x [<!ENTITY y 'z'>]>", "5:<!DOCTYPE x [<!ENTITY y 'z'>]> end"},
      {"<!DOCTYPE x [<!ENTITY y 'z'>]", "-4"},
      {"<?XML version='1.0'?>", "4:<?XML version='1.0'?> end"},
      {"<?xml version='1.0'", "-3"},
      {"<?xml encoding='ISO-8859-1'?><a/>", "4:<?xml encoding='ISO-8859-1'?> 1:a/ end"},
      {"<a:b x:y='1'/>", "1:a:b/[x:y=1] end"},
      {"text only", "3:text only end"},
      {"", "end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Dump(c.text), c.tokens);
  }
}

TEST(XmlTokenizerTest, WideTextGivesTheSameTokensAndCodes) {
  for (const char* text : {"<a>x</a>", "<a b='x<y'>", "<!-- open", "<![CDATA[q]]>", "<?xml v?><a/>", "<a b>",
                           "<!DOCTYPE a>", "<a b='1' c='&lt;'>t&amp;&#65;</a>", "<a/>  <b>", "</>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DumpWide(text), Dump(text));
    // The first field is the version, the third drops whitespace between markup and the fourth
    // condenses it, as the tests below show.
    XmlTokenizerRules white{8, false, true, false};
    EXPECT_EQ(DumpWide(text, white), Dump(text, white));
  }
  // Comparing two dumps misses a mistake that both tokenizers share, so one code is also checked
  // against a literal.
  EXPECT_EQ(DumpWide("<a b='x<y'>"), "-8");
}

TEST(XmlTokenizerTest, LineBreaksInsideValuesAreRefusedBelowVersion7) {
  // The braces set the version alone and leave the other rules at their defaults.
  EXPECT_EQ(Dump("<a b='1\n2'/>", {6}), "-8");
  EXPECT_EQ(Dump("<a b='1\r2'/>", {6}), "-8");
  EXPECT_EQ(Dump("<a b='1\n2'/>", {7}), "1:a/[b=1\n2] end");
  EXPECT_EQ(DumpWide("<a b='1\n2'/>", {5}), "-8");
}

TEST(XmlTokenizerTest, IgnoreWhiteDropsOnlyWhitespaceBetweenMarkup) {
  XmlTokenizerRules white{8, false, true, false};
  EXPECT_EQ(Dump("<a> </a>", white), "1:a 1:/a end");
  // Spaces next to real text survive: the token is " x ", and the second space after the x is the
  // one Dump puts between tokens.
  EXPECT_EQ(Dump("<a> x </a>", white), "1:a 3: x  1:/a end");
  // The comment splits the whitespace into two runs, and each is dropped separately.
  EXPECT_EQ(Dump("<a> <!-- c -->  </a>", white), "1:a 1:/a end");
  EXPECT_EQ(Dump("<a> </a>"), "1:a 3:  1:/a end");
  // An old movie gets one empty text token for trailing whitespace.
  EXPECT_EQ(Dump("<a/>  ", XmlTokenizerRules{5, false, true, false}), "1:a/ 3: end");
  EXPECT_EQ(Dump("<a/>  ", white), "1:a/ end");
}

TEST(XmlTokenizerTest, CondenseWhiteMakesOneSpaceOfEachRun) {
  // The runs at both ends shrink to one space but do not vanish, so the text is " a b " and Dump
  // adds its own space after it.
  EXPECT_EQ(Dump("  a \t\n b  <x/>", XmlTokenizerRules{8, false, false, true}), "3: a b  1:x/ end");
  std::string s = "\n\nx";
  CondenseWhitespace(&s);
  EXPECT_EQ(s, " x");
}

TEST(XmlTokenizerTest, DecodesEntitiesAndLeavesUnknownOnesAsWritten) {
  struct Case {
    const char* in;
    int version;
    const char* out;
  };
  // A decimal reference is read up to the first character that is no digit, after an optional
  // space or plus sign, so "&#65abc;" gives A. Hexadecimal needs a lowercase x, and a reference
  // without digits stays as written. From the same number 233, version 8 makes the two UTF-8 bytes
  // and version 5 the single byte 0xE9. Version 5 splits larger values into high and low byte:
  // 16706 is 0x4142 and gives "AB".
  const Case cases[] = {
      {"x &amp; y &#65;&#x42;&#xZ; &unknown; & z", 8, "x & y AB&#xZ; &unknown; & z"},
      {"&AMP;&Lt;", 8, "&<"},
      {"&#65abc;&# 66;&#+67;", 8, "ABC"},
      {"&#X41;", 8, "&#X41;"},
      {"&#233;", 8, "\xC3\xA9"},
      {"&#233;", 5, "\xE9"},
      {"&#0;x", 8, "x"},
      {"&#16706;", 5, "AB"},  // a double-byte character of the code page
      {"&#16640;", 5, "A"},   // its zero low byte ends the C string
      {"&nbsp;", 8, "\xA0"},
      {"&&&;", 8, "&&&;"},
      {"a&b", 8, "a&b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    DecodeEntities(&s, DefaultXmlEntityTable(), c.version, false);
    EXPECT_EQ(s, c.out);
  }
  // Wide text knows six lowercase names and writes numeric values as units.
  std::u16string w = u"&AMP;&amp;&nbsp;&#x263A;&apos;";
  // Wide names are matched by exact case, so &AMP; stays, and &nbsp; becomes the unit 0x00A0 where
  // narrow text gets a single byte.
  DecodeEntitiesW(&w, false);
  EXPECT_EQ(w, u"&AMP;&\u00A0\u263A'");
}

TEST(XmlTokenizerTest, EntitiesDecodeInNamesAndValuesButNotInCdataOrDeclarations) {
  // Tags are cut before their entities are decoded. The decoded "<" in the name and the decoded
  // quote in the value therefore end nothing.
  EXPECT_EQ(Dump("<a&amp;b c&lt;='&quot;'>"), "1:a&b[c<=\"] end");
  EXPECT_EQ(Dump("<?xml a='&amp;'?>"), "4:<?xml a='&amp;'?> end");
}

TEST(XmlTokenizerTest, AttributeLookupsTakeTheLastOfARepeatedNameIgnoringCase) {
  const std::string text = "<img B='1' c=' -42px' d='x' n='2.5e1' b='7'>";
  XmlTokenizer tokenizer(text.data(), text.size(), {});
  XmlToken token;
  ASSERT_EQ(tokenizer.NextToken(&token), kXmlTokenRead);
  ASSERT_NE(token.FindAttribute("b"), nullptr);
  EXPECT_EQ(*token.FindAttribute("b"), "7");
  EXPECT_EQ(token.FindAttribute("z"), nullptr);
  int32_t i = 0;
  // Leading space is skipped and the text after the digits is ignored, so " -42px" reads as -42,
  // while "x" has no digits and fails.
  EXPECT_TRUE(token.GetIntAttribute("C", &i));
  EXPECT_EQ(i, -42);
  EXPECT_FALSE(token.GetIntAttribute("d", &i));
  double d = 0;
  EXPECT_TRUE(token.GetNumberAttribute("n", &d));
  EXPECT_EQ(d, 25.0);
  EXPECT_FALSE(token.GetNumberAttribute("missing", &d));
}

TEST(XmlTokenizerTest, StopsAtTheLengthAndAtAZeroUnit) {
  const char text[] = "<a>xy</a>";
  EXPECT_EQ(Dump(std::string(text, 5)), "1:a 3:xy end");
  // A zero unit ends the input even inside the given length of nine, so the <b/> behind it is not
  // read.
  EXPECT_EQ(Dump(std::string("<a>x\0<b/>", 9)), "1:a 3:x end");
  // Every prefix of a document ends in a token, the end or a code, never a read past it.
  const std::string doc = "<?xml v='1'?><!DOCTYPE d [<!E>]><d a='1'><!-- c --><![CDATA[x]]>t&amp;</d>";
  for (size_t n = 0; n <= doc.size(); ++n) {
    std::string cut(doc, 0, n);
    std::string copy(cut);  // an exact-size heap buffer for the sanitizers
    XmlTokenizer tokenizer(copy.data(), copy.size(), {});
    XmlToken token;
    int code, steps = 0;
    while ((code = tokenizer.NextToken(&token)) == kXmlTokenRead) ++steps;
    // The whole document gives six tokens, as its comment yields none; the bound of eight catches
    // a tokenizer that stops advancing.
    EXPECT_LE(steps, 8);
    // The end and the error codes all satisfy this one comparison, so a cut may fall inside a
    // construct or between two.
    EXPECT_LE(code, kXmlEndOfInput);
  }
}

TEST(XmlTokenizerTest, AnErrorLeavesThePositionAtTheBadConstruct) {
  const std::string text = "<a/><cross-domain";
  XmlTokenizer tokenizer(text.data(), text.size(), {});
  XmlToken token;
  EXPECT_EQ(tokenizer.NextToken(&token), kXmlTokenRead);
  EXPECT_EQ(tokenizer.NextToken(&token), kXmlBadElement);
  // The first tag fills offsets 0 to 3, so 4 is the "<" of the unfinished one. The position does
  // not move past it, and a caller can still look at the raw text there.
  EXPECT_EQ(tokenizer.position(), 4u);
}

TEST(XmlTokenizerTest, ManyAmpersandsAndLongTextsStayLinear) {
  // 200,000 references that never close before one semicolon at the end.
  std::string text(200000, '&');
  // Searching for the semicolon anew from each ampersand would look at about 20 billion
  // characters; the text must also come back unchanged.
  text += ";";
  std::string s = text;
  DecodeEntities(&s, DefaultXmlEntityTable(), 8, false);
  EXPECT_EQ(s, text);
  std::string nested;
  // The tokenizer does not pair opening tags with closing ones, so elements left open are no error
  // and the count is exact.
  for (int i = 0; i < 100000; ++i) nested += "<n>";
  XmlTokenizer tokenizer(nested.data(), nested.size(), {});
  XmlToken token;
  int count = 0;
  while (tokenizer.NextToken(&token) == kXmlTokenRead) ++count;
  EXPECT_EQ(count, 100000);
}

TEST(XmlTokenizerTest, EscapingRewritesTheFiveMarkupCharacters) {
  std::u16string out;
  const std::u16string in = u"<&>\"'\u00A0x";
  // The no-break space passes as it is, although the decoder knows a name for it.
  AppendXmlEscaped(&out, in.data(), in.size());
  EXPECT_EQ(out, u"&lt;&amp;&gt;&quot;&apos;\u00A0x");
}

}  // namespace
}  // namespace vxm
