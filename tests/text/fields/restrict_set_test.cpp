/*
 * Compiles restrict texts into sets and asks about single UTF-16 units, which must pass or be
 * refused. Syntax rules run as table rows through one parameterised test. The separate tests cover
 * state: a set with no text, one that is switched off, and one compiled again and then cleared.
 */
#include "text/fields/restrict_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vxm {
namespace {

std::vector<uint16_t> Units(const std::u16string& s) { return std::vector<uint16_t>(s.begin(), s.end()); }

struct RestrictCase {
  // All three strings end at their first zero, so a row can't list code 0; the "-c" row samples
  // from code 1 instead.
  const char16_t* text;
  const char16_t* allowed;
  const char16_t* refused;
};

class RestrictSetCases : public ::testing::TestWithParam<RestrictCase> {};

TEST_P(RestrictSetCases, AllowsExactlyTheCompiledCharacters) {
  const RestrictCase& c = GetParam();
  const std::vector<uint16_t> text = Units(c.text);
  RestrictSet set(text.data(), text.size(), true);
  for (const char16_t* p = c.allowed; *p != 0; ++p) EXPECT_TRUE(set.Allows(*p)) << "char " << int(*p);
  for (const char16_t* p = c.refused; *p != 0; ++p) EXPECT_FALSE(set.Allows(*p)) << "char " << int(*p);
}

// Refused samples sit at range edges where they can: for "A-Z" they include '@' (64) and '[' (91),
// one step outside 65 to 90.
INSTANTIATE_TEST_SUITE_P(
    Syntax, RestrictSetCases,
    ::testing::Values(
        RestrictCase{u"A-Z", u"AMZ", u"az09@[-"},
        RestrictCase{u"^0-9", u"aZ -\u3042", u"0459"},
        RestrictCase{u"\\-", u"-", u"\\a0"},
        RestrictCase{u"a-", u"a", u"-bz"},                       // the pending range ends with the text
        RestrictCase{u"abc", u"abc", u"dA"},
        RestrictCase{u"a-z^m", u"alz", u"mA"},                   // "^" refuses what follows
        RestrictCase{u"^a^b", u"bc", u"a"},                      // refuse a, then allow b again
        RestrictCase{u"z-a", u"z", u"ay"},                       // a reversed range only ends the pending range
        RestrictCase{u"\\^\\\\", u"^\\", u"a"},                  // escaped specials are characters
        RestrictCase{u"-c", u"\x01" u"abc", u"d"},               // a range from nothing starts at code 0
        RestrictCase{u"\u3040-\u309F", u"\u3042\u3093", u"a\u30A2"},
        RestrictCase{u"\uFFF0-\uFFFF", u"\uFFF0\uFFFF", u"\uFFEF"}));

TEST(RestrictSetTest, ActiveEmptyTextAllowsNothing) {
  RestrictSet set(nullptr, 0, true);
  // Having no bitmap doesn't mean unrestricted: an active set without one still refuses.
  EXPECT_FALSE(set.hasBitmap());
  EXPECT_FALSE(set.Allows('a'));
  EXPECT_FALSE(set.Allows(' '));
}

TEST(RestrictSetTest, InactiveSetAllowsEverything) {
  RestrictSet none;
  EXPECT_TRUE(none.Allows('a'));
  const std::vector<uint16_t> text = Units(u"0-9");
  // The false flag outweighs the text, so 'a' passes despite "0-9".
  RestrictSet inactive(text.data(), text.size(), false);
  EXPECT_TRUE(inactive.Allows('a'));
}

TEST(RestrictSetTest, RecompilingReplacesTheOldSet) {
  const std::vector<uint16_t> digits = Units(u"0-9");
  const std::vector<uint16_t> letters = Units(u"a-z");
  RestrictSet set(digits.data(), digits.size(), true);
  ASSERT_TRUE(set.Allows('5'));
  set.Compile(letters.data(), letters.size(), true);
  EXPECT_FALSE(set.Allows('5'));
  EXPECT_TRUE(set.Allows('q'));
  // Clearing lifts the restriction rather than leaving an empty active set, so '5' passes again.
  set.Clear();
  EXPECT_TRUE(set.Allows('5'));
}

}  // namespace
}  // namespace vxm
