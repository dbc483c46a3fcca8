// Line-break opportunities: the simple rule, the character classes and the
// code-page rule of older movies.
#include <gtest/gtest.h>

#include "core/base/code_pages.h"
#include "text/layout/line_breaks.h"

namespace vxm {
namespace {

struct BreakCase {
  uint32_t prev, next;
  int language;
  bool wrap, selection;
};

TEST(LineBreaksTest, RulesByCharacterPairs) {
  const BreakCase cases[] = {
      {'a', ' ', 1, true, true},        // before a space
      {' ', 'b', 1, true, true},        // after a space
      {'o', '-', 1, false, true},       // "co-op": before the hyphen only for selection
      {'-', 'o', 1, true, true},        // after the hyphen
      {'a', 'b', 1, false, false},      // inside a word
      {0x3042, 0x3002, 1, false, false},  // before an ideographic full stop
      {0x3002, 0x3042, 1, true, true},
      {'$', '5', 1, false, false},       // both simple: no space, no hyphen
      {0xFFE5, '5', 1, false, false},    // PREFIX before a digit
      {0xFFE5, 'a', 1, true, true},
      {'1', 0xFF05, 1, false, false},    // digit before POSTFIX
      {0xFF08, 'a', 1, false, false},    // after OPEN
      {0xFF08, 0x3042, 1, false, false},
      {0x3042, 0x3042, 1, true, true},   // ideographs break anywhere
      {0x3042, 'a', 0, false, false},    // language 0: only after spaces and hyphens
      {' ', 0x3042, 0, true, true},
      {'-', 'x', 0, true, true},
      {'x', ' ', 0, false, false},
      {'a', 0, 1, false, false},         // end of line: next is 0
  };
  for (const BreakCase& c : cases) {
    EXPECT_EQ(BreakAllowedForWrap(c.prev, c.next, c.language, false), c.wrap) << std::hex << c.prev << " " << c.next;
    EXPECT_EQ(BreakAllowedForSelection(c.prev, c.next, c.language, false), c.selection)
        << std::hex << c.prev << " " << c.next;
  }
}

TEST(LineBreaksTest, ClassTablesHoldTheirCounts) {
  int open = 0, close = 0, prefix = 0, postfix = 0;
  for (uint32_t c = 0; c < 0x10000; ++c) {
    open += IsOpenChar(c);
    close += IsCloseChar(c);
    prefix += IsPrefixChar(c);
    postfix += IsPostfixChar(c);
  }
  EXPECT_EQ(open, 44);
  EXPECT_EQ(close, 119);
  EXPECT_EQ(prefix, 35);
  EXPECT_EQ(postfix, 18);
  const std::pair<uint32_t, bool> simple[] = {{0x4FF, true},   {0x500, false},  {0x530, true},  {0x5FF, true},
                                              {0x600, false},  {0x1DFF, false}, {0x1E00, true}, {0x22FF, true},
                                              {0x2300, false}, {0x3042, false}};
  for (const auto& [c, expected] : simple) EXPECT_EQ(IsSimpleChar(c), expected) << std::hex << c;
}

class CodePageScope {
 public:
  explicit CodePageScope(uint32_t page) : old_(GetSystemCodePage()) { SetSystemCodePage(page); }
  ~CodePageScope() { SetSystemCodePage(old_); }

 private:
  uint32_t old_;
};

TEST(LineBreaksTest, CodePageRuleOnADoubleByteSystem) {
  CodePageScope japanese(932);
  ASSERT_TRUE(GetAnsiCodePageIsMultiByte());
  const BreakCase cases[] = {
      {0x82A0, 0x8142, 0, false, false},  // before the ideographic full stop 81:42
      {0x8175, 0x82A0, 0, false, false},  // after the opening corner bracket 81:75
      {0x82A0, 0x82A0, 0, true, true},
      {0x818F, '5', 0, false, false},     // code-page PREFIX before a digit
      {'5', 0x8193, 0, false, false},     // digit before code-page POSTFIX
      {0x879F + 2, 'x', 0, true, true},
      {'1', 0x87A0, 0, false, false},     // inside the POSTFIX range 87:9F-B5
      {'a', 0xB0, 0, false, false},       // single-byte CLOSE range 00:A3-B0
      {'a', 'b', 0, false, false},        // both below 128: spaces and hyphens only
      {' ', 'b', 0, true, true},
  };
  for (const BreakCase& c : cases) {
    EXPECT_EQ(CodePageRule(c.prev, c.next, true), c.wrap) << std::hex << c.prev << " " << c.next;
  }
  // Without the double-byte style the older rule breaks after spaces and hyphens only.
  EXPECT_FALSE(CodePageRule(0x82A0, 0x82A0, false));
  EXPECT_TRUE(CodePageRule('-', 0x82A0, false));
}

TEST(LineBreaksTest, CodePageRuleOnASingleByteSystem) {
  CodePageScope western(1252);
  EXPECT_FALSE(CodePageRule(0x82A0, 0x82A0, true));
  EXPECT_TRUE(CodePageRule(' ', 0x82A0, true));
}

}  // namespace
}  // namespace vxm
