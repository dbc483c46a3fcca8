/*
 * Runs a callback at fixed deadlines on a thread that Start creates and Stop ends. Both sides
 * share a heap-held State, whose mutex guards the stop flags, while the schedule belongs to the
 * thread alone. Stop joins the thread and frees the State, except when called from the callback,
 * where the thread does so itself.
 */
#include "platform/system/periodic_timer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace vxm {

struct PeriodicTimer::State {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool selfDelete = false;  // stopped from its own callback: the thread frees the state
  std::thread thread;
};

PeriodicTimer::~PeriodicTimer() { Stop(); }

bool PeriodicTimer::Start(uint32_t periodMs, TimerCallback callback, void* context) {
  Stop();
  stopping_.store(false);
  State* state = new (std::nothrow) State();
  if (state == nullptr) return false;
  state->thread = std::thread([state, periodMs, callback, context] {
    using Clock = std::chrono::steady_clock;
    const auto nowMs = [] {
      return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    };
    PeriodicSchedule schedule;
    schedule.Start(nowMs(), periodMs);
    std::unique_lock<std::mutex> hold(state->mutex);
    while (!state->stop) {
      // Counted from the schedule, not from the callback's end: with period 10 from 1000, a
      // callback ending at 1013 is followed by deadline 1020.
      const Clock::time_point deadline{std::chrono::milliseconds(schedule.due)};
      if (state->wake.wait_until(hold, deadline, [state] { return state->stop; })) break;
      // Stop needs this mutex, even from within the callback, so it must be free while the
      // callback runs.
      hold.unlock();
      callback(context);
      hold.lock();
      schedule.Advance(nowMs());
    }
    if (state->selfDelete) {
      hold.unlock();
      delete state;
    }
  });
  state_ = state;
  return true;
}

void PeriodicTimer::Stop() {
  State* state = state_;
  if (state == nullptr) return;
  stopping_.store(true);
  state_ = nullptr;
  // A thread cannot join itself, so it is detached and frees the state once the callback returns.
  if (state->thread.get_id() == std::this_thread::get_id()) {
    std::lock_guard<std::mutex> hold(state->mutex);
    state->stop = true;
    state->selfDelete = true;
    state->thread.detach();
    return;
  }
  {
    std::lock_guard<std::mutex> hold(state->mutex);
    state->stop = true;
  }
  state->wake.notify_all();
  if (state->thread.joinable()) state->thread.join();
  delete state;
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace vxm
