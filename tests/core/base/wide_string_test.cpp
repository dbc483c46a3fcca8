#include "core/base/wide_string.h"

#include <gtest/gtest.h>

namespace vxm {
namespace {

TEST(CaseMapping, TablesHaveTheUnicodeEditionsPairs) {
  const uint16_t upward[][2] = {{0x0061, 0x0041}, {0x00B5, 0x039C}, {0x017F, 0x0053}, {0x01C5, 0x01C4},
                                {0x0345, 0x0399}, {0x03C2, 0x03A3}, {0x03F2, 0x03A3}, {0x1E9B, 0x1E60},
                                {0x1F80, 0x1F88}, {0x1FBE, 0x0399}, {0x24D0, 0x24B6}, {0xFF41, 0xFF21},
                                {0x00FF, 0x0178}, {0x0131, 0x0049}, {0x0041, 0x0041}, {0x4E2D, 0x4E2D},
                                {0x019E, 0x019E},  // U+0220 is not in this edition
                                {0x0000, 0x0000}};
  for (const auto& p : upward) EXPECT_EQ(WideCharToUpper(p[0]), p[1]) << std::hex << p[0];
  const uint16_t downward[][2] = {{0x0041, 0x0061}, {0x0130, 0x0069}, {0x03F4, 0x03B8}, {0x2126, 0x03C9},
                                  {0x212A, 0x006B}, {0x212B, 0x00E5}, {0x2160, 0x2170}, {0xFF21, 0xFF41},
                                  {0x0220, 0x0220}, {0x00DF, 0x00DF}};
  for (const auto& p : downward) EXPECT_EQ(WideCharToLower(p[0]), p[1]) << std::hex << p[0];
  for (int i = 1; i < kLowerToUpperCount; ++i) ASSERT_LT(kLowerToUpper[i - 1].from, kLowerToUpper[i].from);
  for (int i = 1; i < kUpperToLowerCount; ++i) ASSERT_LT(kUpperToLower[i - 1].from, kUpperToLower[i].from);
}

TEST(WideStrings, CompareCopyAndFold) {
  const uint16_t a[] = {'a', 'B', 0x00E9, 0};
  const uint16_t b[] = {'a', 'B', 0xFFFF, 0};
  const uint16_t upper[] = {'A', 'b', 0x00C9, 0};
  EXPECT_EQ(WideStrLen(a), 3u);
  EXPECT_LT(WideStrCmp(a, b), 0);  // unsigned units
  EXPECT_EQ(WideStrCmp(a, b), 0xE9 - 0xFFFF);
  EXPECT_EQ(WideStrCmp(a, a), 0);
  EXPECT_EQ(WideStrNCmp(a, b, 2), 0);
  EXPECT_NE(WideStrNCmp(a, b, 3), 0);
  EXPECT_EQ(WideStrCompareNoCaseN(a, upper, 3), 0);
  EXPECT_EQ(WideStrCompareNoCaseN(a, b, 3), 0xE9 - 0xFFFF);
  const uint16_t shorter[] = {'A', 0};
  EXPECT_EQ(WideStrCompareNoCaseN(a, shorter, 10), 'b');
  uint16_t copy[4];
  EXPECT_EQ(WideStrCpy(copy, a), copy);
  EXPECT_EQ(WideStrCmp(copy, a), 0);
  WideStrToUpper(copy);
  EXPECT_EQ(copy[0], 'A');
  EXPECT_EQ(copy[2], 0x00C9);
  WideStrToLower(copy);
  EXPECT_EQ(copy[1], 'b');
  EXPECT_EQ(copy[3], 0);
}

}  // namespace
}  // namespace vxm
