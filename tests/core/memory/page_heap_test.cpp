#include "core/memory/page_heap.h"
#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace vxm {
namespace {

constexpr uint64_t kNever = ~uint64_t(0) / 2;

class PageHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap = new PageHeap;
    ASSERT_TRUE(heap->valid());
  }
  void TearDown() override { delete heap; }
  uintptr_t Page(uintptr_t first, size_t i) { return first + i * kPageSize; }
  PageHeap* heap = nullptr;
};

TEST_F(PageHeapTest, FirstRequestComesFromThePagesCommittedAtCreation) {
  EXPECT_EQ(heap->CommittedPages(), 65u);  // 64 pages and one end marker
  uintptr_t p = heap->AllocPages(1, false, false);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(p % kPageSize, 0u);
  EXPECT_EQ(heap->CommittedPages(), 65u);
  EXPECT_EQ(heap->PagesInUse(), 1u);
}

TEST(PageHeapLists, RunLengthsMapToTheirFreeLists) {
  struct Case { uint32_t pages; int list; };
  const Case cases[] = {{1, 0}, {2, 1}, {16, 15}, {17, 15}, {23, 15}, {24, 16}, {31, 16},
                        {39, 17}, {40, 18}, {120, 28}, {127, 28}, {128, 29}, {100000, 29}};
  for (const Case& c : cases) EXPECT_EQ(PageHeap::FreeListFor(c.pages), c.list) << c.pages;
}

TEST_F(PageHeapTest, OnePageFromAFortyPageRunLeavesThirtyNineInList17) {
  uintptr_t a = heap->AllocPages(24, false, false);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(heap->ListOfFreeRun(Page(a, 24)), 18);  // the 40-page rest
  uintptr_t b = heap->AllocPages(1, false, false);
  EXPECT_EQ(b, Page(a, 24));
  EXPECT_EQ(heap->ListOfFreeRun(Page(a, 25)), 17);
  EXPECT_EQ(heap->RunSize(Page(a, 25)), 39u);
}

TEST_F(PageHeapTest, FreedNeighboursMergeIntoOneRun) {
  uintptr_t a = heap->AllocPages(2, false, false);
  uintptr_t b = heap->AllocPages(3, false, false);
  uintptr_t c = heap->AllocPages(4, false, false);
  uintptr_t d = heap->AllocPages(55, false, false);  // keeps c away from the free rest
  ASSERT_EQ(b, Page(a, 2));
  ASSERT_EQ(c, Page(b, 3));
  ASSERT_NE(d, 0u);
  heap->FreePages(a);
  heap->FreePages(c);
  EXPECT_EQ(heap->RunSize(a), 2u);
  heap->FreePages(b);  // between two free runs: all three become one
  EXPECT_EQ(heap->RunSize(a), 9u);
  EXPECT_EQ(heap->RunSize(b), 0u);
  EXPECT_EQ(heap->ListOfFreeRun(a), 8);
  EXPECT_EQ(heap->AllocPages(9, false, false), a);
  EXPECT_EQ(heap->PagesInUse(), 64u);
}

TEST_F(PageHeapTest, FreeOfUnknownOrInnerAddressIsIgnored) {
  uintptr_t a = heap->AllocPages(4, false, false);
  heap->FreePages(Page(a, 1));
  int local = 0;
  heap->FreePages(uintptr_t(&local) & ~uintptr_t(4095));
  EXPECT_EQ(heap->PagesInUse(), 4u);
  heap->FreePages(a);
  EXPECT_EQ(heap->PagesInUse(), 0u);
}

TEST_F(PageHeapTest, GrowthCommitsWholeStepsOfThirtyTwoPages) {
  size_t before = heap->CommittedPages();
  ASSERT_TRUE(heap->GrowLocked(5));
  EXPECT_EQ(heap->CommittedPages(), before + 32);  // continues the group: no new end marker
  // Use up the first reservation (4096 pages), then grow past it.
  ASSERT_TRUE(heap->GrowLocked(4096 - 96));
  EXPECT_EQ(heap->CommittedPages(), 4097u);
  ASSERT_TRUE(heap->GrowLocked(4100));
  size_t grown = heap->CommittedPages() - 4097;
  EXPECT_TRUE(grown == 4128 || grown == 4129) << grown;  // +1 when it starts a new group
  uintptr_t big = heap->AllocPages(4128, false, false);
  ASSERT_NE(big, 0u);
  std::memset(reinterpret_cast<void*>(big), 1, 4128 * kPageSize);
  heap->FreePages(big);
}

TEST_F(PageHeapTest, AllocationWithoutGrowthFailsWhenNothingFits) {
  EXPECT_EQ(heap->AllocPages(65, false, false), 0u);
  EXPECT_EQ(heap->PagesInUse(), 0u);
  uintptr_t p = heap->AllocPages(65, true, false);
  EXPECT_NE(p, 0u);
  EXPECT_EQ(heap->AllocPages(0, true, false), 0u);
}

TEST_F(PageHeapTest, ZeroingFillsOnlyReusedPages) {
  uintptr_t p = heap->AllocPages(3, false, true);
  std::memset(reinterpret_cast<void*>(p), 0xAB, 3 * kPageSize);
  heap->FreePages(p);
  uintptr_t q = heap->AllocPages(3, false, false);
  ASSERT_EQ(q, p);
  EXPECT_EQ(*reinterpret_cast<unsigned char*>(q + 100), 0xAB);  // not zeroed when not asked
  heap->FreePages(q);
  uintptr_t r = heap->AllocPages(3, false, true);
  ASSERT_EQ(r, p);
  for (size_t i = 0; i < 3 * kPageSize; ++i) ASSERT_EQ(reinterpret_cast<unsigned char*>(r)[i], 0);
}

// 1024 one-page runs in use out of 1025 committed (end marker included).
class DecommitTest : public PageHeapTest {
 protected:
  void SetUp() override {
    PageHeapTest::SetUp();
    ASSERT_TRUE(heap->GrowLocked(960));
    ASSERT_EQ(heap->CommittedPages(), 1025u);
    for (int i = 0; i < 1024; ++i) {
      pages.push_back(heap->AllocPages(1, false, false));
      ASSERT_NE(pages.back(), 0u);
      std::memset(reinterpret_cast<void*>(pages.back()), 0x77, kPageSize);
    }
  }
  std::vector<uintptr_t> pages;
};

TEST_F(DecommitTest, IdleShareAboveFifteenPercentIsDecommittedAfterTheDelay) {
  heap->SetDecommitDelay(PerformanceFrequency() / 20);  // 50 ms instead of a second
  // The end marker counts as a free committed page: 153 frees reach 15 % and start the timer.
  for (int i = 0; i < 154; ++i) heap->FreePages(pages[i]);
  EXPECT_EQ(heap->DecommittedPages(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  heap->FreePages(pages[154]);  // 156 free, delay passed: a third, longest run first
  EXPECT_EQ(heap->DecommittedPages(), 52u);
  EXPECT_EQ(heap->CommittedPages(), 1025u - 52);
  EXPECT_EQ(heap->RunSize(pages[0]), 52u);
  EXPECT_EQ(heap->RunSize(pages[52]), 103u);
  // The decommitted run is taken only when no committed run fits; it reads zero.
  uintptr_t committedRun = heap->AllocPages(52, false, false);
  EXPECT_EQ(committedRun, pages[52]);
  EXPECT_EQ(heap->DecommittedPages(), 52u);
  heap->FreePages(committedRun);
  ASSERT_EQ(heap->AllocPages(103, false, false), pages[52]);
  uintptr_t p = heap->AllocPages(52, false, false);
  ASSERT_EQ(p, pages[0]);
  EXPECT_EQ(heap->DecommittedPages(), 0u);
  for (size_t i = 0; i < 52 * kPageSize; ++i) ASSERT_EQ(reinterpret_cast<unsigned char*>(p)[i], 0);
}

TEST_F(DecommitTest, NothingIsDecommittedBelowFifteenPercentOrBeforeTheDelay) {
  heap->SetDecommitDelay(PerformanceFrequency() / 20);
  for (int i = 0; i < 140; ++i) heap->FreePages(pages[i]);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  heap->FreePages(pages[140]);  // still below 15 %: the timer does not run
  EXPECT_EQ(heap->DecommittedPages(), 0u);
  heap->SetDecommitDelay(kNever);
  for (int i = 141; i < 300; ++i) heap->FreePages(pages[i]);
  EXPECT_EQ(heap->DecommittedPages(), 0u);
}

TEST_F(DecommitTest, TimerRestartsAfterTheShareDropsBelowFifteenPercent) {
  heap->SetDecommitDelay(PerformanceFrequency() / 5);  // 200 ms: far more than the frees below take
  for (int i = 0; i < 153; ++i) heap->FreePages(pages[i]);  // 154 free: the timer starts
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  for (int i = 0; i < 10; ++i) pages[i] = heap->AllocPages(1, false, false);
  heap->FreePages(pages[200]);  // 145 free: the timer stops
  for (int i = 201; i < 210; ++i) heap->FreePages(pages[i]);  // 154 free: it starts anew
  heap->FreePages(pages[210]);  // the old start is long past, the new one is not
  EXPECT_EQ(heap->DecommittedPages(), 0u);
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

// Requests that each outgrow every free run, as the runs of a string or an
// array that doubles do: each growth first gives back the idle runs, so the
// committed pages stay near the pages in use instead of adding up.
TEST_F(PageHeapTest, GrowthForARequestNoFreeRunFitsGivesBackIdleRunsFirst) {
  heap->SetDecommitDelay(kNever);  // only the growth may give pages back
  uintptr_t held = 0;
  size_t most = 0;
  for (size_t pages = 256; pages <= 16384; pages *= 2) {
    uintptr_t run = heap->AllocPages(pages, false, false);
    if (run == 0) {
      heap->GiveBackBeforeGrowthLocked(pages);  // as the collector grows the heap
      ASSERT_TRUE(heap->GrowLocked(pages));
      run = heap->AllocPages(pages, false, false);
    }
    ASSERT_NE(run, 0u) << pages;
    std::memset(reinterpret_cast<void*>(run), 0x5A, pages * kPageSize);
    if (held != 0) heap->FreePages(held);
    held = run;
    most = std::max(most, heap->CommittedPages());
  }
  // At most 8192 + 16384 pages are in use at once (the new run is taken
  // before the old one goes); without the give-back every earlier run would
  // still be committed too (8192 pages more).
  EXPECT_LT(most, 8192u + 16384u + 1024u);
  EXPECT_GT(heap->DecommittedPages(), 0u);
  // A given-back run serves a later request that fits it, and reads zero.
  uintptr_t again = heap->AllocPages(1024, false, true);
  ASSERT_NE(again, 0u);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(again)[0], 0);
  heap->FreePages(again);
  heap->FreePages(held);
}

TEST_F(PageHeapTest, GrowthKeepsIdleRunsBelowTheShareOrBelowAMegabyte) {
  heap->SetDecommitDelay(kNever);
  // 64 free pages of 65 committed: a large share but few pages.
  heap->GiveBackBeforeGrowthLocked(9000);
  ASSERT_TRUE(heap->GrowLocked(9000));
  EXPECT_EQ(heap->DecommittedPages(), 0u);
  // About 1100 free pages of more than 9000 committed: many pages, a small share.
  std::vector<uintptr_t> runs;
  for (int i = 0; i < 9; ++i) runs.push_back(heap->AllocPages(1000, false, false));
  heap->FreePages(runs[0]);
  ASSERT_GE(heap->FreeCommittedPages(), 1000u);
  heap->GiveBackBeforeGrowthLocked(4096);
  EXPECT_EQ(heap->DecommittedPages(), 0u);
}

}  // namespace
}  // namespace vxm
