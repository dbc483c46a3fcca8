#include "core/base/string_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

std::string Text(const StringBuffer& b) { return b.HasStorage() ? std::string(b.Data(), b.Length()) : "<none>"; }

TEST(StringBufferStorage, ConstructionCopiesAndEquality) {
  StringBuffer none;
  EXPECT_FALSE(none.HasStorage());
  StringBuffer empty(nullptr);
  EXPECT_TRUE(empty.HasStorage());
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_FALSE(none.Equals(empty));  // no storage never equals storage
  EXPECT_TRUE(none.Equals(StringBuffer()));
  StringBuffer copy_of_none(none);
  EXPECT_FALSE(copy_of_none.HasStorage());
  StringBuffer hello("hello");
  StringBuffer copy(hello);
  EXPECT_TRUE(copy.Equals(hello));
  EXPECT_NE(copy.Data(), hello.Data());
  copy = copy;  // self-assignment keeps the text
  EXPECT_EQ(Text(copy), "hello");
  copy.CopyFrom(none);
  EXPECT_FALSE(copy.HasStorage());
  EXPECT_EQ(Text(StringBuffer().AssignText("x")), "x");
  StringBuffer n;
  n.SetTextN("abcdef", 3);
  EXPECT_EQ(Text(n), "abc");
  EXPECT_EQ(n.Capacity(), 4u);
  n.SetText(n.Data() + 1);  // from its own storage
  EXPECT_EQ(Text(n), "bc");
  n.InitCapacity(0);
  EXPECT_FALSE(n.HasStorage());
  n.InitCapacity(10);
  EXPECT_EQ(Text(n), "");
  EXPECT_EQ(n.Capacity(), 10u);
}

TEST(StringBufferGrowth, AppendsOnABufferWithoutStorageAndGrowthSteps) {
  StringBuffer b;  // capacity 0: the "length >= capacity - 1" test must not wrap
  b.AppendChar('a');
  EXPECT_EQ(Text(b), "a");
  EXPECT_EQ(b.Capacity(), 256u);
  StringBuffer t;
  t.AppendText("xy");
  EXPECT_EQ(Text(t), "xy");
  EXPECT_EQ(t.Capacity(), 3u + 256u);
  t.AppendText(nullptr);
  EXPECT_EQ(Text(t), "xy");

  StringBuffer big;
  big.InitCapacity(1500);
  big.AppendText(std::string(1000, 'a').c_str());
  EXPECT_EQ(big.Capacity(), 1500u);
  big.AppendText(std::string(599, 'b').c_str());  // needs 1600
  EXPECT_EQ(big.Capacity(), 2350u);
  EXPECT_EQ(big.Length(), 1599u);

  StringBuffer self("abc");
  self.AppendBuffer(self);
  EXPECT_EQ(Text(self), "abcabc");
  self.AppendText(self.Data() + 3);
  EXPECT_EQ(Text(self), "abcabcabc");
  self.AppendThreeChars("xyz!");
  EXPECT_EQ(Text(self), "abcabcabcxyz");
}

TEST(StringBufferText, IntegersTruncateLowerCharCodesSubstrings) {
  StringBuffer b("");
  b.AppendInt(255, 16);
  b.AppendChar(' ');
  b.AppendInt(-10, 2);
  b.AppendChar(' ');
  b.AppendInt(INT32_MIN, 10);
  b.AppendInt(5, 37);
  b.AppendInt(0, 10);
  EXPECT_EQ(Text(b), "ff -1010 -21474836480");
  b.Truncate(2);
  EXPECT_EQ(Text(b), "ff");
  b.Truncate(10);
  EXPECT_EQ(Text(b), "ff");
  StringBuffer mixed("MiXeD\xC9");
  mixed.ToLower();
  EXPECT_EQ(Text(mixed), "mixed\xC9");
  StringBuffer none;
  none.ToLower();
  EXPECT_FALSE(none.HasStorage());
  EXPECT_EQ(mixed.CharCodeAt(0), 'm');
  EXPECT_EQ(mixed.CharCodeAt(5), -55);  // 0xC9 as a signed char
  EXPECT_TRUE(std::isnan(mixed.CharCodeAt(6)));
  EXPECT_TRUE(std::isnan(mixed.CharCodeAt(-1)));

  StringBuffer hello("hello"), out;
  StringBuffer::Substring(hello, &out, 2, -1);
  EXPECT_EQ(Text(out), "llo");
  StringBuffer::Substring(hello, &out, 3, 2);
  EXPECT_FALSE(out.HasStorage());
  StringBuffer::Substring(hello, &out, 0, 5);
  EXPECT_FALSE(out.HasStorage());
  StringBuffer::Substring(hello, &hello, 1, 2);
  EXPECT_EQ(Text(hello), "el");
}

TEST(StringBufferFormat, Directives) {
  StringBuffer b;
  b.AppendFormat("%2:%2", 5, 30);
  EXPECT_EQ(Text(b), "05:30");
  b.Format("%d%%", 7);
  EXPECT_EQ(Text(b), "7");
  b.Format("%b%b", 0, 9);
  EXPECT_EQ(Text(b), "ft");
  b.Format("a%", 1);
  EXPECT_EQ(Text(b), "a");
  b.Format("[%s|%s|%c|%3|%2|%q]", "txt", static_cast<const char*>(nullptr), 'Z' + 256, "abcd", -3);
  EXPECT_EQ(Text(b), "[txt||Z|abc|0-3|]");
  b.Format("%d", INT32_MIN);
  EXPECT_EQ(Text(b), "-2147483648");
  b.Format(nullptr);
  EXPECT_FALSE(b.HasStorage());
}

class UrlEncodingTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSystemCodePage(kDefaultSystemCodePage); }
};

TEST_F(UrlEncodingTest, UnreservedBytesStayEverythingElseIsEscaped) {
  StringBuffer b;
  b.AppendUrlEncoded("a b.c", 6, true, false);
  EXPECT_EQ(Text(b), "a+b%2Ec");
  b.Format("");
  b.AppendUrlEncoded("a b\xC3\xA9", 6, false, false);
  EXPECT_EQ(Text(b), "a%20b%C3%A9");
  b.Format("");
  b.AppendUrlEncoded("\xC3\xA9", 6, false, true);  // to the system code page first
  EXPECT_EQ(Text(b), "%E9");
  b.Format("");
  b.AppendUrlEncoded("\xC3\xA9", 5, false, true);  // old movies are already narrow
  EXPECT_EQ(Text(b), "%C3%A9");
  b.AppendUrlEncoded(nullptr, 6, true, true);
  EXPECT_EQ(Text(b), "%C3%A9");
}

TEST(EscapeUrl, MultiByteSequencesAndAscii) {
  auto escape = [](const char* text, bool ascii) {
    StringBuffer b(text);
    char* escaped = EscapeUrlText(b, ascii);
    std::string s = escaped ? escaped : "<null>";
    MemFree(escaped);
    return s;
  };
  EXPECT_EQ(escape("a b\xC3\xA9", false), "a b%C3%A9");
  EXPECT_EQ(escape("a b.-_\xC3\xA9", true), "a%20b.-%5F%C3%A9");
  EXPECT_EQ(escape("x\xE2\x82", false), "x%E2%82");  // a cut sequence stops at the end
  EXPECT_EQ(escape("\xF0\x9F\x98\x80", false), "%F0%9F%98%80");
  EXPECT_EQ(escape("", false), "<null>");
  StringBuffer none;
  EXPECT_EQ(EscapeUrlText(none, true), nullptr);
}

}  // namespace
}  // namespace vxm
