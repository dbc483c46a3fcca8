#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/periodic_timer.h"

namespace vxm {
namespace {

struct Counter {
  std::atomic<int> calls{0};
  std::atomic<bool> inCallback{false};
};

void Count(void* user) {
  auto* counter = static_cast<Counter*>(user);
  counter->inCallback = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ++counter->calls;
  counter->inCallback = false;
}

// The timer's deadlines on a virtual clock: callbacks that take the given
// time each; the deadlines reached within durationMs.
std::vector<uint64_t> Deadlines(uint32_t period, uint64_t durationMs, const std::vector<uint32_t>& callbackMs) {
  PeriodicSchedule schedule;
  schedule.Start(0, period);
  std::vector<uint64_t> out;
  uint64_t now = 0;
  while (schedule.due <= durationMs) {
    now = std::max(now, schedule.due);  // the thread wakes at the deadline (or late, after a long callback)
    out.push_back(now);
    now += callbackMs[(out.size() - 1) % callbackMs.size()];
    schedule.Advance(now);
  }
  return out;
}

TEST(PeriodicSchedule, CallbacksOfSomeMillisecondsDoNotAddUp) {
  // 50 periods of 10 ms in 505 ms, the 1 ms of work per call included.
  const std::vector<uint64_t> d = Deadlines(10, 505, {1});
  ASSERT_EQ(d.size(), 50u);
  for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], 10 * (i + 1));
  // 8 ms ticks of a 12 fps frame timer over 10 s: 1250 of them.
  EXPECT_EQ(Deadlines(8, 10000, {2}).size(), 1250u);
}

TEST(PeriodicSchedule, ALateCallbackCatchesUpUnlessItRanFourPeriodsLate) {
  // A callback of 25 ms: the next deadlines come at once until the grid is met again.
  EXPECT_EQ(Deadlines(10, 60, {25, 1, 1, 1, 1, 1}), (std::vector<uint64_t>{10, 35, 36, 40, 50, 60}));
  // One of 100 ms: the deadlines start anew 10 ms after it ended.
  EXPECT_EQ(Deadlines(10, 140, {100, 1, 1, 1}), (std::vector<uint64_t>{10, 120, 130, 140}));
  // A period of 0 is one of 1 ms.
  EXPECT_EQ(Deadlines(0, 3, {0}), (std::vector<uint64_t>{1, 2, 3}));
}

TEST(PeriodicTimer, FiresAgainAndAgainOnItsThreadUntilStopped) {
  Counter counter;
  PeriodicTimer timer;
  ASSERT_TRUE(timer.Start(10, Count, &counter));
  // However busy the machine, the calls come (no bound on how soon).
  for (int waited = 0; waited < 60000 && counter.calls.load() < 5; waited += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  timer.Stop();
  EXPECT_GE(counter.calls.load(), 5);
  const int calls = counter.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(counter.calls.load(), calls);
}

TEST(PeriodicTimer, StopWaitsForARunningCallback) {
  Counter counter;
  PeriodicTimer timer;
  ASSERT_TRUE(timer.Start(1, Count, &counter));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  timer.Stop();
  EXPECT_FALSE(timer.running());
  EXPECT_FALSE(counter.inCallback.load());
  const int calls = counter.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(counter.calls.load(), calls);
}

}  // namespace
}  // namespace vxm
