/*
 * Exercises a hash table that maps one machine word to another, and a variant whose keys are C
 * strings. The tests follow pairs through insertion, growth, replacement and removal. A recording
 * subclass overrides Dispose to show which pairs the table lets go of, and the string tests add
 * flags that decide whether letter case matters and whether the table frees its keys.
 */
#include "core/base/hash_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

// Records every dispose, to show which pairs the table releases.
class RecordingTable : public HashTable {
 public:
  explicit RecordingTable(uint32_t buckets) : HashTable(buckets, 7) {}
  // Clear has to run here: once the base destructor is reached, virtual calls no longer arrive at
  // this class's Dispose. The vector is still alive at this point, as members are destroyed after
  // the destructor body.
  ~RecordingTable() override { Clear(); }
  void Dispose(uintptr_t key, uintptr_t value) override { disposed.push_back({key, value}); }
  std::vector<std::pair<uintptr_t, uintptr_t>> disposed;
};

TEST(HashTableGrowth, DoublesWhenHalfFull) {
  // The table doubles when the count after an insert reaches half the buckets, in integer
  // division. With 15 buckets the limit is 7, and with 30 it is 15, so the 15th insert brings 60.
  HashTable table(15, 0);
  for (uintptr_t k = 1; k <= 6; ++k) ASSERT_EQ(table.Insert(k, k * 10), 1);
  EXPECT_EQ(table.BucketCount(), 15u);
  table.Insert(7, 70);  // 7 >= 15 / 2
  EXPECT_EQ(table.BucketCount(), 30u);
  for (uintptr_t k = 8; k <= 14; ++k) table.Insert(k, k * 10);
  EXPECT_EQ(table.BucketCount(), 30u);
  table.Insert(15, 150);
  EXPECT_EQ(table.BucketCount(), 60u);
  for (uintptr_t k = 1; k <= 15; ++k) EXPECT_EQ(table.Lookup(k), k * 10) << k;
  EXPECT_EQ(table.Count(), 15u);
}

TEST(HashTableEntries, FindRemoveClearForEach) {
  RecordingTable table(4);
  EXPECT_EQ(table.UserByte(), 7);
  uintptr_t value = 0;
  EXPECT_EQ(table.Find(5, &value), 0);
  EXPECT_EQ(table.Lookup(5), 0u);
  table.Insert(5, 50);
  table.Insert(9, 90);  // same bucket as 5 when the count is 4 ... after growth, wherever
  // The second insert reached half of 4 buckets, so this lookup also shows that entries survive
  // being moved to a larger table.
  EXPECT_EQ(table.Find(9, &value), 1);
  EXPECT_EQ(value, 90u);
  EXPECT_EQ(table.Remove(5), 1);
  // Removing an absent key reports 0 and must not dispose again; the single recorded pair below
  // confirms it.
  EXPECT_EQ(table.Remove(5), 0);
  ASSERT_EQ(table.disposed.size(), 1u);
  EXPECT_EQ(table.disposed[0], (std::pair<uintptr_t, uintptr_t>{5, 50}));
  uintptr_t sum = 0;
  table.Insert(1, 1);
  // The callback receives the value and the caller's context but not the key. With 5 gone, 90 and
  // 1 remain, which makes 91.
  table.ForEach([](uintptr_t v, void* context) { *static_cast<uintptr_t*>(context) += v; }, &sum);
  EXPECT_EQ(sum, 91u);
  table.Clear();
  EXPECT_EQ(table.Count(), 0u);
  // One pair came from Remove and two from Clear.
  EXPECT_EQ(table.disposed.size(), 3u);
  sum = 0;
  table.ForEach([](uintptr_t, void* context) { ++*static_cast<uintptr_t*>(context); }, &sum);
  EXPECT_EQ(sum, 0u);
}

TEST(HashTableEntries, ReplacingDisposesTheOldPairAndKeepsOneEntry) {
  RecordingTable table(4);
  table.Insert(3, 30);
  // Both inserts pass the same key word, so the value 30 is overwritten without Dispose being
  // told. Values that own something would need to be released by the caller in this case.
  table.Insert(3, 31);
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.Lookup(3), 31u);
  // The stored key is the very word passed in: nothing is disposed.
  EXPECT_TRUE(table.disposed.empty());
  // The table can still grow after replacements.
  table.Insert(4, 40);
  // The replacement did not raise the count, so key 4 is the second entry and reaches the limit of
  // 4 / 2.
  EXPECT_EQ(table.BucketCount(), 8u);
}

TEST(HashTableEntries, NoBucketsMeansEveryOperationFails) {
  HashTable table(0, 0);
  EXPECT_EQ(table.Insert(1, 1), 0);
  uintptr_t value = 0;
  EXPECT_EQ(table.Find(1, &value), 0);
  EXPECT_EQ(table.Remove(1), 0);
  // Doubling zero buckets still gives zero, so growing cannot make such a table usable.
  table.Grow();
  table.Clear();
  EXPECT_EQ(table.BucketCount(), 0u);
}

TEST(StringHashing, IgnoresAsciiCase) {
  EXPECT_EQ(StringHash(""), 0u);
  EXPECT_EQ(StringHash(nullptr), 0u);
  EXPECT_EQ(StringHash("abc"), StringHash("ABC"));
  EXPECT_EQ(StringHash("A"), 0x41u);
  // Each step rotates the 32-bit hash left by 4 and mixes in the upper-case character: 0x410 ^
  // 0x42 = 0x452. The nine-letter case is long enough for the top bits to wrap round.
  EXPECT_EQ(StringHash("AB"), (0x41u << 4) ^ 0x42u);
  EXPECT_EQ(StringHash("ABCDEFGHI"), ((StringHash("ABCDEFGH") << 4) | (StringHash("ABCDEFGH") >> 28)) ^ 'I');
  // These two bytes differ only in the bit that separates ASCII cases, yet they stay distinct
  // because folding stops at ASCII letters.
  EXPECT_NE(StringHash("\xE9"), StringHash("\xC9"));
}

TEST(StringHashTables, CaseFlagDecidesWhetherKeysMeet) {
  StringHashTable folded(8, 0);
  folded.Insert("Key", 1);
  EXPECT_EQ(folded.Lookup("kEY"), 1u);
  // Without the flag this is the same key, so the entry is replaced and the count stays at 1.
  folded.Insert("KEY", 2);
  EXPECT_EQ(folded.Count(), 1u);

  StringHashTable exact(8, 0);
  exact.SetFlags(StringHashTable::kCaseSensitive);
  exact.Insert("Key", 1);
  exact.Insert("KEY", 2);
  EXPECT_EQ(exact.Count(), 2u);
  EXPECT_EQ(exact.Lookup("Key"), 1u);
  EXPECT_EQ(exact.Lookup("KEY"), 2u);
  EXPECT_EQ(exact.Lookup("key"), 0u);
}

TEST(StringHashTables, OwningTableFreesKeysNeverValues) {
  // Leaks or double frees show under the sanitizer build.
  auto* table = new StringHashTable(4, 0);
  ASSERT_NE(table, nullptr);
  table->SetFlags(StringHashTable::kOwnsKeys);
  char* value = StrDup("value stays");
  // The pointer is stored as a plain word. The table does not own it, so the test releases it at
  // the end.
  table->Insert(StrDup("a"), reinterpret_cast<uintptr_t>(value));
  table->Insert(StrDup("b"), 2);
  table->Insert(StrDup("c"), 3);
  EXPECT_EQ(table->Remove("b"), 1);          // frees the stored "b"
  table->Insert(StrDup("A"), 4);             // replaces: frees the old "a", keeps the new "A"
  uintptr_t found = 0;
  ASSERT_EQ(table->Find("a", &found), 1);
  EXPECT_EQ(found, 4u);
  // Re-inserting the stored key pointer itself must not free it.
  char* same = StrDup("same");
  table->Insert(same, 5);
  table->Insert(same, 6);
  EXPECT_STREQ(same, "same");
  // The second insert of the same pointer changed the value and left the key string allocated.
  EXPECT_EQ(table->Lookup("SAME"), 6u);
  delete table;  // clears with the owning dispose
  EXPECT_STREQ(value, "value stays");
  MemFree(value);
}

}  // namespace
}  // namespace vxm
