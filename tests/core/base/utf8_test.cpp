#include "core/base/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

std::vector<uint16_t> Decode(const std::string& bytes, size_t capacity) {
  std::vector<uint16_t> out(capacity + 1, 0xEEEE);
  const size_t n = DecodeUtf8ToWide(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data(), capacity);
  out.resize(n);
  return out;
}

TEST(Utf8Decoding, SequencesBadContinuationsAndLongForms) {
  struct Case {
    std::string bytes;
    std::vector<uint16_t> units;
  } cases[] = {
      {"\xC3\xA9", {0x00E9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0xFFFD}},      // 4 bytes: one U+FFFD for all four
      {"\xC3\x41z", {0xFFFD, 'z'}},        // a bad continuation swallows the 41
      {"\x80", {0x0080}},                  // a lone continuation is a single byte
      {"\xC0\x80", {0x0000}},              // overlong forms are accepted
      {"\xC0\xAF", {0x002F}},              // ... including the overlong '/'
      {"\xED\xA0\xBD\xED\xB8\x80", {0xD83D, 0xDE00}},  // surrogates pass through one by one
      {"a\xE2\x82", {'a', 0}},             // cut at the end: a 0 unit, counted
      {"\xFC\x80\x80\x80\x80\x80!", {0xFFFD, '!'}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, c.bytes.size()), c.units) << c.bytes;
  // Counting without output: only when the input ends on a boundary.
  EXPECT_EQ(DecodeUtf8ToWide(reinterpret_cast<const uint8_t*>("a\xC3\xA9"), 3, nullptr, 0), 2u);
  EXPECT_EQ(DecodeUtf8ToWide(reinterpret_cast<const uint8_t*>("a\xE2\x82"), 3, nullptr, 0), 0u);
  EXPECT_EQ(DecodeUtf8ToWide(nullptr, 3, nullptr, 0), 0u);
  // An output that fills up gets a 0 unit at its start.
  std::vector<uint16_t> small = {9, 9};
  EXPECT_EQ(DecodeUtf8ToWide(reinterpret_cast<const uint8_t*>("abc"), 3, small.data(), 2), 0u);
  EXPECT_EQ(small[0], 0);
}

TEST(Utf8Decoding, SingleCharactersBoundedAndUnbounded) {
  uint16_t unit = 1;
  const uint8_t euro[] = {0xE2, 0x82, 0xAC};
  EXPECT_EQ(DecodeUtf8Char(euro, &unit), 3);
  EXPECT_EQ(unit, 0x20AC);
  EXPECT_EQ(DecodeUtf8CharBounded(euro, euro + 2, &unit), 0);
  EXPECT_EQ(unit, 0xFFFD);
  const uint8_t nul[] = {0};
  EXPECT_EQ(DecodeUtf8CharBounded(nul, nul + 1, &unit), 1);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(DecodeUtf8CharBounded(nul, nul, &unit), 0);
  EXPECT_EQ(unit, 0);
  // A terminator inside a sequence is not read past (ASan would catch it).
  const char* cut = "\xE2";
  EXPECT_EQ(DecodeUtf8Char(reinterpret_cast<const uint8_t*>(cut), &unit), 3);
  EXPECT_EQ(unit, 0xFFFD);
  const int lengths[][2] = {{0x00, 1}, {0x7F, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
                            {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFF, 6}};
  for (const auto& l : lengths) EXPECT_EQ(Utf8SequenceLength(static_cast<uint8_t>(l[0])), l[1]) << l[0];
}

TEST(Utf8Encoding, UnitsOneByOne) {
  const uint16_t pair[] = {0xD83D, 0xDE00};
  uint8_t out[8];
  ASSERT_EQ(Utf16ToUtf8Bytes(pair, 2, out, sizeof(out)), 6u);
  const uint8_t expected[] = {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80};
  EXPECT_EQ(std::memcmp(out, expected, 6), 0);
  EXPECT_EQ(Utf16ToUtf8Bytes(pair, 2, nullptr, 0), 6u);
  const uint16_t lone[] = {'a', 0xDC00, 'b'};  // a lone surrogate is encoded like any unit
  ASSERT_EQ(Utf16ToUtf8Bytes(lone, 3, out, sizeof(out)), 5u);
  const uint8_t lone_expected[] = {'a', 0xED, 0xB0, 0x80, 'b'};
  EXPECT_EQ(std::memcmp(out, lone_expected, 5), 0);
  EXPECT_EQ(Utf16ToUtf8Bytes(pair, 0, out, sizeof(out)), 0u);
  out[0] = 'x';
  EXPECT_EQ(Utf16ToUtf8Bytes(pair, 2, out, 5), 0u);  // does not fit
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(EncodeUtf8Char(0x7F, out, out + 1), 1);
  EXPECT_EQ(EncodeUtf8Char(0x80, out, out + 1), 0);
  EXPECT_EQ(EncodeUtf8Char(0x7FF, out, out + 2), 2);
  EXPECT_EQ(out[0], 0xDF);
  EXPECT_EQ(WriteUtf8Char(0x800, out, out + 3), 3);
  EXPECT_EQ(out[0], 0xE0);
}

TEST(Utf8Encoding, WholeTextsBothWays) {
  uint16_t* units = Utf8ToUtf16("A\xC3\xA9\xE2\x82\xAC");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units[0], 'A');
  EXPECT_EQ(units[1], 0xE9);
  EXPECT_EQ(units[2], 0x20AC);
  EXPECT_EQ(units[3], 0);
  char* back = Utf16ToUtf8(units, false);
  EXPECT_STREQ(back, "A\xC3\xA9\xE2\x82\xAC");
  MemFree(back);
  MemFree(units);

  units = Utf8ToUtf16("ab\xE2\x82");  // a cut sequence ends the text
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units[0], 'a');
  EXPECT_EQ(units[1], 'b');
  EXPECT_EQ(units[2], 0);
  MemFree(units);
  units = Utf8ToUtf16("");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units[0], 0);
  MemFree(units);
  EXPECT_EQ(Utf8ToUtf16(nullptr), nullptr);
  // Long texts that shrink a lot are moved into an exact block.
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += "\xE2\x82\xAC";
  units = Utf8ToUtf16(long_text.c_str());
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units[199], 0x20AC);
  EXPECT_EQ(units[200], 0);
  MemFree(units);

  const uint16_t big_endian[] = {0x4100, 0xAC20, 0};
  char* swapped = Utf16ToUtf8(big_endian, true);
  EXPECT_STREQ(swapped, "A\xE2\x82\xAC");
  MemFree(swapped);
  char* empty = Utf16ToUtf8(nullptr, false);
  EXPECT_STREQ(empty, "");
  MemFree(empty);
}

TEST(Utf8StepBack, SkipsContinuationBytesAndStopsAtTheStart) {
  const uint8_t text[] = {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 'z'};
  const uint8_t* end = text + sizeof(text);
  EXPECT_EQ(Utf8StepBack(end, 0, text), end);
  EXPECT_EQ(Utf8StepBack(end, 1, text), text + 6);
  EXPECT_EQ(Utf8StepBack(end, 2, text), text + 3);
  EXPECT_EQ(Utf8StepBack(end, 3, text), text + 1);
  EXPECT_EQ(Utf8StepBack(end, 4, text), text);
  EXPECT_EQ(Utf8StepBack(end, 5, text), nullptr);
  const uint8_t continuation_first[] = {0x80, 0x80};
  EXPECT_EQ(Utf8StepBack(continuation_first + 2, 1, continuation_first), continuation_first);
}

TEST(AsciiText, SevenBitOnly) {
  EXPECT_TRUE(IsAsciiString(nullptr));
  EXPECT_TRUE(IsAsciiString(""));
  EXPECT_TRUE(IsAsciiString("plain \x7F"));
  EXPECT_FALSE(IsAsciiString("caf\xC3\xA9"));
}

}  // namespace
}  // namespace vxm
