/*
 * Exercises conversion between legacy code pages, UTF-16 and UTF-8, the detection of byte order
 * marks and the character counting, slicing and comparing of narrow strings. The system and
 * keyboard code pages are settings shared by the whole process: some calls name their page, others
 * read these settings when they run, so the order of setter and conversion within a test matters.
 * The fixture resets both settings after each test. Heap text that comes back from a conversion
 * goes through one helper that copies and frees it, while raw UTF-16 output is gathered in a
 * vector.
 */
#include "core/base/code_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/base/narrow_chars.h"
#include "core/base/text_conversion.h"

namespace vxm {
namespace {

// Tests that change the system code page put the default back.
class CodePageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetSystemCodePage(kDefaultSystemCodePage);
    // Replaces a keyboard page that a test chose, such as 949 or 936, so that it does not reach
    // the next test.
    SetKeyboardCodePage(0);
  }
};

// Takes ownership of the text: it is copied, then freed, so a call can sit directly inside an
// expectation. Null becomes "<null>", which means that a test expecting "" also proves that an
// allocated empty string came back.
std::string Take(char* text) {
  std::string s = text ? text : "<null>";
  MemFree(text);
  return s;
}

// Gives the conversion one unit of room per input byte and one more, then cuts the vector to the
// count returned. A negative count becomes the single unit 0xDEAD, so failures compare like
// ordinary results.
std::vector<uint16_t> ToUtf16(uint32_t code_page, const std::string& bytes) {
  std::vector<uint16_t> out(bytes.size() + 1);
  const long n = CodePageToUtf16(code_page, bytes.data(), bytes.size(), out.data(), out.size());
  if (n < 0) return {0xDEAD};
  out.resize(static_cast<size_t>(n));
  return out;
}

TEST_F(CodePageTest, SettingDefaultsTo1252AndRefusesUnknownPages) {
  EXPECT_EQ(GetSystemCodePage(), 1252u);
  EXPECT_FALSE(GetAnsiCodePageIsMultiByte());
  // A refused page must leave the current one in force, so the getter is asked again afterwards.
  EXPECT_FALSE(SetSystemCodePage(65001));
  EXPECT_EQ(GetSystemCodePage(), 1252u);
  EXPECT_TRUE(SetSystemCodePage(932));
  EXPECT_TRUE(GetAnsiCodePageIsMultiByte());
  EXPECT_EQ(GetKeyboardCodePage(), 932u);  // follows the system page by default
  EXPECT_TRUE(SetKeyboardCodePage(949));
  EXPECT_EQ(GetKeyboardCodePage(), 949u);
}

// Probes the edges of the lead byte ranges. In 932, for example, 0x9F still leads and 0xA0 does
// not, and the upper range ends at 0xFC. The UTF-8 lead 0xC3 counts as none under 65001.
TEST_F(CodePageTest, LeadByteTablesPerCodePage) {
  struct Case {
    uint32_t code_page;
    uint8_t byte;
    bool lead;
  } cases[] = {{1252, 0x81, false}, {932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false},
               {932, 0xE0, true},   {932, 0xFC, true},  {932, 0xFD, false}, {932, 0x41, false},
               {936, 0x81, true},   {936, 0xFE, true},  {936, 0xFF, false}, {949, 0x80, false},
               {949, 0xB0, true},   {950, 0xA4, true},  {950, 0x7F, false}, {65001, 0xC3, false}};
  for (const Case& c : cases) EXPECT_EQ(IsCodePageLeadByte(c.code_page, c.byte), c.lead) << c.code_page << " " << int(c.byte);
  // The system test follows the setting at every call, not the first one.
  EXPECT_FALSE(IsDbcsLeadByte(0x82));
  SetSystemCodePage(932);
  EXPECT_TRUE(IsDbcsLeadByte(0x82));
  SetSystemCodePage(1252);
  EXPECT_FALSE(IsDbcsLeadByte(0x82));
}

TEST_F(CodePageTest, ConversionsToUtf16) {
  EXPECT_EQ(ToUtf16(1252, "A\x80\x81\x9F\xE9"), (std::vector<uint16_t>{'A', 0x20AC, 0x0081, 0x0178, 0x00E9}));
  // 0x82 takes 0xA0 as its trail byte and gives U+3042, while 0xB1 stands alone as the half-width
  // U+FF71.
  EXPECT_EQ(ToUtf16(932, "a\x82\xA0\xB1"), (std::vector<uint16_t>{'a', 0x3042, 0xFF71}));
  EXPECT_EQ(ToUtf16(936, "\xD6\xD0"), (std::vector<uint16_t>{0x4E2D}));
  EXPECT_EQ(ToUtf16(949, "\xC7\xD1"), (std::vector<uint16_t>{0xD55C}));
  EXPECT_EQ(ToUtf16(950, "\xA4\xA4"), (std::vector<uint16_t>{0x4E2D}));
  // A lead byte at the end of the buffer, and a bad trail byte.
  EXPECT_EQ(ToUtf16(932, "a\x82"), (std::vector<uint16_t>{'a', 0xFFFD}));
  EXPECT_EQ(ToUtf16(936, "\xD6"), (std::vector<uint16_t>{0xFFFD}));
  // Only the last unit is checked: whatever the pair becomes, the z after it must survive.
  EXPECT_EQ(ToUtf16(932, "\x85\x40z").back(), 'z');
  EXPECT_EQ(ToUtf16(12345, "a"), (std::vector<uint16_t>{0xDEAD}));
  uint16_t tiny[1];
  // Two units do not fit into room for one, and the call reports -1 instead of a shortened count.
  EXPECT_EQ(CodePageToUtf16(932, "ab", 2, tiny, 1), -1);
}

TEST_F(CodePageTest, ConversionsFromUtf16) {
  // A letter, the euro sign, a hiragana letter and an unpaired surrogate. The surrogate has no
  // counterpart in either page and becomes a question mark in both.
  const uint16_t units[] = {'A', 0x20AC, 0x3042, 0xD800};
  char out[16];
  long n = Utf16ToCodePage(1252, units, 4, out, sizeof(out));
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "A\x80??");
  n = Utf16ToCodePage(932, units, 4, out, sizeof(out));
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "A?\x82\xA0?");  // no euro in 932
  EXPECT_EQ(Utf16ToCodePage(932, units, 4, out, 2), -1);
}

TEST_F(CodePageTest, MultiByteAndUtf8Text) {
  EXPECT_EQ(Take(MultiByteToUtf8("caf\xE9", 3)), "caf\xC3\xA9");
  EXPECT_EQ(Take(MultiByteToUtf8("\x82\xA0", 4)), "\xE3\x81\x82");
  EXPECT_EQ(Take(MultiByteToUtf8("\xE9", 6)), "\xC3\xA9");  // the system page: 1252
  EXPECT_EQ(Take(MultiByteToUtf8("\xE9", 2)), "");
  EXPECT_EQ(Take(MultiByteToUtf8(nullptr, 3)), "");
  // Code 5 follows the keyboard page: D6 D0 is read as 936 and gives U+4E2D, although the system
  // page is still 1252.
  SetKeyboardCodePage(936);
  EXPECT_EQ(Take(MultiByteToUtf8("\xD6\xD0", 5)), "\xE4\xB8\xAD");

  EXPECT_EQ(Take(Utf8ToMultiByte("plain")), "plain");
  EXPECT_EQ(Take(Utf8ToMultiByte("caf\xC3\xA9 \xE2\x82\xAC")), "caf\xE9 \x80");
  EXPECT_EQ(Take(Utf8ToMultiByte("\xE3\x81\x82")), "?");
  EXPECT_EQ(Take(Utf8ToMultiByte(nullptr)), "");
  // The same three UTF-8 bytes that gave a question mark under 1252 now have a two-byte form.
  SetSystemCodePage(932);
  EXPECT_EQ(Take(Utf8ToMultiByte("\xE3\x81\x82!")), "\x82\xA0!");
}

TEST_F(CodePageTest, ByteOrderMarksAndNamedEncodings) {
  // The length is passed explicitly because the samples contain zero bytes, where a string length
  // would stop.
  auto bom = [](const char* bytes, size_t n) { return DetectByteOrderMark(reinterpret_cast<const uint8_t*>(bytes), n); };
  EXPECT_EQ(bom("\xFF\xFE\x41\x00", 4), 2);
  EXPECT_EQ(bom("\xFE\xFF\x00\x41", 4), 1);
  EXPECT_EQ(bom("\xEF\xBB\xBF\x41", 4), 0);
  EXPECT_EQ(bom("\xEF\xBB", 2), 6);  // the third byte lies past the end
  EXPECT_EQ(bom("\x41\x00", 2), 6);
  EXPECT_EQ(bom("\x41", 1), 6);
  EXPECT_EQ(DetectByteOrderMark(nullptr, 4), 6);

  auto convert = [](const char* bytes, size_t n, int code) {
    return Take(ConvertTextToUtf8(reinterpret_cast<const uint8_t*>(bytes), n, code));
  };
  // The codes 0, 1 and 2 match the detector's results: UTF-8, big-endian and little-endian UTF-16.
  // A zero unit ends the text, so these six bytes give two letters.
  EXPECT_EQ(convert("\x00\x41\x00\x42\x00\x00", 6, 1), "AB");
  EXPECT_EQ(convert("\x41\x00\xAC\x20", 4, 2), "A\xE2\x82\xAC");
  EXPECT_EQ(convert("\x41\x00\xAC", 3, 2), "A");  // an odd byte at the end is dropped
  EXPECT_EQ(convert("\x00\x00\x41\x00", 4, 2), "");
  EXPECT_EQ(convert("abc", 3, 0), "abc");
  EXPECT_EQ(convert("abc", 2, 0), "ab");
  EXPECT_EQ(convert("\xE9", 1, 3), "\xC3\xA9");
  EXPECT_EQ(convert("\x82\xA0", 2, 4), "\xE3\x81\x82");
  EXPECT_EQ(convert("abc", 3, 9), "");
  EXPECT_EQ(Take(ConvertTextToUtf8(nullptr, 3, 0)), "");
}

TEST_F(CodePageTest, LoadedTextAndTextForVersion) {
  EXPECT_EQ(Take(ConvertLoadedTextToUtf8(nullptr, 6, true)), "");
  EXPECT_EQ(Take(ConvertLoadedTextToUtf8("\xE9", 6, false)), "\xE9");   // taken as UTF-8
  EXPECT_EQ(Take(ConvertLoadedTextToUtf8("\xE9", 5, true)), "\xE9");    // stays in the code page
  EXPECT_EQ(Take(ConvertLoadedTextToUtf8("\xE9", 6, true)), "\xC3\xA9");
  EXPECT_EQ(Take(ConvertLoadedTextToUtf8("ascii", 6, true)), "ascii");
  // Null stays null here, whereas the loaded-text conversion above turns it into an empty string.
  EXPECT_EQ(ConvertTextForVersion(nullptr, 5), nullptr);
  EXPECT_EQ(Take(ConvertTextForVersion("caf\xC3\xA9", 5)), "caf\xE9");
  EXPECT_EQ(Take(ConvertTextForVersion("caf\xC3\xA9", 6)), "caf\xC3\xA9");
}

TEST_F(CodePageTest, NarrowCharactersByVersion) {
  // Version 6 counts UTF-8 sequences, so these six bytes are three characters. Version 5 counts
  // bytes, or code page characters when the last argument is true.
  EXPECT_EQ(NarrowCharCount("a\xC3\xA9\xE2\x82\xAC", 6, false), 3);
  EXPECT_EQ(NarrowCharCount("a\xE2\x82", 6, false), 2);  // a cut sequence counts once and ends the count
  EXPECT_EQ(NarrowCharCount("a\xC3\xA9", 5, false), 3);
  SetSystemCodePage(932);
  EXPECT_EQ(NarrowCharCount("a\x82\xA0z", 5, true), 3);
  EXPECT_EQ(NarrowCharCount("a\x82", 5, true), 2);  // a lead byte before the end counts as one
  EXPECT_EQ(NarrowCharCount("a\x82\xA0z", 5, false), 4);

  EXPECT_STREQ(NarrowAdvance("a\x82\xA0z", 2, 5), "z");
  EXPECT_STREQ(NarrowAdvance("a\x82", 5, 5), "");
  EXPECT_STREQ(NarrowAdvance("\xC3\xA9x", 1, 6), "x");
  EXPECT_STREQ(NarrowAdvance("\xE2\x82", 3, 6), "");  // never past the terminator

  EXPECT_EQ(Take(NarrowSubstring("abcdef", 4, 10, 6, false)), "ef");
  // A negative start is moved to 0 without shortening the count, so two characters still come
  // back. A count of -1, below, means the rest of the text.
  EXPECT_EQ(Take(NarrowSubstring("abcdef", -3, 2, 6, false)), "ab");
  EXPECT_EQ(Take(NarrowSubstring("abcdef", 9, 2, 6, false)), "");
  EXPECT_EQ(Take(NarrowSubstring("abcdef", 1, -1, 6, false)), "bcdef");
  EXPECT_EQ(Take(NarrowSubstring("a\xC3\xA9z", 1, 1, 6, false)), "\xC3\xA9");
  EXPECT_EQ(Take(NarrowSubstring("a\x82\xA0z", 1, 1, 5, true)), "\x82\xA0");
  EXPECT_EQ(Take(NarrowSubstring("a\x82\xA0z", 1, 1, 5, false)), "\x82");  // byte offsets

  // The result is the difference of the first unequal characters, with the terminator as 0. A
  // double-byte character counts as lead * 256 + trail in version 5, and a UTF-8 sequence as its
  // code point in version 6.
  EXPECT_EQ(NarrowCompare("abc", "abd", 5), 'c' - 'd');
  EXPECT_EQ(NarrowCompare("ab", "abc", 5), -'c');
  EXPECT_EQ(NarrowCompare("abc", "ab", 5), 'c');
  EXPECT_EQ(NarrowCompare("\x82\xA0", "\x82\xA1", 5), 0x82A0 - 0x82A1);
  EXPECT_EQ(NarrowCompare("\x82\xA0", "a", 5), 0x82A0 - 'a');
  EXPECT_EQ(NarrowCompare("\xC3\xA9", "\xE2\x82\xAC", 6), 0xE9 - 0x20AC);
  EXPECT_EQ(NarrowCompare("same", "same", 6), 0);
}

}  // namespace
}  // namespace vxm
