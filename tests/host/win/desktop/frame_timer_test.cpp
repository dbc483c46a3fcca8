#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/win/desktop/frame_timer.h"

namespace vxm {
namespace {

using Clock = std::chrono::steady_clock;

TEST(FrameTimer, TickIntervalIsATenthOfTheFrame) {
  EXPECT_EQ(FrameTickInterval(83), 8u);   // 12 fps
  EXPECT_EQ(FrameTickInterval(8), 1u);    // 120 fps
  EXPECT_EQ(FrameTickInterval(0), 1u);
}

TEST(FrameTimer, NeverMoreThanOneTickWaits) {
  EventQueue queue;
  FrameTimer timer(&queue);
  ASSERT_TRUE(timer.Start(1, kCaretBlinkMs));
  EXPECT_TRUE(timer.periodic());
  EXPECT_TRUE(queue.HasTimer(kCaretTimerId));
  // A frame that takes far longer than the ticks.
  for (int frame = 0; frame < 5; ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // On a loaded machine the timer thread may not have run yet.
    for (int wait = 0; wait < 200 && queue.CountPending(kMsgFrameTick) == 0; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(queue.CountPending(kMsgFrameTick), 1u);
    WindowMessage message;
    ASSERT_TRUE(queue.PeekMessage(&message, true));
    EXPECT_TRUE(IsFrameTick(message));
    timer.ClearTickPending();
  }
  EXPECT_TRUE(timer.Stop());
  EXPECT_FALSE(queue.HasTimer(kCaretTimerId));
}

TEST(FrameTimer, TwelveFramesPerSecondOfTicksThroughTheQueue) {
  // The frame driver advances a frame when the clock reaches the next frame
  // time, checked on every tick, as the player's frame loop does. The clock
  // here is virtual: each tick taken from the queue stands for one tick
  // interval (the timer's own pace is its schedule's, tested on a virtual
  // clock), so a busy machine only makes the test take longer.
  EventQueue queue;
  FrameTimer timer(&queue);
  const uint32_t frameInterval = 1000 / 12;
  const uint32_t tick = FrameTickInterval(frameInterval);
  ASSERT_TRUE(timer.Start(tick, kCaretBlinkMs));
  uint32_t now = 0, nextFrame = frameInterval;
  int frames = 0, ticks = 0;
  WindowMessage message;
  const Clock::time_point start = Clock::now();
  while (now < 2000 && Clock::now() - start < std::chrono::seconds(60)) {
    if (queue.WaitMessage(&message, 100) != 1) continue;
    if (!IsFrameTick(message)) continue;
    ++ticks;
    now += tick;
    if (now >= nextFrame) {
      ++frames;
      nextFrame += frameInterval;
    }
    timer.ClearTickPending();
  }
  timer.Stop();
  EXPECT_EQ(ticks, 250);
  EXPECT_EQ(frames, 24);  // 2 s at 12 fps: the drift-free frame rule loses none
}

TEST(FrameTimer, FallbackWindowTimerCarriesTheTick) {
  EventQueue queue;
  FrameTimer timer(&queue);
  timer.SetPeriodicTimerAvailable(false);
  ASSERT_TRUE(timer.Start(5, 20));
  EXPECT_FALSE(timer.periodic());
  EXPECT_TRUE(queue.HasTimer(kFallbackFrameTimerId));
  bool frameTick = false, caretTick = false;
  WindowMessage message;
  const Clock::time_point start = Clock::now();
  while ((!frameTick || !caretTick) && Clock::now() - start < std::chrono::seconds(2)) {
    if (queue.WaitMessage(&message, 100) != 1) continue;
    frameTick |= IsFrameTick(message) && message.code == WM_TIMER;
    caretTick |= IsCaretTick(message);
  }
  EXPECT_TRUE(frameTick);
  EXPECT_TRUE(caretTick);
  EXPECT_TRUE(timer.Stop());
  EXPECT_FALSE(queue.HasTimer(kFallbackFrameTimerId));
}

TEST(FrameTimer, TimerThreadIsJoinedBeforeTheQueueGoes) {
  // Under the sanitizer a tick posted into a destroyed queue would show.
  for (int round = 0; round < 20; ++round) {
    EventQueue* queue = new EventQueue;
    {
      FrameTimer timer(queue);
      ASSERT_TRUE(timer.Start(1, kCaretBlinkMs));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    delete queue;
  }
}

TEST(FrameTimer, TickMessagesAreRecognised) {
  WindowMessage message;
  message.code = kMsgFrameTick;
  message.wParam = 2;
  EXPECT_FALSE(IsFrameTick(message));
  message.wParam = 1;
  EXPECT_TRUE(IsFrameTick(message));
  message.code = WM_TIMER;
  message.wParam = kCaretTimerId;
  EXPECT_FALSE(IsFrameTick(message));
  EXPECT_TRUE(IsCaretTick(message));
}

}  // namespace
}  // namespace vxm
