#include "platform/system/spin_lock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vxm {
namespace {

TEST(SpinLock, ExcludesOtherThreadsAndReleasesToZero) {
  SpinLockWord lock{0};
  long counter = 0;  // unprotected except by the lock
  constexpr int kThreads = 6, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        SpinLockGuard guard(&lock);
        long seen = counter;
        if (i % 64 == 0) std::this_thread::yield();  // hold it a while: waiters must block
        counter = seen + 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, long(kThreads) * kRounds);
  EXPECT_EQ(lock.load(), 0u);
}

TEST(SpinLock, WaiterSleepingOnHeldLockWakesAtRelease) {
  SpinLockWord lock{0};
  SpinLockAcquire(&lock);
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    SpinLockAcquire(&lock);
    got = true;
    SpinLockRelease(&lock);
  });
  // Past its short spin the waiter blocks and marks the word contended.
  for (int i = 0; i < 5000 && lock.load() != 2u; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(got.load());
  EXPECT_EQ(lock.load(), 2u) << "a blocked waiter marks the word contended";
  SpinLockRelease(&lock);
  waiter.join();
  EXPECT_TRUE(got.load());
  EXPECT_EQ(lock.load(), 0u);
}

}  // namespace
}  // namespace vxm
