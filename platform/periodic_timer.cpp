/*
 * Runs a callback at a steady period on its own thread. The timer and that thread share one
 * heap-allocated State, whose mutex guards the stop flags and whose condition variable cuts the
 * wait short. Start ends an earlier run first; Stop waits for the thread unless the callback
 * itself calls it.
 */
#include "platform/periodic_timer.h"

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
  if (periodMs == 0) periodMs = 1;
  state->thread = std::thread([state, periodMs, callback, context] {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(state->mutex);
    while (!state->stop) {
      next += std::chrono::milliseconds(periodMs);
      if (state->wake.wait_until(hold, next, [state] { return state->stop; })) break;
      // The callback runs unlocked, so it can call Stop, which takes this mutex.
      hold.unlock();
      callback(context);
      hold.lock();
      auto now = std::chrono::steady_clock::now();
      // Small delays are caught up: with period 10 and next 100, at 130 the missed ticks follow at
      // once. Past 140 they are dropped and the plan restarts from now.
      if (now > next + std::chrono::milliseconds(periodMs * 4)) next = now;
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
  // A thread cannot join itself, so it is detached and frees the state after its loop.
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
