/*
 * Pins down the edge behaviour of the C string helpers: comparison, prefix tests, integer parsing,
 * searching, copying and hex digits. Several differ from their C library namesakes on null, on the
 * terminator or on bytes above 0x7F, and callers can depend on those differences. The copying
 * helpers return heap memory, which the test releases with MemFree.
 */
#include "core/base/cstring_utils.h"

#include <gtest/gtest.h>

#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

TEST(CStrings, ComparisonsFoldAsciiOnly) {
  EXPECT_EQ(StrCompareNoCaseN("ab", "AB", 2), 0);
  EXPECT_LT(StrCompareNoCase("Apple", "apricot"), 0);
  EXPECT_EQ(StrCompareNoCase("\xC9", "\xE9"), 0xC9 - 0xE9);  // no folding beyond ASCII
  EXPECT_GT(StrCompareNoCase("\xE9", "a"), 0);                // unsigned
  // The same pair sorts the other way round here: 0xE9 is 233 as an unsigned byte but -23 as a
  // signed one, against 97 for 'a'. Data sorted with one function must not be searched with the
  // other.
  EXPECT_LT(StrCmp("\xE9", "a"), 0);                          // signed
  EXPECT_EQ(StrCmp("abc", "abc"), 0);
  EXPECT_EQ(StrCmp(nullptr, ""), 0);
  EXPECT_EQ(StrCompareNoCaseN("abcX", "ABCY", 3), 0);
  EXPECT_EQ(StrCompareNoCaseN("abcX", "ABCY", 4), 'x' - 'y');
  EXPECT_EQ(StrCompareNoCaseN("ab", "abc", 5), -'c');
  EXPECT_EQ(StrCompareNoCaseN("x", "y", 0), 0);
  EXPECT_TRUE(StrEqualNoCase("Hello", "hELLO"));
  // Two nulls are not equal here, although StrCmp treats null as an empty string.
  EXPECT_FALSE(StrEqualNoCase(nullptr, nullptr));
  EXPECT_TRUE(StrEqualMaybeNoCase("Hi", "hi", false));
  EXPECT_FALSE(StrEqualMaybeNoCase("Hi", "hi", true));
  EXPECT_FALSE(StrEqualMaybeNoCase("hi", nullptr, false));
  EXPECT_EQ(FoldByte('Q'), 'q');
  EXPECT_EQ(FoldByte('q'), 'q');
  EXPECT_EQ(FoldByte(0xC0), 0xC0);
}

TEST(CStrings, PrefixesNarrowAndWide) {
  // A match returns the text after the prefix and a mismatch returns null, so an empty prefix
  // returns the whole text.
  EXPECT_STREQ(StartsWith("http://x", "http:"), "//x");
  EXPECT_EQ(StartsWith("http://x", "https:"), nullptr);
  EXPECT_STREQ(StartsWith("abc", ""), "abc");
  EXPECT_EQ(StartsWith(nullptr, "a"), nullptr);
  EXPECT_EQ(StartsWith("a", nullptr), nullptr);
  EXPECT_STREQ(StartsWithNoCase("HTTP://x", "http:"), "//x");
  EXPECT_EQ(StartsWithNoCase("ab", "abc"), nullptr);
  const uint16_t wide[] = {'F', 'i', 'l', 'e', ':', 0x00E9, 0};
  EXPECT_EQ(WideStartsWith(wide, "File:"), wide + 5);
  EXPECT_EQ(WideStartsWith(wide, "file:"), nullptr);
  EXPECT_EQ(WideStartsWithNoCase(wide, "FILE:"), wide + 5);
  // The prefix byte 0xE9 must widen to 0x00E9; sign extension would make it 0xFFE9 and miss.
  EXPECT_EQ(WideStartsWithNoCase(wide, "FILE:\xE9"), wide + 6);
  const uint16_t high[] = {0x0141, 0};  // 0x41 in the low byte is not 'A'
  EXPECT_EQ(WideStartsWith(high, "A"), nullptr);
}

TEST(CStrings, DecimalIntegersWrap) {
  EXPECT_EQ(ParseDecimalInt("-42abc"), -42);
  EXPECT_EQ(ParseDecimalInt("abc"), 0);
  // Digits accumulate modulo 2^32: 4294967297 is 2^32 + 1 and leaves 1.
  EXPECT_EQ(ParseDecimalInt("4294967297"), 1);
  EXPECT_EQ(ParseDecimalInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseDecimalInt("99999999999999999999"), static_cast<int32_t>(1661992959u));
  EXPECT_EQ(ParseDecimalInt(nullptr), 0);
  // Leading blanks are not skipped as atoi would do, so parsing ends at once with 0.
  EXPECT_EQ(ParseDecimalInt(" 5"), 0);
  const uint16_t wide[] = {'-', '1', '2', 'x', 0};
  EXPECT_EQ(WideParseDecimalInt(wide), -12);
}

TEST(CStrings, SearchingAndCopying) {
  const char* text = "a.b.c";
  EXPECT_EQ(StrChr(text, '.'), text + 1);
  EXPECT_EQ(StrRChr(text, '.'), text + 3);
  // Unlike strchr, a search for 0 does not find the terminator.
  EXPECT_EQ(StrChr(text, 0), nullptr);
  EXPECT_EQ(StrChr("", 'a'), nullptr);
  EXPECT_EQ(StrChr(text, 'z'), nullptr);
  EXPECT_EQ(StrStr(text, ""), text);
  EXPECT_EQ(StrStr(text, nullptr), text);
  EXPECT_EQ(StrStr("", "a"), nullptr);
  EXPECT_EQ(StrStr(text, "b.c"), text + 2);
  EXPECT_EQ(StrStr(text, "x"), nullptr);

  char* copy = StrDup("hello");
  EXPECT_STREQ(copy, "hello");
  MemFree(copy);
  EXPECT_EQ(StrDup(nullptr), nullptr);
  char* part = StrNDup("hello", 3);
  EXPECT_STREQ(part, "hel");
  MemFree(part);
  char* joined = StrConcatDup("ab", "cd");
  EXPECT_STREQ(joined, "abcd");
  MemFree(joined);
  EXPECT_EQ(StrConcatDup("ab", nullptr), nullptr);
}

TEST(CStrings, HexDigitsAndLetters) {
  EXPECT_EQ(HexDigitChar(0), '0');
  EXPECT_EQ(HexDigitChar(10), 'A');
  // Just the low four bits count: 0x1F is reduced to 15.
  EXPECT_EQ(HexDigitChar(0x1F), 'F');
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
  EXPECT_TRUE(IsAsciiLetter('z'));
  EXPECT_FALSE(IsAsciiLetter('@'));
  EXPECT_FALSE(IsAsciiLetter(0xE9));
}

}  // namespace
}  // namespace vxm
