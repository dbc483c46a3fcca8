#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/system/thread.h"

namespace vxm {
namespace {

using Clock = std::chrono::steady_clock;

// The wait counts whole ticks of the system's millisecond clock, which may
// tick just after it starts: it can end up to one tick short of this clock's time.
constexpr long kMillisecondClockStep = 1;

long MillisecondsSince(Clock::time_point start) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

struct PollingWorker {
  Thread* thread;
  std::atomic<int> loops{0};
};

void PollUntilStopped(void* argument) {
  auto* worker = static_cast<PollingWorker*>(argument);
  while (!worker->thread->IsStopRequested()) {
    ++worker->loops;
    SleepMs(2);
  }
}

TEST(Thread, StopAndWaitOnANeverStartedThreadReturnsAtOnce) {
  Thread thread;
  const auto start = Clock::now();
  EXPECT_EQ(thread.StopAndWait(1000), 1);
  EXPECT_LT(MillisecondsSince(start), 20);
  EXPECT_FALSE(thread.IsActive());
}

TEST(Thread, PollingWorkerStopsAndCanBeStartedAgain) {
  Thread thread;
  PollingWorker worker{&thread};
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(thread.Start(PollUntilStopped, &worker, kThreadPriorityNormal));
    EXPECT_TRUE(thread.IsActive());
    SleepMs(20);
    EXPECT_EQ(thread.StopAndWait(2000), 1);
    EXPECT_FALSE(thread.IsActive());
    // The finished worker leaves no stale stop request behind.
    EXPECT_FALSE(thread.IsStopRequested());
  }
  EXPECT_GT(worker.loops.load(), 0);
}

// A worker that ignores the stop request: it runs until the test lets it go.
struct StubbornWorker {
  SyncEvent release;
  SyncEvent finished;
  std::atomic<bool> done{false};
};

void IgnoreStop(void* argument) {
  auto* worker = static_cast<StubbornWorker*>(argument);
  worker->release.Wait(UINT32_MAX);
  worker->done = true;
  worker->finished.Set();
}

TEST(Thread, WorkerThatIgnoresTheStopTimesOut) {
  StubbornWorker worker;
  Thread thread;
  ASSERT_TRUE(thread.Start(IgnoreStop, &worker, kThreadPriorityNormal));
  // The worker cannot finish before it is let go: the wait gives up, and
  // not before its time-out.
  const auto start = Clock::now();
  EXPECT_EQ(thread.StopAndWait(100), 0);
  EXPECT_GE(MillisecondsSince(start), 100 - kMillisecondClockStep);
  EXPECT_TRUE(thread.IsActive());
  EXPECT_TRUE(thread.IsStopRequested());
  worker.release.Set();
  EXPECT_EQ(thread.StopAndWait(60000), 1);
  EXPECT_FALSE(thread.IsActive());
}

TEST(Thread, OwnerMayGoAwayWhileTheWorkerStillRuns) {
  static StubbornWorker worker;  // outlives the thread object
  {
    Thread* thread = new Thread;
    ASSERT_TRUE(thread->Start(IgnoreStop, &worker, kThreadPriorityNormal));
    const auto start = Clock::now();
    delete thread;  // waits 2000 ms, then gives up
    EXPECT_GE(MillisecondsSince(start), 2000 - kMillisecondClockStep);
  }
  EXPECT_FALSE(worker.done.load());
  worker.release.Set();
  // The worker cleared its flags in the shared block: no freed lock was used.
  EXPECT_EQ(worker.finished.Wait(60000), SyncEvent::kWaitObject0);
  EXPECT_TRUE(worker.done.load());
}

struct PriorityProbe {
  std::atomic<int> nice{0};
  std::atomic<bool> done{false};
};

void ReadNice(void* argument) {
  auto* probe = static_cast<PriorityProbe*>(argument);
  probe->nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
  probe->done = true;
}

TEST(Thread, PriorityBelowNormalRaisesTheNiceValue) {
  const int base = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
  struct Case {
    int priority;
    int expectedMin, expectedMax;
  } cases[] = {{kThreadPriorityNormal, base, base},
               {kThreadPriorityBelowNormal, base + 1, base + 1},
               {kThreadPriorityAboveNormal, base - 1, base}};  // raising may be refused
  for (const Case& c : cases) {
    PriorityProbe probe;
    Thread thread;
    ASSERT_TRUE(thread.Start(ReadNice, &probe, c.priority));
    EXPECT_EQ(thread.StopAndWait(2000), 1);
    ASSERT_TRUE(probe.done.load());
    EXPECT_GE(probe.nice.load(), c.expectedMin) << c.priority;
    EXPECT_LE(probe.nice.load(), c.expectedMax) << c.priority;
  }
}

TEST(SyncEvent, AutoResetsAfterOneWait) {
  SyncEvent event;
  EXPECT_EQ(event.Wait(0), SyncEvent::kWaitTimeout);
  event.Set();
  event.Set();
  EXPECT_EQ(event.Wait(0), SyncEvent::kWaitObject0);
  EXPECT_EQ(event.Wait(10), SyncEvent::kWaitTimeout);
}

void SetAfterDelay(void* argument) {
  SleepMs(30);
  static_cast<SyncEvent*>(argument)->Set();
}

TEST(SyncEvent, WakesAWaiterOnAnotherThread) {
  SyncEvent event;
  Thread thread;
  ASSERT_TRUE(thread.Start(SetAfterDelay, &event, kThreadPriorityNormal));
  const auto start = Clock::now();
  EXPECT_EQ(event.Wait(5000), SyncEvent::kWaitObject0);
  EXPECT_LT(MillisecondsSince(start), 2000);
  EXPECT_EQ(thread.StopAndWait(2000), 1);
}

}  // namespace
}  // namespace vxm
