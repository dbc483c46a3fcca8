/*
 * Pins the hash and the word encoding that glyph cache keys are built from, so that equal glyph
 * parameters keep giving equal keys. Numbers are pushed into a GlyphKey as 16.16 fixed point
 * words, and Hash runs TextHash over the words pushed so far.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "text/antialias/advanced_glyph_painter_key.h"

namespace vxm::test {
namespace {

TEST(TextHashTest, MatchesReferenceValuesForEveryRemainder) {
  const struct {
    const char* bytes;
    size_t length;
    uint32_t hash;
  } cases[] = {
      {"", 0, 0},
      {"a", 1, 0x4866210b},
      {"ab", 2, 0x8d55535e},
      {"abc", 3, 0x1d272c17},
      {"abcd", 4, 0x1cb7712c},
      {"hello world", 11, 0x0721b312},
      {"\xff\x80\x7f", 3, 0xd6ca5857},  // bytes are unsigned
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextHash(reinterpret_cast<const uint8_t*>(c.bytes), c.length), c.hash) << c.bytes;
}

TEST(GlyphKeyTest, PushesRoundToNearestAndFractionsKeepTheLowHalf) {
  GlyphKey key;
  EXPECT_EQ(key.Hash(), 0u);  // empty
  key.PushFixed(0.0f);
  key.PushWord(4);
  key.PushFixed(0.0002f);  // 13.1 -> 13
  EXPECT_EQ(key.Word(2), 13u);
  EXPECT_EQ(key.Hash(), 0xcae6c503u);
  key.Reset();
  key.PushFixed(-1.5f);
  key.PushFraction(2.75f);
  key.PushFraction(-0.25f);
  // -1.5 * 65536 = -98304. PushFraction drops the whole part, so 2.75 and -0.25 both leave 0.75 *
  // 65536 = 0xC000.
  EXPECT_EQ(key.Word(0), static_cast<uint32_t>(-98304));
  EXPECT_EQ(key.Word(1), 0xC000u);
  EXPECT_EQ(key.Word(2), 0xC000u);  // -16384 & 0xFFFF
  EXPECT_EQ(FixedOfFloat(1.0f / 131072.0f), 0);  // half a unit rounds to even
  EXPECT_EQ(FixedOfFloat(3.0f / 131072.0f), 2);
  // A value too large for 32 bits gives INT32_MIN.
  EXPECT_EQ(FixedOfFloat(1e12f), INT32_MIN);
}

TEST(GlyphKeyTest, PushesBeyondTheCapacityAreIgnored) {
  GlyphKey key;
  for (uint32_t i = 0; i < GlyphKey::kCapacity + 3; ++i) key.PushWord(i);
  EXPECT_EQ(key.Count(), GlyphKey::kCapacity);
  EXPECT_EQ(key.Word(GlyphKey::kCapacity - 1), GlyphKey::kCapacity - 1);
  uint8_t bytes[4 * GlyphKey::kCapacity];
  for (uint32_t i = 0; i < GlyphKey::kCapacity; ++i) {
    const uint32_t w = i;
    std::memcpy(bytes + 4 * i, &w, 4);
  }
  // The three surplus words must not affect the hash either.
  EXPECT_EQ(key.Hash(), TextHash(bytes, sizeof bytes));
}

}  // namespace
}  // namespace vxm::test
