/*
 * Checks how the level of a distance field is chosen from the movie's level and the pixel size,
 * and how a cached field is then found. The lookup tests fill a new cache with fake fields under
 * keys for the wanted level, level 7 and the movie's level, and watch both what FindCachedField
 * returns and which entries remain. They rest on one rule: a level 7 field may serve a coarser
 * request, but a coarser field may not serve level 7.
 */
#include "text/antialias/distance_field_level.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "tests/text/antialias/fake_distance_field.h"
#include "text/antialias/distance_field.h"

namespace vxm {
namespace {

constexpr uint32_t kHandle = kDistanceFieldEngine;

// Keys of glyph 65 of font 0xF0F0 whose third word stands for the level.
FieldKeySet Keys(uint32_t level, uint32_t movieLevel) {
  return FieldKeySet{{0xF0F0, 65, level}, {0xF0F0, 65, 7}, {0xF0F0, 65, movieLevel}};
}

TEST(DistanceFieldLevel, TwentyEightPixelsSwitchToLevelSeven) {
  struct Case {
    uint32_t movieLevel;
    float pixels;
    uint32_t level;
  };
  // The switch includes 28.0 itself: 27.99 keeps the movie's 4 and 28.0 gives 7. A movie already
  // at 7 stays there at 10 pixels.
  const Case cases[] = {{4, 27.99f, 4}, {4, 28.0f, 7}, {3, 28.0f, 7}, {3, 12.0f, 3}, {7, 10.0f, 7}, {4, 300.0f, 7}};
  for (const Case& c : cases) EXPECT_EQ(FieldLevelFor(c.movieLevel, c.pixels), c.level) << c.pixels;
}

class FieldLookupTest : public ::testing::Test {
 protected:
  void SetUp() override { cache_ = CreateCache(kHandle, kFieldCacheParams); }
  void TearDown() override { DestroyCache(kHandle, cache_); }
  void* Store(const uint32_t* key) {
    void* field = FakeField(100);
    EXPECT_EQ(Insert(kHandle, cache_, key, field), 0);
    return field;
  }
  bool Has(const uint32_t* key) {
    int found = 0;
    Lookup(kHandle, cache_, key, 0, &found);
    return found != 0;
  }
  GlyphCache* cache_ = nullptr;
};

TEST_F(FieldLookupTest, WantedFieldFirst) {
  const FieldKeySet keys = Keys(4, 4);
  EXPECT_EQ(FindCachedField(kHandle, cache_, 4, keys), nullptr);
  void* field = Store(keys.wanted);
  EXPECT_EQ(FindCachedField(kHandle, cache_, 4, keys), field);
}

TEST_F(FieldLookupTest, LevelSevenFieldServesSmallerSizes) {
  const FieldKeySet keys = Keys(4, 4);
  void* fine = Store(keys.level7);
  EXPECT_EQ(FindCachedField(kHandle, cache_, 4, keys), fine);
  EXPECT_TRUE(Has(keys.level7));
  // The hit adds no second entry under the wanted key.
  EXPECT_FALSE(Has(keys.wanted));
}

TEST_F(FieldLookupTest, LevelSevenReplacesTheMovieLevelEntry) {
  const FieldKeySet small = Keys(4, 4);
  Store(small.wanted);
  const FieldKeySet large = Keys(7, 4);
  // The level 4 entry matches the movie-level key of the new set and is removed although the
  // lookup itself misses, which leaves the cache empty.
  EXPECT_EQ(FindCachedField(kHandle, cache_, 7, large), nullptr);  // the caller builds the fine one
  EXPECT_FALSE(Has(small.wanted));
  EXPECT_EQ(cache_->entryCount, 0u);
  void* fine = Store(large.wanted);
  EXPECT_EQ(FindCachedField(kHandle, cache_, 7, large), fine);
  EXPECT_EQ(FindCachedField(kHandle, cache_, 4, small), fine);
}

TEST_F(FieldLookupTest, CoarseFieldNeverServesLevelSeven) {
  const FieldKeySet keys = Keys(7, 3);
  Store(Keys(3, 3).wanted);
  EXPECT_EQ(FindCachedField(kHandle, cache_, 7, keys), nullptr);
}

}  // namespace
}  // namespace vxm
