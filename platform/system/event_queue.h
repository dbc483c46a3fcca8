// The window thread's message queue. Any thread may post; the window thread
// takes messages in order, then a pending paint, then due window timers, as
// the player's message loop expects. A backend (the SDL window) may be
// attached as a pump that turns its own events into posted messages.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/window/window_messages.h"

namespace vxm {

class EventQueue;

// Source of input events that must be polled on the window thread.
class EventPump {
 public:
  virtual ~EventPump() = default;
  // Translates the events waiting in the source into posts on the queue.
  virtual void PumpEvents(EventQueue* queue) = 0;
};

// Releases the record of a message that was never handled.
using MessageDataDisposer = void (*)(void* data);

struct InvalidRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class EventQueue {
 public:
  EventQueue() = default;
  // Disposes the records of the messages still queued.
  ~EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Any thread. False once the queue is closed (after WM_QUIT was taken).
  bool Post(uint32_t code, uintptr_t wParam = 0, intptr_t lParam = 0, void* data = nullptr,
            MessageDataDisposer dispose = nullptr);
  // Any thread: the loop's GetMessage returns false once the posted messages
  // are taken (before any paint or timer).
  void PostQuitMessage(int exitCode);

  // Window thread. Waits for the next message; false (with a WM_QUIT
  // message whose wParam is the exit code) when the loop must end.
  bool GetMessage(WindowMessage* message);
  // Like GetMessage but waits at most timeoutMs; 1 a message, 0 nothing in
  // time, -1 quit.
  int WaitMessage(WindowMessage* message, uint32_t timeoutMs);
  // Takes (remove) or looks at the next ready message without waiting.
  bool PeekMessage(WindowMessage* message, bool remove);

  // Plain window timers, served by the loop as WM_TIMER with wParam = id.
  // Setting an existing id restarts it with the new interval.
  bool SetTimer(uint32_t id, uint32_t intervalMs);
  bool KillTimer(uint32_t id);
  bool HasTimer(uint32_t id) const;

  // Adds a rectangle to the area that needs painting; WM_PAINT comes when no
  // posted message waits. TakeInvalidRect returns and clears the area.
  void Invalidate(const InvalidRect& rect);
  bool TakeInvalidRect(InvalidRect* rect);

  // Posted messages with this code still waiting.
  size_t CountPending(uint32_t code) const;
  size_t PendingCount() const;

  void SetPump(EventPump* pump, uint32_t pollIntervalMs = 4);

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    uint32_t id;
    uint32_t intervalMs;
    Clock::time_point due;
  };
  struct Entry {
    WindowMessage message;
    MessageDataDisposer dispose;
  };

  // Under the lock: a ready message, if any.
  bool TakeReadyLocked(WindowMessage* message, bool remove, Clock::time_point now);
  Clock::time_point NextWakeLocked(Clock::time_point now) const;

  mutable std::mutex lock_;
  std::condition_variable ready_;
  std::deque<Entry> posted_;
  std::vector<Timer> timers_;
  bool paintPending_ = false;
  InvalidRect invalid_;
  bool quitPosted_ = false;
  bool closed_ = false;
  int exitCode_ = 0;
  EventPump* pump_ = nullptr;
  uint32_t pollIntervalMs_ = 4;
};

}  // namespace vxm
