/*
 * Feeds fixed texts to the URL variable decoder and the request header list and compares the
 * results with exact bytes. The object tests decode into a fresh script object and read its
 * properties back through Get, while Decode drives the one-unit decoder with no object at all. The
 * fixture initialises its player before each of these; the header test at the end needs none.
 */
#include "net/url_variables.h"

#include <gtest/gtest.h>

#include <string>

#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "net/request_headers.h"
#include "player/player.h"
#include "player/player_globals.h"

namespace vxm::test {
namespace {

class UrlVariablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(player_.Init()); }
  // The property as text, or "<none>".
  std::string Get(ScriptObject* o, const char* name) {
    PropEntry* entry = o->GetPropertyByName(player_, name);
    if (entry == nullptr) return "<none>";
    char* text = entry->value.GetStringCopy(player_);
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    return s;
  }
  std::string Decode(const char* text, int version, bool useCodepage, bool keepReserved, bool codePageEscapes) {
    StringBuffer out;
    out.SetText("");
    // DecodeUrlChar returns the place after the unit it read. A unit cut short, such as "%4", must
    // leave p on the terminating zero, or the loop would run past the text.
    const char* p = text;
    while (*p != 0) p = DecodeUrlChar(p, &out, version, useCodepage, keepReserved, codePageEscapes);
    return std::string(out.Data(), out.Length());
  }

  // Declared before player_, which takes its address: members are built in this order and
  // destroyed in reverse, so the globals outlive the player.
  PlayerGlobals globals_;
  Player player_{&globals_};
};

TEST_F(UrlVariablesTest, PairsBecomeStringProperties) {
  ScriptObject* o = NewScriptObject(player_, 4);
  // Pairs are split before they are decoded, so the %26 in b becomes part of the value and does
  // not start a new pair. A name without "=" gets an empty string, and a pair with an empty name
  // sets nothing.
  DecodeUrlVariables(player_, o, "a=1&b=x%26y&c&=skipped&d=a+b%2Bc", false, 7, false, false);
  EXPECT_EQ(Get(o, "a"), "1");
  EXPECT_EQ(Get(o, "b"), "x&y");
  EXPECT_EQ(Get(o, "c"), "");
  EXPECT_EQ(Get(o, "d"), "a b+c");
  EXPECT_EQ(Get(o, ""), "<none>");
}

TEST_F(UrlVariablesTest, TheCodepageSwitchReadsEscapesAsSystemBytes) {
  ScriptObject* withSwitch = NewScriptObject(player_, 4);
  // The switch stands after the value it governs, so it has to be found before the first pair is
  // decoded.
  DecodeUrlVariables(player_, withSwitch, "a=%E9t%E9&useCodepage=true", false, 7, false, false);
  EXPECT_EQ(Get(withSwitch, "a"), "\xC3\xA9t\xC3\xA9");  // from code page 1252
  ScriptObject* without = NewScriptObject(player_, 4);
  DecodeUrlVariables(player_, without, "a=%C3%A9", false, 7, false, false);
  EXPECT_EQ(Get(without, "a"), "\xC3\xA9");  // taken as they are
  // The switch is looked for in unescaped text only when asked to.
  ScriptObject* scanned = NewScriptObject(player_, 4);
  DecodeUrlVariables(player_, scanned, "b=\xC3\xA9&useCodepage=true", false, 7, false, false);
  EXPECT_EQ(Get(scanned, "b"), "\xC3\x83\xC2\xA9");  // the two bytes read as code-page text
  ScriptObject* unscanned = NewScriptObject(player_, 4);
  // Differs from the call above in the sixth argument alone: with true, the switch in the text has
  // no effect and the two bytes pass unchanged.
  DecodeUrlVariables(player_, unscanned, "b=\xC3\xA9&useCodepage=true", false, 7, true, false);
  EXPECT_EQ(Get(unscanned, "b"), "\xC3\xA9");
}

TEST_F(UrlVariablesTest, OneUnitAtATime) {
  struct Case {
    const char* text;
    int version;
    bool useCodepage, keepReserved, codePageEscapes;
    std::string decoded;
  };
  // With keepReserved a plus and the escapes of & = + % stay as written, while %41 still becomes
  // A. With codePageEscapes adjacent escapes are gathered into one run and converted together. In
  // "\xE9%E9" the raw lead byte takes three bytes as they are, including "%E", which leaves a
  // plain 9.
  const Case cases[] = {
      {"a+b", 7, false, false, false, "a b"},
      {"a+b", 7, false, true, false, "a+b"},
      {"%26%3D%2B%25%41", 7, false, true, false, "%26%3D%2B%25A"},
      {"%zz1", 7, false, false, false, "z1"},  // a bad first digit eats two bytes
      {"%4z1", 7, false, false, false, "1"},   // a bad second digit eats three
      {"%4", 7, false, false, false, ""},
      {"%", 7, false, false, false, ""},
      {"\xC3\xA9%41", 6, false, false, false, "\xC3\xA9" "A"},
      {"\xE9%E9", 7, false, false, true, "\xE9%E9"},  // a UTF-8 lead byte takes its sequence's length
      {"%E9%E8x", 7, false, false, true, "\xC3\xA9\xC3\xA8x"},
      {"%E9%Gx", 7, false, false, true, "x"},  // a bad later escape drops the run
      {"%E9%26", 7, false, true, true, "\xC3\xA9%26"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.text, c.version, c.useCodepage, c.keepReserved, c.codePageEscapes), c.decoded) << c.text;
  }
}

TEST_F(UrlVariablesTest, QueryVariablesOfAMovieUrl) {
  ScriptObject* o = NewScriptObject(player_, 4);
  LoadQueryVariables(player_, o, "http://h/m.vxm?x=1&y=two%20words", 8, false);
  EXPECT_EQ(Get(o, "x"), "1");
  EXPECT_EQ(Get(o, "y"), "two words");
  ScriptObject* none = NewScriptObject(player_, 4);
  LoadQueryVariables(player_, none, "http://h/m.vxm", 8, false);
  EXPECT_EQ(Get(none, "x"), "<none>");
}

TEST(RequestHeadersTest, ReservedNamesAndCleanValues) {
  struct Case {
    const char* name;
    bool allowed;
  };
  const Case cases[] = {{"X-My-Header", true}, {"Content_Length", false}, {"referer", false},
                        {"x-VEXIL-version", false}, {"Content-Type", true}, {"X Y", false},
                        {"X:Y", false}, {"", false}, {"X-\xC3\xA9", false}, {"Cookie", false},
                        {"SOAPAction", true}};
  for (const Case& c : cases) EXPECT_EQ(IsAllowedHeaderName(c.name), c.allowed) << c.name;

  RequestHeaderList list;
  list.Add("X-A", "1");
  list.Add("X-B", "two\nlines");  // ignored
  list.Add("Host", "evil");       // ignored
  list.Add("x-a", "2");           // replaces
  list.Add("X-C", "3");
  StringBuffer block;
  // Later names come first, and the replaced header keeps its first spelling, X-A, with the new
  // value 2. The block opens with the bare content type and has no line break at its end.
  EXPECT_TRUE(list.BuildHeaderBlock("text/xml", &block));
  EXPECT_STREQ(block.Data(), "text/xml\r\nX-C: 3\r\nX-A: 2");
  // A line break in the content type would start a header line of its own, so the whole block is
  // refused.
  EXPECT_FALSE(list.BuildHeaderBlock("text/plain\r\nCookie: x", &block));
}

}  // namespace
}  // namespace vxm::test
