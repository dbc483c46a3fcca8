/*
 * Exercises the clipboard wrapper and the text conversions under it. Text is stored as UTF-8 and
 * converted on the way in and out by the movie version passed with each call: version 5 uses the
 * system code page, version 8 uses UTF-8. The code pages and the store outlive a single test, so
 * the fixture sets the code pages back and each clipboard test writes its own text before reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"
#include "core/base/utf8.h"
#include "host/win/desktop/clipboard.h"
#include "platform/window/clipboard_store.h"

namespace vxm {
namespace {

// The tests run headless: the clipboard is the in-process store.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSystemCodePage(1252); }
  void TearDown() override {
    SetSystemCodePage(1252);
    SetKeyboardCodePage(0);
  }
};

TEST_F(ClipboardTest, CarriageReturnsAreRemovedOnReading) {
  // Each carriage return is dropped, not turned into a newline: "\r\n" leaves "\n" and the lone
  // "\r" at the end leaves nothing.
  ClipboardSetUtf8("a\r\nb\r");
  Clipboard clipboard;
  const char* text = clipboard.GetText(6);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "a\nb");
  EXPECT_TRUE(clipboard.HasText());
}

TEST_F(ClipboardTest, NewMoviesExchangeUtf8AndOldMoviesTheSystemCodePage) {
  Clipboard clipboard;
  ClipboardSetText("caf\xC3\xA9 \xE2\x82\xAC", 8);
  std::string stored;
  ASSERT_TRUE(ClipboardGetUtf8(&stored));
  EXPECT_EQ(stored, "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_STREQ(clipboard.GetText(8), "caf\xC3\xA9 \xE2\x82\xAC");
  // A version-5 movie reads the same text in code page 1252.
  EXPECT_STREQ(clipboard.GetText(5), "caf\xE9 \x80");

  ClipboardSetText("na\xEFve", 5);  // 1252 bytes from an old movie
  ASSERT_TRUE(ClipboardGetUtf8(&stored));
  EXPECT_EQ(stored, "na\xC3\xAFve");
  EXPECT_STREQ(clipboard.GetText(5), "na\xEFve");

  // Nothing for empty text: the clipboard keeps what it had.
  ClipboardSetText("", 8);
  // Neither the empty text nor the null pointer may clear the store, so "naïve" from the version-5
  // call is still read, now as UTF-8.
  ClipboardSetText(nullptr, 8);
  EXPECT_STREQ(clipboard.GetText(8), "na\xC3\xAFve");
}

TEST_F(ClipboardTest, OldMoviesOnAJapaneseSystem) {
  ASSERT_TRUE(SetSystemCodePage(932));
  ClipboardSetText("\x82\xA0\x8A\xBF", 5);  // hiragana a, kanji 'kan' in Shift-JIS
  std::string stored;
  ASSERT_TRUE(ClipboardGetUtf8(&stored));
  EXPECT_EQ(stored, "\xE3\x81\x82\xE6\xBC\xA2");
  Clipboard clipboard;
  EXPECT_STREQ(clipboard.GetText(5), "\x82\xA0\x8A\xBF");
}

TEST_F(ClipboardTest, TextRoundTripsThroughTheCodePages) {
  struct Case {
    uint32_t codePage;
    int kind;
    const char* narrow;
    const char* utf8;
  } cases[] = {
      {1252, 3, "\x80\xE9\xFF", "\xE2\x82\xAC\xC3\xA9\xC3\xBF"},
      {932, 4, "\x82\xA0\x83\x41", "\xE3\x81\x82\xE3\x82\xA2"},
      {932, 6, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},  // "Japan", system code page
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetSystemCodePage(c.codePage));
    char* utf8 = MultiByteToUtf8(c.narrow, c.kind);
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, c.utf8) << c.codePage;
    // UTF-8 -> UTF-16 -> UTF-8.
    uint16_t units[16];
    // The terminator goes to units[count], so the text must decode to fewer than 16 units; the
    // longest case here gives three.
    const size_t count = DecodeUtf8ToWide(reinterpret_cast<const uint8_t*>(utf8), strlen(utf8), units, 16);
    units[count] = 0;
    char* back = Utf16ToUtf8(units, false);
    EXPECT_STREQ(back, c.utf8);
    char* narrow = Utf8ToMultiByte(utf8);
    EXPECT_STREQ(narrow, c.narrow) << c.codePage;
    // Each conversion returns its own buffer, which the caller releases with MemFree.
    MemFree(utf8);
    MemFree(back);
    MemFree(narrow);
  }
}

TEST_F(ClipboardTest, KeyboardLeadBytesFollowTheKeyboardCodePage) {
  ASSERT_TRUE(SetKeyboardCodePage(932));
  EXPECT_EQ(GetKeyboardAnsiCodePage(), 932u);
  EXPECT_TRUE(IsKeyboardLeadByte(0x82));
  EXPECT_FALSE(IsKeyboardLeadByte('a'));
  // 0xA0 lies just past the first Shift-JIS lead range, 0x81 to 0x9F, so this checks the range's
  // upper end.
  EXPECT_FALSE(IsKeyboardLeadByte(0xA0));
  ASSERT_TRUE(SetKeyboardCodePage(1252));
  EXPECT_FALSE(IsKeyboardLeadByte(0x82));
}

}  // namespace
}  // namespace vxm
