/*
 * Runs ScriptString and WideBuf through a fixture that builds strings from narrow text or raw
 * 16-bit units and reads them back as std::u16string. The strings live in collector memory, so the
 * helpers pin what they make in the root array of ScriptTest, and tests that build long chains
 * store the newest link in a pin slot themselves. Two themes recur: concatenation links strings
 * and leaves the copying to the first read, and a string is either code-page text or UTF-16, which
 * changes how it compares, converts and answers past its end.
 */
#include <cmath>
#include <string>

#include "core/script/script_string.h"
#include "core/script/wide_buf.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

class StringTest : public ScriptTest {
 protected:
  // The bare pointer stays valid because Str() pins the value; that pin lasts until 256 later pins
  // have gone round the array.
  ScriptString* S(const char* text, int version = 8) { return Str(text, version).String(); }
  // codePage only labels the units as code-page text; the same units can be passed under either
  // label, as the comparison tests do.
  ScriptString* W(std::u16string text, bool codePage = false) {
    ScriptString* s = ScriptString::Make(gc(), reinterpret_cast<const uint16_t*>(text.data()),
                                         static_cast<uint32_t>(text.size()), codePage);
    Pin(ScriptValue::Tagged(s, kTagString));
    return s;
  }
  std::u16string U(ScriptString* s) { return Units(ScriptValue::Tagged(s, kTagString)); }
};

TEST_F(StringTest, ConcatenationFlattensAndLeavesTheChainIntact) {
  ScriptString* abcd = ScriptString::Concat(gc(), S("ab"), S("cd"));
  Pin(ScriptValue::Tagged(abcd, kTagString));
  // The left side is itself an unflattened chain, so "abcdef" hangs together as ((ab cd) ef).
  ScriptString* all = ScriptString::Concat(gc(), abcd, S("ef"));
  Pin(ScriptValue::Tagged(all, kTagString));
  EXPECT_EQ(all->length(), 6u);
  EXPECT_FALSE(all->isFlat());
  // U() reads through Chars(), and that read does the flattening: isFlat() is false just before it
  // and true just after.
  EXPECT_EQ(U(all), u"abcdef");
  EXPECT_TRUE(all->isFlat());
  // abcd is still a string in its own right, so flattening the longer string must not disturb its
  // text.
  EXPECT_EQ(U(abcd), u"abcd");
}

TEST_F(StringTest, ConcatenationWithAnEmptySideReturnsTheOtherSide) {
  ScriptString* x = S("x");
  // These compare pointers, not text: no new string may be made when one side is empty.
  EXPECT_EQ(ScriptString::Concat(gc(), rt().emptyString(), x), x);
  EXPECT_EQ(ScriptString::Concat(gc(), x, rt().emptyString()), x);
}

TEST_F(StringTest, DeepChainFlattensWithoutRecursion) {
  const int kDepth = 100000;
  // The first pin of a test takes slot 0, so the loop below can refresh that slot as the chain
  // grows.
  ScriptValue acc = Pin(ScriptValue::Tagged(rt().emptyString(), kTagString));
  ScriptString* digits[10];
  for (int d = 0; d < 10; ++d) {
    char text[2] = {static_cast<char>('0' + d), 0};
    digits[d] = S(text);
  }
  for (int i = 0; i < kDepth; ++i) {
    ScriptString* next = ScriptString::Concat(gc(), acc.String(), digits[i % 10]);
    ASSERT_NE(next, nullptr);
    acc = ScriptValue::Tagged(next, kTagString);
    // Written straight into the slot, because 100000 calls of Pin() would wrap round the 256 slots
    // and push out the digit strings.
    pins_[0] = acc;
  }
  ScriptString* s = acc.String();
  ASSERT_EQ(s->length(), static_cast<uint32_t>(kDepth));
  // The whole chain of 100000 links is copied out here. A walk that called itself once per link
  // would need stack in proportion to the depth.
  const uint16_t* units = s->Chars();
  ASSERT_NE(units, nullptr);
  for (int i = 0; i < kDepth; ++i) ASSERT_EQ(units[i], '0' + i % 10) << i;
  // The unit after the last one is a zero terminator, which length() does not count.
  EXPECT_EQ(units[kDepth], 0);
}

TEST_F(StringTest, OverlongConcatenationFailsLikeAllocationFailure) {
  // One block is 2^20 units. The chain starts as one block and gains 255 more, which makes 256 *
  // 2^20 = 268435456 units, exactly the limit. Nothing reads the text, so the chain is not
  // flattened and the single block is shared by all links.
  std::u16string mega(1 << 20, u'z');
  ScriptString* block = W(mega);
  ScriptValue acc = Pin(ScriptValue::Tagged(block, kTagString));
  for (int i = 1; i < 256; ++i) {
    ScriptString* next = ScriptString::Concat(gc(), acc.String(), block);
    ASSERT_NE(next, nullptr);
    acc = ScriptValue::Tagged(next, kTagString);
    // Slot 0 holds the block and slot 1 the chain, in the order they were pinned.
    pins_[1] = acc;
  }
  EXPECT_EQ(acc.String()->length(), kMaxStringUnits);
  // One block over the limit gives null, so callers need a single check for both kinds of failure.
  EXPECT_EQ(ScriptString::Concat(gc(), acc.String(), block), nullptr);
}

TEST_F(StringTest, NarrowTextByVersion) {
  // Empty and null text both give the shared empty string, whichever version asks.
  EXPECT_EQ(NewStringFromNarrow(rt(), "", 5), rt().emptyString());
  EXPECT_EQ(NewStringFromNarrow(rt(), nullptr, 8), rt().emptyString());
  // From version 6 the bytes are read as UTF-8, so C3 A9 becomes the single unit E9. Version 5
  // below keeps one unit per byte and marks the string as code-page text.
  ScriptString* v6 = S("\xC3\xA9", 6);
  EXPECT_EQ(U(v6), u"\u00E9");
  EXPECT_FALSE(v6->codePage());
  ScriptString* v5 = S("\xC3\xA9", 5);
  EXPECT_TRUE(v5->codePage());
  EXPECT_EQ(v5->length(), 2u);  // the system code page here has no lead bytes
  EXPECT_EQ(U(v5), u"\u00C3\u00A9");
  // The caller owns the copy and must give it back with MemFree, as with the UTF-8 copy below.
  char* back = v5->ToNarrowCopy();
  EXPECT_STREQ(back, "\xC3\xA9");
  MemFree(back);
  // Each unit is encoded on its own: C3 becomes C3 83 and A9 becomes C2 A9, so the result is not
  // the original two bytes.
  char* utf8 = v5->ToUtf8Copy();
  EXPECT_STREQ(utf8, "\xC3\x83\xC2\xA9");
  MemFree(utf8);
}

TEST_F(StringTest, CodePageUnitsAboveByteRangeUnpackHighByteFirst) {
  // The unit 0x8140 stands for two bytes, 0x81 then 0x40, while 'a' stays a single byte.
  ScriptString* packed = W(u"\u8140a", true);
  char* text = packed->ToNarrowCopy();
  // The literal is split because \x40a would be read as one longer hex escape.
  EXPECT_STREQ(text, "\x81\x40" "a");
  MemFree(text);
}

TEST_F(StringTest, Substrings) {
  ScriptString* hello = S("hello");
  // The end index is exclusive, so 1 to 3 of "hello" is "el", and kStringEnd means up to the end.
  // Empty results are the shared empty string itself, hence the pointer comparisons.
  EXPECT_EQ(U(ScriptString::Substring(rt(), hello, 2, kStringEnd)), u"llo");
  EXPECT_EQ(ScriptString::Substring(rt(), hello, 5, kStringEnd), rt().emptyString());
  EXPECT_EQ(ScriptString::Substring(rt(), hello, 3, 3), rt().emptyString());
  EXPECT_EQ(U(ScriptString::Substring(rt(), hello, 1, 3)), u"el");
  // Taken as signed, this start would be -16; it has to count as a place far past the end.
  EXPECT_EQ(ScriptString::Substring(rt(), hello, 0xFFFFFFF0u, kStringEnd), rt().emptyString());
}

TEST_F(StringTest, CompareUsesUnitOrder) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"", "a", -1}, {"a", "", 1}, {"B", "a", -1}, {"abc", "abc", 0},
               {"ab", "abc", -1}, {"", "", 0}};
  for (const Case& c : cases) {
    int32_t r = ScriptString::Compare(S(c.a), S(c.b));
    // Only the sign of the result is relied on, so it is reduced to -1, 0 or 1 first.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST_F(StringTest, CodePageAndUtf16StringsAreEqualOnlyWhenAscii) {
  EXPECT_EQ(ScriptString::Compare(S("abc", 5), S("abc", 6)), 0);
  ScriptString* cp = W(u"\u00E9", true);
  ScriptString* wide = W(u"\u00E9", false);
  // Both strings hold the one unit 0xE9, so the form alone makes them differ. Since Compare gives
  // 1 in either direction, its result cannot be used to order such a pair.
  EXPECT_FALSE(ScriptString::Equals(cp, wide));
  EXPECT_EQ(ScriptString::Compare(cp, wide), 1);  // unequal both ways
  EXPECT_EQ(ScriptString::Compare(wide, cp), 1);
}

TEST_F(StringTest, CharCodeAtPastTheEndByForm) {
  // Index 3 is the first one past "abc". The UTF-16 form answers NaN there and the code-page form
  // 0.
  EXPECT_TRUE(std::isnan(S("abc", 6)->CharCodeAt(3)));
  EXPECT_EQ(S("abc", 5)->CharCodeAt(3), 0.0);
  EXPECT_TRUE(std::isnan(S("abc")->CharCodeAt(-1)));
  EXPECT_EQ(S("abc")->CharCodeAt(1), 'b');
}

TEST_F(StringTest, IndexOfUnitMissesTheLastUnit) {
  EXPECT_EQ(S("a:")->IndexOfUnit(':', 0), -1);
  EXPECT_EQ(S("a:b")->IndexOfUnit(':', 0), 1);
  // The result counts from the start index: the search begins at 2, the ':' sits at 3, and the
  // answer is 1.
  EXPECT_EQ(S("a:b:c")->IndexOfUnit(':', 2), 1);
  EXPECT_EQ(S("ab")->IndexOfUnit(':', 9), -1);
}

TEST_F(StringTest, HasPrefixTakesBytesAsSigned) {
  EXPECT_TRUE(S("abc")->HasPrefix("ab"));
  EXPECT_TRUE(S("ab")->HasPrefix("abc"));  // a prefix of the text also answers true
  EXPECT_FALSE(S("abc")->HasPrefix("ax"));
  // As a signed byte 0xE9 is -23, which does not match the unit 233.
  EXPECT_FALSE(W(u"\u00E9")->HasPrefix("\xE9"));
}

TEST_F(StringTest, CaseMapping) {
  EXPECT_EQ(U(W(u"abc\u00E9d")->ToUpper(gc())), u"ABC\u00C9D");
  EXPECT_EQ(U(W(u"ABC\u00C9D")->ToLower(gc())), u"abc\u00E9d");
  // With nothing to map, the shared empty string itself comes back rather than a copy.
  EXPECT_EQ(rt().emptyString()->ToUpper(gc()), rt().emptyString());
}

TEST_F(StringTest, EqualsRangeAndEqualsForIntern) {
  ScriptString* s = S("hello");
  EXPECT_TRUE(s->EqualsRange(1, 3, S("el"), rt()));
  EXPECT_FALSE(s->EqualsRange(1, 3, S("ex"), rt()));
  // A range that starts at the length is empty, and equals the empty string.
  EXPECT_TRUE(s->EqualsRange(5, kStringEnd, rt().emptyString(), rt()));
  EXPECT_TRUE(S("hello", 5)->EqualsRange(0, 2, S("he", 6), rt()));
  const uint16_t he[] = {'h', 'e', 0};
  // Zero means a match, as with a comparison function.
  EXPECT_EQ(S("he")->EqualsForIntern(he, false), 0);
  EXPECT_EQ(S("he", 5)->EqualsForIntern(he, false), 0);
  const uint16_t e[] = {0xE9, 0};
  // The flag gives the form of the units passed in. ASCII matches across forms, but 0xE9 in a
  // code-page string matches only when the flag says code page too.
  EXPECT_NE(W(u"\u00E9", true)->EqualsForIntern(e, false), 0);
  EXPECT_EQ(W(u"\u00E9", true)->EqualsForIntern(e, true), 0);
}

TEST_F(StringTest, WideBufGrowsAndStaysTerminated) {
  // Starting at 2, the buffer has to grow several times, and the earlier units must survive each
  // move.
  WideBuf buf(2);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(buf.AppendChar(static_cast<uint16_t>('a' + i % 26)));
  EXPECT_EQ(buf.length(), 100u);
  EXPECT_EQ(buf.data()[100], 0);
  ASSERT_TRUE(buf.AppendString(S("xyz")));
  EXPECT_EQ(buf.length(), 103u);
  EXPECT_EQ(buf.data()[102], 'z');
  EXPECT_EQ(buf.data()[103], 0);
  // Capacity stays strictly above the length because the terminator needs a place as well.
  EXPECT_GT(buf.capacity(), buf.length());
}

}  // namespace
}  // namespace vxm::test
