// A periodic timer on its own thread, standing in for the multimedia timer.
#pragma once

#include <atomic>
#include <cstdint>

namespace vxm {

using TimerCallback = void (*)(void* context);

// The deadlines of a periodic timer, in milliseconds of its clock: each one
// period after the one before, whatever the callbacks take (no drift); a
// callback that ends more than four periods past its deadline starts them
// anew from its end (no burst of late callbacks).
struct PeriodicSchedule {
  uint64_t due = 0;
  uint32_t period = 1;

  void Start(uint64_t now, uint32_t periodMs) {
    period = periodMs != 0 ? periodMs : 1;
    due = now + period;
  }
  // The callback of the deadline `due` ended at `now`.
  void Advance(uint64_t now) {
    if (now > due + uint64_t(period) * 4) due = now;
    due += period;
  }
};

class PeriodicTimer {
 public:
  PeriodicTimer() = default;
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // Calls callback(context) every periodMs from a timer thread; false when
  // the thread could not start.
  bool Start(uint32_t periodMs, TimerCallback callback, void* context);
  // Stops and joins; the callback does not run after this returns. Called
  // from the callback itself, the thread ends after the callback returns.
  void Stop();
  bool running() const { return state_ != nullptr; }
  // True from the start of Stop: a callback that waits for a lock the
  // stopping thread may hold gives up when it sees this.
  bool stopping() const { return stopping_.load(); }

 private:
  struct State;
  State* state_ = nullptr;
  std::atomic<bool> stopping_{false};
};

// Sleeps the calling thread.
void SleepMs(uint32_t ms);

}  // namespace vxm
