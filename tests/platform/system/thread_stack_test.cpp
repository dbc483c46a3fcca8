/*
 * Checks the stack helpers against real addresses: bounds against a local variable, the visited
 * range against a local of the caller, and clearing against marker words left by functions that
 * have returned. The marker helpers are noinline so that their frames lie below the test's own.
 */
#include "platform/system/thread_stack.h"

#include <gtest/gtest.h>

#include <thread>

namespace vxm {
namespace {

TEST(ThreadStack, BoundsHoldTheCurrentFrameOnAnyThread) {
  auto check = [] {
    uintptr_t low = 0, high = 0;
    ASSERT_TRUE(CurrentThreadStackBounds(&low, &high));
    int local = 0;
    EXPECT_LT(low, uintptr_t(&local));
    EXPECT_GT(high, uintptr_t(&local));
    EXPECT_LE(low, CurrentStackPointer());
  };
  check();
  std::thread other(check);
  other.join();
}

struct Seen {
  uintptr_t sp = 0, top = 0;
  uintptr_t callerLocal = 0;
  bool containsCaller = false;
};

void Visit(void* context, uintptr_t sp, uintptr_t top) {
  Seen* seen = static_cast<Seen*>(context);
  seen->sp = sp;
  seen->top = top;
  seen->containsCaller = seen->callerLocal >= sp && seen->callerLocal < top;
}

TEST(ThreadStack, VisitCoversTheCallersFrames) {
  Seen seen;
  int local = 0;
  // Set before the visit, because Visit compares it while the call is running.
  seen.callerLocal = uintptr_t(&local);
  VisitStackWithRegisters(&Visit, &seen);
  EXPECT_TRUE(seen.containsCaller);
  EXPECT_EQ(seen.sp % 8, 0u);
}

__attribute__((noinline)) uintptr_t LeaveMarkersInDeadFrame() {
  volatile uintptr_t buffer[64];
  // volatile keeps these stores, which could otherwise be dropped since nothing reads the buffer
  // before the return.
  for (auto& word : buffer) word = 0xDEADBEEFCAFEF00Dull;
  return uintptr_t(&buffer[0]);
}

// Puts the markers a few kilobytes below the caller's frame.
__attribute__((noinline)) uintptr_t LeaveMarkersDeep() {
  volatile char pad[4096];
  pad[0] = 1;
  uintptr_t dead = LeaveMarkersInDeadFrame();
  // pad[0] is 1, so this returns dead unchanged; reading pad after the call keeps the frame in
  // place during it.
  return dead + pad[0] - 1;
}

// Reads memory of frames that have ended, which AddressSanitizer would report.
__attribute__((noinline, no_sanitize("address"))) int CountMarkers(uintptr_t from, size_t words) {
  int found = 0;
  for (size_t i = 0; i < words; ++i) {
    if (reinterpret_cast<volatile uintptr_t*>(from)[i] == 0xDEADBEEFCAFEF00Dull) ++found;
  }
  return found;
}

TEST(ThreadStack, ZeroDeadStackClearsFramesBelowTheCaller) {
  uintptr_t dead = LeaveMarkersDeep();
  ASSERT_GT(CountMarkers(dead, 64), 0);
  // The limit lies 256 bytes below the lowest marker, so all 64 words fall inside the cleared
  // range.
  ZeroDeadStack(dead - 256);
  EXPECT_EQ(CountMarkers(dead, 64), 0);
}

}  // namespace
}  // namespace vxm
