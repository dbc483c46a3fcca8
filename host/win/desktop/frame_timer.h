// The player's frame tick and caret tick: a periodic timer thread posts the
// frame tick message (1025, wParam 1) only while none is waiting, and the
// window timer 3 blinks the caret. Without a periodic timer, window timer 1
// carries the frame tick.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/system/event_queue.h"
#include "platform/system/periodic_timer.h"

namespace vxm {

constexpr uint32_t kFallbackFrameTimerId = 1;
constexpr uint32_t kCaretTimerId = 3;
constexpr uint32_t kCaretBlinkMs = 400;

// One tenth of the frame interval, truncated, at least 1.
uint32_t FrameTickInterval(uint32_t frameIntervalMs);

// Whether the message is a frame tick (1025 with wParam 1, or WM_TIMER 1).
bool IsFrameTick(const WindowMessage& message);
bool IsCaretTick(const WindowMessage& message);

class FrameTimer {
 public:
  explicit FrameTimer(EventQueue* queue) : queue_(queue) {}
  // Stops the timers; the timer thread has ended when this returns.
  ~FrameTimer();
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  // Starts the caret timer and the periodic frame tick (or the fallback
  // window timer 1); whether the timers were set.
  bool Start(uint32_t intervalMs, uint32_t caretIntervalMs);
  // Kills the caret timer and the frame tick; the result of the last kill.
  bool Stop();
  // Window thread, after the frame of a tick has run.
  void ClearTickPending() { tickPending_.store(false, std::memory_order_release); }
  bool tickPending() const { return tickPending_.load(std::memory_order_acquire); }
  // Whether the periodic timer (not the fallback window timer) carries the tick.
  bool periodic() const { return periodic_.running(); }

  // Test hook: makes the periodic timer unavailable, as when the platform refuses one.
  void SetPeriodicTimerAvailable(bool available) { periodicAvailable_ = available; }

 private:
  static void OnTick(void* user);

  EventQueue* queue_;
  PeriodicTimer periodic_;
  std::atomic<bool> tickPending_{false};
  bool periodicAvailable_ = true;
};

}  // namespace vxm
