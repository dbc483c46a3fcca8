// Root ranges: self-registering untraced objects, explicit ranges, and
// registration from other threads while the collector runs.
#include "core/memory/gc_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "gc_test_support.h"

namespace vxm {
namespace {
using namespace gctest;

// An untraced object holding collected pointers: it registers its own allocation.
template <size_t kSlots>
struct Holder : GcRoot {
  // The root is given no address or length, only the collector; the tests below find that size()
  // then covers the whole allocation, padding included, and not just the slots.
  explicit Holder(GarbageCollector* gc) : GcRoot(gc) {}
  uintptr_t slots[kSlots] = {};
};

using Roots = GcTest;

// Both holders are checked in their last slot, where a range cut short would show first. The 1000
// slots alone take 8000 bytes, so the large holder needs two pages and slot 999 lies past byte
// 4096. Cell c is stored in no root and must die, which proves that the collection really frees.
TEST_F(Roots, AnUntracedObjectRegistersItsWholeAllocation) {
  auto* small = new Holder<3>(gc);     // a pool item
  auto* large = new Holder<1000>(gc);  // whole pages
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->size(), FixedBlock::Of(small)->itemSize);
  EXPECT_EQ(uintptr_t(large) % kPageSize, 0u);
  EXPECT_EQ(large->size(), 2 * kPageSize);
  uintptr_t a = NewCell(), b = NewCell(), c = NewCell();
  StoreRevealed(&small->slots[2], a);
  StoreRevealed(&large->slots[999], b);  // on the second page of the holder
  ScrubStack();
  gc->Collect();
  EXPECT_TRUE(Alive(a));
  EXPECT_TRUE(Alive(b));
  EXPECT_FALSE(Alive(c));
  delete small;  // unregistered: keeps nothing alive any more
  ScrubStack();
  gc->Collect();
  EXPECT_FALSE(Alive(a));
  EXPECT_TRUE(Alive(b));
  delete large;
}

TEST_F(Roots, SetRangeFollowsAReallocatedArrayAndClearForgetsTheCollector) {
  auto* first = static_cast<uintptr_t*>(MemAlloc(4 * sizeof(uintptr_t)));
  auto* second = static_cast<uintptr_t*>(MemAlloc(8 * sizeof(uintptr_t)));
  // Both arrays are cleared because a leftover word inside a registered range could pass for a
  // pointer and keep a cell alive.
  for (int i = 0; i < 8; ++i) {
    if (i < 4) first[i] = 0;
    second[i] = 0;
  }
  GcRoot root(gc, first, 4 * sizeof(uintptr_t));
  uintptr_t inFirst = NewCell(), inSecond = NewCell();
  StoreRevealed(&first[0], inFirst);
  StoreRevealed(&second[7], inSecond);
  // The first array still holds the address of its cell, but once the range has moved, that word
  // no longer counts as a root.
  root.SetRange(second, 8 * sizeof(uintptr_t));
  ScrubStack();
  gc->Collect();
  EXPECT_FALSE(Alive(inFirst));
  EXPECT_TRUE(Alive(inSecond));
  root.Clear();
  EXPECT_EQ(root.collector(), nullptr);
  EXPECT_EQ(root.size(), 0u);
  ScrubStack();
  gc->Collect();
  EXPECT_FALSE(Alive(inSecond));
  MemFree(first);
  MemFree(second);
}

TEST_F(Roots, RootsComeAndGoOnOtherThreadsWhileCollecting) {
  RootArray keep(gc, 1);
  uintptr_t kept = NewCell();
  StoreRevealed(&keep.words[0], kept);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // These words stay zero, so the range adds scanning work but never keeps an object alive.
      uintptr_t words[4] = {};
      while (!stop.load()) {
        auto* holder = new Holder<4>(gc);
        GcRoot local(gc, words, sizeof(words));
        // The holder goes before the local root, so the registrations end in the order they were
        // made and not in reverse.
        delete holder;
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    ScrubStack();
    gc->Collect();
    ASSERT_TRUE(Alive(kept));
  }
  // The threads use gc and stop by reference, so they are joined before the test body ends and
  // TearDown deletes the collector.
  stop = true;
  for (auto& th : threads) th.join();
}

}  // namespace
}  // namespace vxm
