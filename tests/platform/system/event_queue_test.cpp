/*
 * Drives the event queue through posting, timers, invalid areas and quitting, from one thread and
 * from several. The tests fix the order of delivery: posted messages first, then a pending quit,
 * then paint, then timers. WaitMessage gives 1 for a message and 0 when its time runs out;
 * GetMessage gives false once it delivers WM_QUIT.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/event_queue.h"

namespace vxm {
namespace {

// Each thread posts under its own code, 1026 + t, with a running number in wParam. Threads may
// interleave freely, but the numbers of one code must arrive without a gap or a swap.
TEST(EventQueue, PostsFromManyThreadsArriveInOrderPerThread) {
  EventQueue queue;
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&queue, t] {
      for (int i = 0; i < kEach; ++i) queue.Post(1026 + uint32_t(t), uintptr_t(i));
    });
  }
  // The number expected next from each thread.
  std::vector<int> next(kThreads, 0);
  WindowMessage message;
  for (int received = 0; received < kThreads * kEach; ++received) {
    ASSERT_EQ(queue.WaitMessage(&message, 5000), 1);
    const int t = int(message.code - 1026);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(int(message.wParam), next[t]++);
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(queue.PendingCount(), 0u);
}

TEST(EventQueue, PostedMessagesComeBeforePaintAndTimers) {
  EventQueue queue;
  ASSERT_TRUE(queue.SetTimer(3, 1));
  // Lets the 1 ms timer fall due, so that it really competes with the paint and the key.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  queue.Invalidate({10, 10, 20, 20});
  queue.Invalidate({0, 15, 12, 40});
  queue.Post(WM_KEYDOWN, 65);
  WindowMessage message;
  ASSERT_TRUE(queue.GetMessage(&message));
  EXPECT_EQ(message.code, WM_KEYDOWN);
  ASSERT_TRUE(queue.GetMessage(&message));
  EXPECT_EQ(message.code, WM_PAINT);
  InvalidRect area;
  ASSERT_TRUE(queue.TakeInvalidRect(&area));
  // The two invalid areas come back as one bounding box: the smaller left and top (0, 10) and the
  // larger right and bottom (20, 40).
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 10);
  EXPECT_EQ(area.right, 20);
  EXPECT_EQ(area.bottom, 40);
  // Taking the area empties it, and the next message is then the timer, not another paint.
  EXPECT_FALSE(queue.TakeInvalidRect(&area));
  ASSERT_TRUE(queue.GetMessage(&message));
  EXPECT_EQ(message.code, WM_TIMER);
  EXPECT_EQ(message.wParam, 3u);
}

TEST(EventQueue, WindowTimersRepeatUntilKilled) {
  EventQueue queue;
  ASSERT_TRUE(queue.SetTimer(1, 10));
  const auto start = std::chrono::steady_clock::now();
  WindowMessage message;
  int ticks = 0;
  while (ticks < 5) {
    ASSERT_EQ(queue.WaitMessage(&message, 1000), 1);
    EXPECT_EQ(message.code, WM_TIMER);
    ++ticks;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Five ticks of 10 ms take about 50 ms; 5 ms are left for rounding.
  EXPECT_GE(elapsed, std::chrono::milliseconds(45));
  EXPECT_TRUE(queue.KillTimer(1));
  EXPECT_FALSE(queue.KillTimer(1));
  // 40 ms would hold several ticks if the killed timer still ran.
  EXPECT_EQ(queue.WaitMessage(&message, 40), 0);
  // A timer id of 0 is refused.
  EXPECT_FALSE(queue.SetTimer(0, 10));
}

TEST(EventQueue, QuitComesAfterPendingMessagesAndClosesTheQueue) {
  EventQueue queue;
  queue.Post(kMsgFrameTick, 1);
  queue.PostQuitMessage(7);
  WindowMessage message;
  ASSERT_TRUE(queue.GetMessage(&message));
  EXPECT_EQ(message.code, kMsgFrameTick);
  // False marks the end, yet the message is still filled in: its wParam carries the exit code.
  EXPECT_FALSE(queue.GetMessage(&message));
  EXPECT_EQ(message.code, WM_QUIT);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_FALSE(queue.Post(kMsgFrameTick, 1));
}

TEST(EventQueue, QuitIsNotHeldUpByPaintOrTimers) {
  EventQueue queue;
  queue.SetTimer(1, 1);
  queue.Invalidate({0, 0, 5, 5});
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  queue.PostQuitMessage(0);
  WindowMessage message;
  EXPECT_FALSE(queue.GetMessage(&message));
  EXPECT_EQ(message.code, WM_QUIT);
}

TEST(EventQueue, UnhandledRecordsAreDisposedWithTheQueue) {
  // Static, so the disposer can count without capturing anything.
  static std::atomic<int> disposed{0};
  disposed = 0;
  {
    EventQueue queue;
    for (int i = 0; i < 3; ++i) {
      queue.Post(1026, 0, 0, new int(i), [](void* p) {
        delete static_cast<int*>(p);
        ++disposed;
      });
    }
    WindowMessage message;
    // The true argument takes the record out of the queue, so the queue no longer disposes of it.
    ASSERT_TRUE(queue.PeekMessage(&message, true));
    delete static_cast<int*>(message.data);  // the handler owns a taken record
  }
  // Three were posted and one was taken, which leaves two for the queue's destructor.
  EXPECT_EQ(disposed.load(), 2);
}

TEST(EventQueue, WaitWakesForAPostFromAnotherThread) {
  EventQueue queue;
  std::thread poster([&queue] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    queue.Post(1029, 5);
  });
  WindowMessage message;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(queue.WaitMessage(&message, 2000), 1);
  // The post comes after 30 ms; a wait that slept through it would last the full 2000 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(message.code, 1029u);
  poster.join();
}

// Packing must keep the sign: -5 may not return as a large positive number.
TEST(EventQueue, PointParamsKeepSignedCoordinates) {
  const intptr_t packed = MakePointParam(-5, 300);
  EXPECT_EQ(PointParamX(packed), -5);
  EXPECT_EQ(PointParamY(packed), 300);
}

}  // namespace
}  // namespace vxm
