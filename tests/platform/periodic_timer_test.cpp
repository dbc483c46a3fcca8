/*
 * Runs a periodic timer with a callback that counts its calls, then checks the rate and that Stop
 * leaves no callback running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/periodic_timer.h"

namespace vxm {
namespace {

struct Counter {
  // Atomic because the callback and the test thread both touch these fields.
  std::atomic<int> calls{0};
  std::atomic<bool> inCallback{false};
};

void Count(void* user) {
  auto* counter = static_cast<Counter*>(user);
  // The flag stays set through the 1 ms sleep, so a Stop that returned in mid-call would likely
  // find it true.
  counter->inCallback = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ++counter->calls;
  counter->inCallback = false;
}

TEST(PeriodicTimer, FiresAtItsIntervalWithoutDrift) {
  Counter counter;
  PeriodicTimer timer;
  ASSERT_TRUE(timer.Start(10, Count, &counter));
  std::this_thread::sleep_for(std::chrono::milliseconds(505));
  timer.Stop();
  // 50 periods; the 1 ms of work per call must not add up.
  EXPECT_GE(counter.calls.load(), 40);
  EXPECT_LE(counter.calls.load(), 51);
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
