/*
 * Checks how FixedAllocator lays items out in page-sized blocks, when it takes a page from
 * PageHeap and when it gives one back. The fixture builds a fresh heap and pool for each test; the
 * tests draw items through Take and read the block header through FixedBlock::Of.
 */
#include "core/memory/fixed_allocator.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/memory/page_heap.h"

namespace vxm {
namespace {

class FixedAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap = new PageHeap;
    // 4 x 1008 = 4032 bytes, which leaves 64 of the 4096 for the block header.
    pool = new FixedAllocator(heap, 1008);  // 4 items per block
  }
  void TearDown() override {
    delete pool;
    // Has to be read between the two deletes: the pool has given its pages back and the heap still
    // exists.
    EXPECT_EQ(heap->PagesInUse(), 0u) << "the pool's destructor returns every page";
    delete heap;
  }
  std::vector<void*> Take(int n) {
    std::vector<void*> items;
    for (int i = 0; i < n; ++i) items.push_back(pool->AllocItem());
    return items;
  }
  PageHeap* heap = nullptr;
  FixedAllocator* pool = nullptr;
};

TEST_F(FixedAllocatorTest, ItemsFollowTheHeaderAndFindItByMasking) {
  EXPECT_EQ(pool->itemsPerBlock(), 4u);
  auto items = Take(3);
  // Clearing the low 12 bits gives the start of the page, where the block header lies.
  uintptr_t page = uintptr_t(items[0]) & ~uintptr_t(4095);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(uintptr_t(items[i]), page + kFixedBlockHeader + i * 1008);
    EXPECT_EQ(FixedBlock::Of(items[i])->owner, pool);
    EXPECT_EQ(FixedBlock::Of(items[i])->itemSize, 1008);
  }
  EXPECT_EQ(FixedBlock::Of(items[0])->liveCount, 3);
}

TEST_F(FixedAllocatorTest, FillingTheOnlyBlockPreparesTheNextAtOnce) {
  auto items = Take(4);
  // Four items are out, yet room for eight is held: the fourth one triggered the second block.
  EXPECT_EQ(pool->BlockCount(), 2u);
  EXPECT_EQ(pool->capacity(), 8u);
  EXPECT_EQ(FixedBlock::Of(items[0])->bump, 0u);
  ASSERT_NE(pool->firstFreeBlock(), nullptr);
  EXPECT_NE(pool->firstFreeBlock(), FixedBlock::Of(items[0]));
}

TEST_F(FixedAllocatorTest, FreeingTheLastItemOfABlockReturnsItsPage) {
  auto items = Take(2);
  size_t inUse = heap->PagesInUse();
  pool->FreeItem(items[0]);
  pool->FreeItem(items[1]);
  EXPECT_EQ(pool->BlockCount(), 0u);
  EXPECT_EQ(pool->capacity(), 0u);
  EXPECT_EQ(heap->PagesInUse(), inUse - 1);
  EXPECT_NE(pool->AllocItem(), nullptr);  // a new block
}

TEST_F(FixedAllocatorTest, AFullBlockWithOneFreedItemServesNext) {
  auto first = Take(4);   // full; second block prepared
  auto second = Take(1);  // from the second block
  pool->FreeItem(first[2]);
  // The block that was full goes ahead of the second one, which still has three free items.
  EXPECT_EQ(pool->firstFreeBlock(), FixedBlock::Of(first[0]));
  EXPECT_EQ(pool->AllocItem(), first[2]);
  EXPECT_NE(FixedBlock::Of(second[0]), FixedBlock::Of(first[0]));
}

TEST_F(FixedAllocatorTest, FreedItemsAreReusedLastFreedFirst) {
  auto items = Take(3);
  pool->FreeItem(items[0]);
  pool->FreeItem(items[1]);
  EXPECT_EQ(pool->AllocItem(), items[1]);
  EXPECT_EQ(pool->AllocItem(), items[0]);
  EXPECT_EQ(FixedBlock::Of(items[0])->liveCount, 3);
}

}  // namespace
}  // namespace vxm
