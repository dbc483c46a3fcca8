/*
 * Checks how the collector lays out and finds its memory: size classes, small-object blocks, large
 * page runs, address lookup and explicit free. The first two tests exercise the class table and
 * the index arithmetic without a collector. The others allocate, then inspect the result through
 * GcBlock, PageKind and ObjectSize. Most use the fixture's collector; one builds its own to cover
 * the process-wide page heap.
 */
#include "core/memory/gc_heap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gc_test_support.h"

namespace vxm {
namespace {
using namespace gctest;

TEST(GcSizeClasses, TableIsTightForEverySmallSize) {
  for (size_t n = 0; n <= kGcLargestSmall; ++n) {
    int c = GcSizeClass(n);
    ASSERT_GE(kGcClassSizes[c], n);
    if (c > 0) {
      // With the check above this pins the class: the size fits it but not the one below. For
      // example, 129 goes to 144 because the class before it is 128.
      ASSERT_LT(kGcClassSizes[c - 1], n == 0 ? 8 : n) << n;
    }
  }
  for (int c = 16; c < kGcSizeClasses; ++c) {
    // Above 128 bytes: the largest multiple of 8 that fits its object count into a block.
    size_t count = kGcBlockRoom / kGcClassSizes[c];
    // Class 144 holds 27 objects. A 27th of the room is 148 bytes, so 144 + 8 = 152 would no
    // longer fit 27 times.
    EXPECT_GT(kGcClassSizes[c] + 8, kGcBlockRoom / count) << kGcClassSizes[c];
  }
}

TEST(GcSizeClasses, MultiplyShiftIndexEqualsDivisionEverywhereInABlock) {
  for (int c = 0; c < kGcSizeClasses; ++c) {
    GcSizeClassAllocator a(nullptr, kGcClassSizes[c], true);
    GcBlock block{};
    // Places the objects as if the page began at address 0. Only this field of the block is filled
    // in for IndexOf.
    block.first = 4096 - a.objectsPerBlock() * kGcClassSizes[c];
    // Steps through every byte, not just object starts, because interior addresses must give the
    // index of their object too.
    for (uintptr_t off = 0; off < a.objectsPerBlock() * kGcClassSizes[c]; ++off) {
      ASSERT_EQ(a.IndexOf(&block, block.first + off), off / kGcClassSizes[c]) << kGcClassSizes[c];
    }
  }
}

using GcHeapTest = GcTest;

TEST_F(GcHeapTest, RequestsGoToTheirClassOrToPages) {
  struct Case { size_t request; size_t objectSize; uint32_t pages; };  // pages 0: small
  // 2000 is the largest small request. A large one shares its pages with a 32-byte header: 4064 +
  // 32 fills one page exactly, 4065 needs a second, and 100000 + 32 needs 25.
  const Case cases[] = {{0, 8, 0},       {1, 8, 0},       {9, 16, 0},      {128, 128, 0},
                        {129, 144, 0},   {2000, 2000, 0}, {2001, 0, 1},    {4064, 0, 1},
                        {4065, 0, 2},    {100000, 0, 25}};
  for (const Case& c : cases) {
    uintptr_t p = uintptr_t(gc->Alloc(c.request, kGcTraced));
    ASSERT_NE(p, 0u);
    if (c.pages == 0) {
      EXPECT_EQ(gc->PageKind(p), kGcPageSmall) << c.request;
      EXPECT_EQ(gc->ObjectSize(p), c.objectSize) << c.request;
    } else {
      EXPECT_EQ(gc->PageKind(p), kGcPageLargeFirst) << c.request;
      EXPECT_EQ(p & 4095, kGcLargeHeader);
      EXPECT_EQ(gc->ObjectSize(p), c.pages * 4096 - kGcLargeHeader) << c.request;
      std::memset(reinterpret_cast<void*>(p), 1, c.request);
    }
    EXPECT_EQ(GarbageCollector::Of(reinterpret_cast<void*>(p)), gc);
  }
}

TEST_F(GcHeapTest, BlocksPackObjectsAtThePageEnd) {
  struct Case { size_t size; size_t offset; size_t count; };
  // The offset is what the objects leave free at the front of the page: 4096 - 501 x 8 = 88, 4096
  // - 2 x 2000 = 96, 4096 - 27 x 144 = 208.
  const Case cases[] = {{8, 88, 501}, {2000, 96, 2}, {144, 208, 27}};
  for (const Case& c : cases) {
    uintptr_t p = uintptr_t(gc->Alloc(c.size, 0));
    GcBlock* b = GcBlock::Of(p);
    EXPECT_EQ(b->first - uintptr_t(b), c.offset) << c.size;
    EXPECT_EQ(b->count, c.count) << c.size;
    // Each case uses a different class in a fresh collector, so this is the first object of its
    // block.
    EXPECT_EQ(p, b->first);
  }
}

TEST_F(GcHeapTest, SmallObjectsReadZeroEvenWhenReused) {
  auto* p = static_cast<uint64_t*>(gc->Alloc(64, kGcTraced));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0u);
  std::memset(p, 0xEE, 64);
  gc->Free(p);
  auto* q = static_cast<uint64_t*>(gc->Alloc(64, kGcTraced));
  // Getting the same slot back matters: only then do the zeros below prove that the 0xEE bytes
  // were cleared.
  ASSERT_EQ(q, p);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], 0u) << i;
}

TEST_F(GcHeapTest, LargeObjectsReadZeroWithTheZeroFlag) {
  auto* p = static_cast<unsigned char*>(gc->Alloc(10000, kGcTraced));
  std::memset(p, 0xEE, 10000);
  gc->Free(p);
  auto* q = static_cast<unsigned char*>(gc->Alloc(10000, kGcTraced | kGcZero));
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(q[i], 0) << i;
}

TEST_F(GcHeapTest, OnlyExactStartsOfObjectsAreWhite) {
  uintptr_t small = uintptr_t(gc->Alloc(64, kGcTraced));
  uintptr_t large = uintptr_t(gc->Alloc(3 * 4096, kGcTraced));
  EXPECT_TRUE(gc->IsWhite(small));
  EXPECT_FALSE(gc->IsWhite(small + 8));
  EXPECT_TRUE(gc->IsWhite(large));
  EXPECT_FALSE(gc->IsWhite(large + 8));
  // This is the start of the run's second page, which is not an object start either.
  EXPECT_FALSE(gc->IsWhite(large - kGcLargeHeader + 4096));
  uintptr_t bitmap = uintptr_t(GcBlock::Of(small)->bitmap);
  EXPECT_FALSE(gc->IsWhite(bitmap));
  EXPECT_FALSE(gc->OwnsAddress(bitmap));
  EXPECT_TRUE(gc->OwnsAddress(small + 8));
  int local = 0;
  EXPECT_FALSE(gc->IsWhite(uintptr_t(&local)));
}

TEST_F(GcHeapTest, FindObjectStartFromInsideObjects) {
  uintptr_t small = uintptr_t(gc->Alloc(100, kGcTraced));  // class 104
  uintptr_t second = uintptr_t(gc->Alloc(100, kGcTraced));
  uintptr_t large = uintptr_t(gc->Alloc(4 * 4096, kGcTraced));
  // Byte 103 is past the 100 requested but still inside the 104-byte slot.
  EXPECT_EQ(gc->FindObjectStart(small + 103), small);
  EXPECT_EQ(gc->FindObjectStart(second), second);
  EXPECT_EQ(gc->FindObjectStart(large + 5), large);
  EXPECT_EQ(gc->FindObjectStart(large - kGcLargeHeader + 2 * 4096 + 77), large);  // third page
  int local = 0;
  // An address outside the heap comes back unchanged, not as null.
  EXPECT_EQ(gc->FindObjectStart(uintptr_t(&local)), uintptr_t(&local));
}

TEST_F(GcHeapTest, ArraySizesThatOverflowGiveNull) {
  // The product does not fit in 64 bits.
  EXPECT_EQ(gc->AllocArray(~size_t(0) / 2, 4, kGcTraced), nullptr);
  EXPECT_EQ(gc->AllocArray(0x40000000u, 4, kGcTraced), nullptr);  // 4 GB: past the cap
  // Cut down to 32 bits this size would read as 0, so it also covers a narrowed size.
  EXPECT_EQ(gc->AllocArray(size_t(1) << 33, 1, 0), nullptr);
  EXPECT_NE(gc->AllocArray(100, 8, kGcTraced), nullptr);
}

TEST_F(GcHeapTest, ABlockWhoseObjectsAllDieIsFreedAndItsBitmapReused) {
  uintptr_t hidden = NewCell();
  GcBlock* block = GcBlock::Of(uintptr_t(Reveal(hidden)));
  uint8_t* bitmap = block->bitmap;
  GcSizeClassAllocator* pool = block->owner;
  ASSERT_EQ(pool->BlockCount(), 1u);
  size_t held = gc->pagesHeld();
  ScrubStack();
  gc->Collect();
  // A block with room is swept lazily, by its next allocation.
  EXPECT_EQ(block->lazySweep, 1);
  uintptr_t again = NewCell();
  // The sweep run by this allocation frees the empty block and a new one takes its place, so both
  // totals match the earlier ones and the bitmap is the one just released.
  EXPECT_EQ(pool->BlockCount(), 1u);
  EXPECT_EQ(gc->pagesHeld(), held);
  EXPECT_EQ(GcBlock::Of(uintptr_t(Reveal(again)))->bitmap, bitmap);
}

TEST(GcProcessHeap, ACollectorWithoutAPageHeapUsesTheProcessOne) {
  GarbageCollector* gc = new GarbageCollector;
  ASSERT_TRUE(gc->valid());
  EXPECT_EQ(gc->pageHeap(), ProcessPageHeap());
  void* p = gc->Alloc(100, kGcTraced);
  EXPECT_EQ(GarbageCollector::Of(p), gc);
  delete gc;
}

TEST_F(GcHeapTest, ExplicitFreeOfLargeAndSmallReturnsMemory) {
  void* large = gc->Alloc(50000, kGcTraced);
  size_t held = gc->pagesHeld();
  GcDelete(large);
  // 50000 bytes and the 32-byte header need 13 pages, since 12 hold only 49152.
  EXPECT_EQ(gc->pagesHeld(), held - 13);
  EXPECT_EQ(gc->PageKind(uintptr_t(large)), kGcPageNone);
  GcDelete(nullptr);
  int local = 0;
  gc->Free(&local);  // not ours: ignored
}

}  // namespace
}  // namespace vxm
