/*
 * Exercises the cache that stores distance fields or glyph images under keys of several words,
 * along with the image records it holds. An insert hands over the data, a lookup may move the
 * entry to the front, and eviction starts from the entry least recently looked up whenever the
 * byte budget or the entry limit is exceeded. Fields are freed when they leave the cache, while
 * images are counted by reference and can outlive it. The tests compare the cache's own counters
 * with sizes worked out by hand.
 */
#include "text/antialias/glyph_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "tests/text/antialias/fake_distance_field.h"
#include "text/antialias/distance_field.h"

namespace vxm {
namespace {

constexpr uint32_t kHandle = kDistanceFieldEngine;

struct Key {
  uint32_t words[3];
};

// The first word is the same for each n, so telling keys apart depends on the later ones.
Key KeyOf(uint32_t n) { return Key{{0x1234u, n, n * 7u}}; }

class CacheTest : public ::testing::Test {
 protected:
  // Uses 16 bucket bits and three key words. TearDown destroys only the cache in cache_, so call
  // this once per test.
  GlyphCache* Make(uint32_t budget, uint32_t limit, uint32_t kind = kCacheKindFields) {
    cache_ = CreateCache(kHandle, GlyphCacheParams{budget, limit, kind, 16, 3});
    return cache_;
  }
  void TearDown() override { DestroyCache(kHandle, cache_); }
  bool Has(uint32_t n) {
    int found = -1;
    const Key k = KeyOf(n);
    // The fourth argument says whether the lookup counts as a use; with 0 the eviction order stays
    // as it was.
    Lookup(kHandle, cache_, k.words, 0, &found);  // no touch: leave the order alone
    return found == 1;
  }
  void Touch(uint32_t n) {
    int found = 0;
    const Key k = KeyOf(n);
    Lookup(kHandle, cache_, k.words, 1, &found);
    ASSERT_EQ(found, 1);
  }
  // Insert returns 0 when the cache has taken ownership of the field. On any other result it still
  // belongs to the caller, so it is freed here.
  int Put(uint32_t n, uint32_t size) {
    const Key k = KeyOf(n);
    void* field = FakeField(size);
    const int result = Insert(kHandle, cache_, k.words, field);
    if (result != 0) FreeData(kHandle, field);
    return result;
  }
  GlyphCache* cache_ = nullptr;
};

TEST(GlyphCacheEngine, HandleIsTheFieldTag) {
  EXPECT_EQ(OpenEngine(), 0x41444631u);
  // The byte comparison expects the low byte 0x31, the character 1, first in memory, so it holds
  // on little-endian machines.
  uint32_t value = OpenEngine();
  EXPECT_EQ(std::memcmp(&value, "1FDA", 4), 0);
  CloseEngine(value);
}

TEST(GlyphCacheEngine, RefusesBadParameters) {
  const GlyphCacheParams bad[] = {
      {0, 10, 0, 16, 3},       // no budget
      {100, 0, 0, 16, 3},      // no entry limit
      {100, 10, 2, 16, 3},     // unknown kind
      {100, 10, 0, 16, 0},     // no key words
      {100, 10, 1, 40, 3},     // a bucket array beyond reason
      {100, 10, 1, 16, 1000},  // a node size beyond reason
  };
  for (const GlyphCacheParams& p : bad) EXPECT_EQ(CreateCache(kHandle, p), nullptr) << p.budget << " " << p.kind;
  GlyphCache* c = CreateCache(kHandle, kFieldCacheParams);
  ASSERT_NE(c, nullptr);
  // 16 bucket bits make 65536 buckets, and the mask is one less so that it can pick a bucket from
  // the low bits of a hash.
  EXPECT_EQ(c->bucketCount, 65536u);
  EXPECT_EQ(c->mask, 65535u);
  EXPECT_EQ(c->nodeSize, 32u);
  EXPECT_EQ(c->used, 0u);
  DestroyCache(kHandle, c);
  DestroyCache(kHandle, nullptr);
}

TEST(GlyphCacheHash, MatchesLookup2OverWords) {
  // Bob Jenkins' published hash2() (lookup2.c) with initial value
  // 0x12311998 gives these.
  struct Case {
    uint32_t words[4];
    uint32_t n;
    uint32_t hash;
  };
  // lookup2 consumes three words per round, so the rows cover no words, a partial round, exactly
  // one round and one word left over.
  const Case cases[] = {
      {{0, 0, 0, 0}, 0, 0xC085CC25u},
      {{1, 0, 0, 0}, 1, 0x9FD04A4Au},
      {{1, 2, 3, 0}, 3, 0x9F7DD136u},
      {{1, 2, 3, 4}, 4, 0x871AD593u},
  };
  for (const Case& c : cases) EXPECT_EQ(HashKeyWords(c.words, c.n), c.hash) << c.n;
}

TEST_F(CacheTest, StoresAndFindsByAllKeyWords) {
  ASSERT_NE(Make(1 << 20, 100), nullptr);
  ASSERT_EQ(Put(1, 100), 0);
  EXPECT_TRUE(Has(1));
  EXPECT_EQ(cache_->used, 100u + 32u);
  EXPECT_EQ(cache_->entryCount, 1u);
  // Entries must be matched on the whole key, not on its hash or its first words.
  Key near = KeyOf(1);
  near.words[2] ^= 1;  // differs only in the last word
  int found = 1;
  EXPECT_EQ(Lookup(kHandle, cache_, near.words, 1, &found), nullptr);
  EXPECT_EQ(found, 0);
  Remove(kHandle, cache_, KeyOf(1).words);
  EXPECT_FALSE(Has(1));
  EXPECT_EQ(cache_->used, 0u);
  EXPECT_EQ(cache_->entryCount, 0u);
  Remove(kHandle, cache_, KeyOf(1).words);  // absent: nothing happens
}

TEST_F(CacheTest, LookupWithoutCacheFindsNothing) {
  int found = 1;
  EXPECT_EQ(Lookup(kHandle, nullptr, KeyOf(1).words, 1, &found), nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(Insert(kHandle, nullptr, KeyOf(1).words, nullptr), 1);
}

TEST_F(CacheTest, FullBudgetEvictsLeastRecentlyLookedUp) {
  // Room for three entries of 100 bytes (plus their 32-byte nodes).
  ASSERT_NE(Make(3 * 132, 1000), nullptr);
  ASSERT_EQ(Put(1, 100), 0);
  ASSERT_EQ(Put(2, 100), 0);
  ASSERT_EQ(Put(3, 100), 0);
  // From newest to oldest the order is now 1, 3, 2. The calls to Has further down do not touch
  // entries, so they leave this order intact.
  Touch(1);  // 2 is now the oldest
  ASSERT_EQ(Put(4, 100), 0);
  EXPECT_TRUE(Has(1));
  EXPECT_FALSE(Has(2));
  EXPECT_TRUE(Has(3));
  EXPECT_TRUE(Has(4));
  EXPECT_LE(cache_->used, cache_->budget);
  // A large entry pushes out as many old ones as it needs, never itself.
  ASSERT_EQ(Put(5, 200), 0);
  EXPECT_TRUE(Has(5));
  EXPECT_TRUE(Has(4));
  EXPECT_FALSE(Has(1));
  EXPECT_FALSE(Has(3));
  EXPECT_EQ(cache_->entryCount, 2u);
}

TEST_F(CacheTest, EntryLimitEvictsOnTheThirdInsert) {
  // The budget is far larger than three entries, so only the limit of 2 can cause the eviction.
  ASSERT_NE(Make(1 << 20, 2), nullptr);
  ASSERT_EQ(Put(1, 100), 0);
  ASSERT_EQ(Put(2, 100), 0);
  ASSERT_EQ(Put(3, 100), 0);
  EXPECT_FALSE(Has(1));
  EXPECT_TRUE(Has(2));
  EXPECT_TRUE(Has(3));
  EXPECT_EQ(cache_->entryCount, 2u);
  EXPECT_EQ(cache_->used, 2u * 132u);
}

TEST_F(CacheTest, DataLargerThanTheBudgetIsRefused) {
  ASSERT_NE(Make(1000, 10), nullptr);
  EXPECT_EQ(Put(1, 1001), 1);
  EXPECT_FALSE(Has(1));
  EXPECT_EQ(cache_->used, 0u);
  // Exactly the budget is taken, though its node tips the count over.
  EXPECT_EQ(Put(2, 1000), 0);
  EXPECT_TRUE(Has(2));
  int found = 0;
  const void* data = Lookup(kHandle, cache_, KeyOf(2).words, 1, &found);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(FieldSize(kHandle, data), 1000u);
}

TEST_F(CacheTest, ClearEmptiesAndStaysUsable) {
  ASSERT_NE(Make(1 << 20, 100), nullptr);
  // Clearing a cache that was never filled must work as well.
  ClearCache(kHandle, cache_);
  EXPECT_EQ(cache_->entryCount, 0u);
  for (uint32_t n = 0; n < 50; ++n) ASSERT_EQ(Put(n, 64), 0);
  ClearCache(kHandle, cache_);
  EXPECT_EQ(cache_->entryCount, 0u);
  EXPECT_EQ(cache_->used, 0u);
  // Both ends of the usage list must be reset; a pointer left behind would lead the next insert to
  // a freed node.
  EXPECT_EQ(cache_->mostRecent, nullptr);
  EXPECT_EQ(cache_->leastRecent, nullptr);
  for (uint32_t n = 0; n < 50; ++n) EXPECT_FALSE(Has(n));
  ASSERT_EQ(Put(7, 64), 0);
  EXPECT_TRUE(Has(7));
}

TEST_F(CacheTest, ManyEntriesInOneBucketChain) {
  // One bucket bit: every key lands in one of two chains.
  cache_ = CreateCache(kHandle, GlyphCacheParams{1 << 20, 1000, kCacheKindFields, 1, 3});
  ASSERT_NE(cache_, nullptr);
  for (uint32_t n = 0; n < 40; ++n) ASSERT_EQ(Put(n, 40), 0);
  // With 40 keys in two chains, at least one chain holds 20 or more, so the removals have to
  // unlink nodes while keeping the rest of the chain reachable. Budget and limit are never
  // reached, so a missing key can only be the work of Remove.
  for (uint32_t n = 0; n < 40; n += 3) Remove(kHandle, cache_, KeyOf(n).words);
  for (uint32_t n = 0; n < 40; ++n) EXPECT_EQ(Has(n), n % 3 != 0) << n;
}

TEST(GlyphImageRecord, SizeAndLayout) {
  GlyphImage* grey = NewGlyphImage(kHandle, 0, 10, 7, 11);
  ASSERT_NE(grey, nullptr);
  // A grey image takes one byte per pixel, 11 extra words take 44 bytes and the record itself 20,
  // so 134 in total. The extra words lie directly before the pixels.
  EXPECT_EQ(GlyphImageSize(grey), 10u * 7u + 44u + 20u);
  EXPECT_EQ(grey->refCount, 0u);
  ASSERT_NE(grey->extraWords, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(grey->extraWords) + 44, grey->pixels);
  GlyphImage* words = NewGlyphImage(kHandle, 1, 10, 7, 0);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->extraWords, nullptr);
  EXPECT_EQ(GlyphImageSize(words), 10u * 7u * 4u + 20u);
  // Pixels of this kind are read as 32-bit words, so they must start on a multiple of four.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(words->pixels) % 4, 0u);
  ReleaseGlyphImage(kHandle, grey);
  ReleaseGlyphImage(kHandle, words);
  ReleaseGlyphImage(kHandle, nullptr);
  FreeData(kHandle, nullptr);
  EXPECT_EQ(FieldSize(kHandle, nullptr), 0u);
}

TEST(GlyphImageRecord, HugeImageIsRefusedNotAllocated) {
  // The pixel count times four does not fit in 32 bits, so the size must be checked without
  // wrapping round to a smaller number.
  EXPECT_EQ(NewGlyphImage(kHandle, 1, 65535, 65535, 11), nullptr);
  EXPECT_EQ(NewGlyphImage(kHandle, 1, 4097, 4096, 0), nullptr);
  GlyphImage* big = NewGlyphImage(kHandle, 0, 4096, 4096, 0);
  ASSERT_NE(big, nullptr);
  ReleaseGlyphImage(kHandle, big);
}

TEST(GlyphImageRecord, ImageHeldBySpanOutlivesEviction) {
  GlyphCache* cache = CreateCache(kHandle, GlyphCacheParams{2000, 1, kCacheKindImages, 16, 3});
  ASSERT_NE(cache, nullptr);
  GlyphImage* image = NewGlyphImage(kHandle, 0, 20, 20, 11);
  ASSERT_NE(image, nullptr);
  // New images start with a count of 0 and Insert does not add one, so the caller sets the cache's
  // reference before handing the image over.
  image->refCount = 1;  // the cache's reference
  ASSERT_EQ(Insert(kHandle, cache, KeyOf(1).words, image), 0);
  AddGlyphImageRef(image);  // a span takes one
  image->pixels[0] = 77;
  GlyphImage* other = NewGlyphImage(kHandle, 0, 5, 5, 0);
  other->refCount = 1;
  // Both entries together count 573 bytes, well under the budget of 2000. Eviction drops the first
  // image's count from 2 to 1, which keeps its memory and the pixel value 77 alive.
  ASSERT_EQ(Insert(kHandle, cache, KeyOf(2).words, other), 0);  // entry limit 1: the first goes
  int found = 1;
  Lookup(kHandle, cache, KeyOf(1).words, 1, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(image->refCount, 1u);
  EXPECT_EQ(image->pixels[0], 77);
  ReleaseGlyphImage(kHandle, image);  // the span lets go: freed
  DestroyCache(kHandle, cache);       // releases the other one
}

TEST(GlyphImageRecord, ImageCacheCountsImageBytes) {
  GlyphCache* cache = CreateCache(kHandle, kImageCacheParams);
  ASSERT_NE(cache, nullptr);
  GlyphImage* image = NewGlyphImage(kHandle, 1, 8, 4, 11);
  image->refCount = 1;
  ASSERT_EQ(Insert(kHandle, cache, KeyOf(9).words, image), 0);
  // The entry is charged for its node, its pixels at four bytes each, the 44 bytes of extra words
  // and the 20-byte record: 32 + 128 + 44 + 20 = 224.
  EXPECT_EQ(cache->used, 32u + 8u * 4u * 4u + 44u + 20u);
  ClearCache(kHandle, cache);
  EXPECT_EQ(cache->used, 0u);
  DestroyCache(kHandle, cache);
}

}  // namespace
}  // namespace vxm
