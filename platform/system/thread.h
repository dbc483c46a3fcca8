// Worker threads that their owner can ask to stop and wait for, and an
// auto-reset event. The flags live in a block shared with the running
// thread, so an owner that gives up waiting and goes away leaves the worker
// nothing freed behind it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/system/periodic_timer.h"  // SleepMs

namespace vxm {

using ThreadEntry = void (*)(void* argument);

enum ThreadPriority : int {
  kThreadPriorityNormal = 0,
  kThreadPriorityBelowNormal = 1,
  kThreadPriorityAboveNormal = 2,
};

class Thread {
 public:
  Thread();
  // StopAndWait(2000).
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts entry(argument) on a new detached thread; priority 1 runs it
  // below normal, 2 above normal (best effort), others at normal priority.
  // False when the thread could not be made (the object stays idle).
  bool Start(ThreadEntry entry, void* argument, int priority);
  // Asks the worker to stop and polls every 20 ms until it has finished (1)
  // or the time-out has passed (0).
  int StopAndWait(uint32_t timeoutMs);
  bool IsActive() const;
  bool IsStopRequested() const;
  uint32_t threadId() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

class SyncEvent {
 public:
  SyncEvent();
  ~SyncEvent();
  SyncEvent(const SyncEvent&) = delete;
  SyncEvent& operator=(const SyncEvent&) = delete;

  void Set();
  // kWaitObject0 when signalled (and reset), kWaitTimeout otherwise.
  // UINT32_MAX waits without limit.
  uint32_t Wait(uint32_t timeoutMs);

  static constexpr uint32_t kWaitObject0 = 0;
  static constexpr uint32_t kWaitTimeout = 258;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace vxm
