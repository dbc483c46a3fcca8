/*
 * Checks the general allocator from size classes to whole pages. Small requests are compared with
 * the item size in their block's header, and larger ones with the run length and page counts of
 * the process page heap, which the first allocation sets up. A test with several threads fills its
 * memory with patterns and reads them back before freeing. In sanitizer builds, death tests run in
 * child processes and touch memory that must be poisoned, or that must no longer be.
 */
#include "core/memory/mem_alloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/memory/page_heap.h"
#include "platform/system/virtual_memory.h"

namespace vxm {
namespace {

// Holds for pool items only, since it reads the header of the block around the item; a large
// request has no such block.
size_t ItemSizeOf(void* p) { return FixedBlock::Of(p)->itemSize; }

TEST(MemAlloc, SmallRequestsTakeTheSmallestClassThatFits) {
  struct Case { size_t request, item; };
  // The pairs sit at the edges of classes. From 1009 the item jumps to 1344 because sizes follow
  // the number of items in a block: 4 x 1008, 3 x 1344 and 2 x 2016 all come to 4032 bytes.
  const Case cases[] = {{0, 8},     {1, 8},     {5, 8},       {8, 8},       {9, 16},
                        {128, 128}, {129, 144}, {152, 160},   {160, 160},   {161, 168},
                        {1008, 1008}, {1009, 1344}, {2015, 2016}, {2016, 2016}};
  for (const Case& c : cases) {
    void* p = MemAlloc(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(uintptr_t(p) % kPageSize, 0u);
    EXPECT_EQ(uintptr_t(p) % 8, 0u);
    EXPECT_EQ(ItemSizeOf(p), c.item) << c.request;
    std::memset(p, 0xCD, c.request);
    MemFree(p);
  }
}

TEST(MemAlloc, ClassTableIsTightForEveryPoolSize) {
  for (size_t n = 0; n <= kMemLargestClass; ++n) {
    int c = MemSizeClass(n);
    ASSERT_GE(kMemClassSizes[c], n);
    // The class below must be too small, which proves that the chosen one is the smallest that
    // fits.
    if (c > 0) {
      ASSERT_LT(kMemClassSizes[c - 1], n) << n;
    }
  }
  for (int c = 16; c < kMemSizeClasses; ++c) {
    // Above 128 bytes: the largest multiple of 8 that fits its item count into a page.
    size_t items = kFixedBlockRoom / kMemClassSizes[c];
    // One more step of 8 bytes must cost an item: 1344 fits three times, so 1352 has to be more
    // than a third of the room.
    EXPECT_GT(kMemClassSizes[c] + 8, kFixedBlockRoom / items) << kMemClassSizes[c];
  }
}

TEST(MemAlloc, LargeRequestsTakeWholePagesAndGoBack) {
  void* first = MemAlloc(1);  // sets memory up on first use
  ASSERT_NE(first, nullptr);
  MemFree(first);
  PageHeap* heap = ProcessPageHeap();
  ASSERT_NE(heap, nullptr);
  struct Case { size_t request; uint32_t pages; };
  // 2017 is the first size past the largest class, and 100000 / 4096 is 24.4, which rounds up to
  // 25 pages.
  const Case cases[] = {{2017, 1}, {4096, 1}, {4097, 2}, {100000, 25}};
  for (const Case& c : cases) {
    void* p = MemAlloc(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uintptr_t(p) % kPageSize, 0u);
    EXPECT_EQ(heap->RunSize(uintptr_t(p)), c.pages) << c.request;
    std::memset(p, 0x11, c.request);
    // Compared as a difference, because the process heap may hold pages from other users.
    size_t inUse = heap->PagesInUse();
    MemFree(p);
    EXPECT_EQ(heap->PagesInUse(), inUse - c.pages);
  }
}

TEST(MemAlloc, ImpossibleSizesFailWithNull) {
  EXPECT_EQ(MemAlloc(~size_t(0)), nullptr);
  // Adding 4095 to round up to whole pages would wrap around to 94, so an unchecked size would
  // look tiny.
  EXPECT_EQ(MemAlloc(~size_t(0) - 4000), nullptr);
  EXPECT_EQ(MemAlloc(size_t(1) << 45), nullptr);  // page count beyond 32 bits
  MemFree(nullptr);
}

TEST(MemAlloc, ThreadsAllocatingAndFreingTogetherKeepEveryItemIntact) {
  constexpr int kThreads = 6, kRounds = 30000;
  std::atomic<int> corrupt{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &corrupt] {
      std::mt19937 rng(1234 + t);
      std::vector<std::pair<unsigned char*, size_t>> held;
      for (int i = 0; i < kRounds; ++i) {
        if (held.size() < 200 && (held.empty() || rng() % 3 != 0)) {
          size_t n = rng() % 8 == 0 ? 2017 + rng() % 9000 : 1 + rng() % 600;
          auto* p = static_cast<unsigned char*>(MemAlloc(n));
          if (!p) { ++corrupt; continue; }
          // The fill depends on thread and size, so an item given to two threads is likely to show
          // a foreign byte. Thread 2 with 300 bytes writes (62 + 300) & 0xFF = 106.
          std::memset(p, (t * 31 + int(n)) & 0xFF, n);
          held.emplace_back(p, n);
        } else {
          size_t k = rng() % held.size();
          auto [p, n] = held[k];
          unsigned char want = (t * 31 + int(n)) & 0xFF;
          for (size_t j = 0; j < n; j += 7) {
            if (p[j] != want) { ++corrupt; break; }
          }
          MemFree(p);
          // The last entry fills the gap, which avoids shifting the rest; p and n are copies and
          // are not affected.
          held[k] = held.back();
          held.pop_back();
        }
      }
      for (auto [p, n] : held) MemFree(p);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(corrupt.load(), 0);
}

}  // namespace
}  // namespace vxm

#if defined(VXM_SANITIZE)
namespace vxm {
namespace {

// The volatile write in a function of its own keeps the compiler from dropping the access under
// test.
__attribute__((noinline)) void Touch(volatile char* p) { *p = 1; }

TEST(MemAllocSanitizerDeathTest, UseAfterFreeAndOverrunAreCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("VXM_MEM_POISON", "1", 1);  // read by the re-run child at its first allocation
  EXPECT_DEATH(
      {
        char* p = static_cast<char*>(MemAlloc(40));
        MemFree(p);
        Touch(p + 8);
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        char* p = static_cast<char*>(MemAlloc(41));  // a 48-byte item
        Touch(p + 44);
      },
      "AddressSanitizer");
  EXPECT_DEATH(
      {
        char* p = static_cast<char*>(MemAlloc(5000));  // two pages
        Touch(p + 5000);
      },
      "use-after-poison");
}

// A destroyed heap leaves no poison behind: the kernel may hand the same
// addresses to the next mapping (a collector's page map took them once).
TEST(MemAllocSanitizerDeathTest, ADestroyedHeapLeavesItsAddressesUnpoisoned) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("VXM_MEM_POISON", "1", 1);
  // Exit code 0 is reached only if the write goes through; 2 means that the memory could not be
  // mapped again.
  EXPECT_EXIT(
      {
        PageHeap* heap = new PageHeap;
        uintptr_t page = heap->AllocPages(1, false, false);
        heap->FreePages(page);  // a free run, poisoned
        delete heap;
        void* again = VmReserve(reinterpret_cast<void*>(page), kVmPageSize);
        if (!again || !VmCommit(again, kVmPageSize)) std::_Exit(2);
        Touch(static_cast<char*>(again));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vxm
#endif
