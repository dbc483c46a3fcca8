#include "host/win/desktop/frame_timer.h"

namespace vxm {

uint32_t FrameTickInterval(uint32_t frameIntervalMs) {
  const uint32_t tick = frameIntervalMs / 10;
  return tick ? tick : 1;
}

bool IsFrameTick(const WindowMessage& message) {
  return (message.code == kMsgFrameTick && message.wParam == 1) ||
         (message.code == WM_TIMER && message.wParam == kFallbackFrameTimerId);
}

bool IsCaretTick(const WindowMessage& message) {
  return (message.code == WM_TIMER && message.wParam == kCaretTimerId) ||
         (message.code == kMsgFrameTick && message.wParam == 3);
}

FrameTimer::~FrameTimer() { Stop(); }

void FrameTimer::OnTick(void* user) {
  FrameTimer* timer = static_cast<FrameTimer*>(user);
  // At most one frame tick waits in the queue; ticks meanwhile are dropped.
  bool expected = false;
  if (!timer->tickPending_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return;
  if (!timer->queue_->Post(kMsgFrameTick, 1, 0)) timer->tickPending_.store(false, std::memory_order_release);
}

bool FrameTimer::Start(uint32_t intervalMs, uint32_t caretIntervalMs) {
  const bool caretSet = queue_->SetTimer(kCaretTimerId, caretIntervalMs);
  // A restart replaces the running tick (and joins its thread).
  periodic_.Stop();
  if (periodicAvailable_ && periodic_.Start(intervalMs, &FrameTimer::OnTick, this)) return caretSet;
  return queue_->SetTimer(kFallbackFrameTimerId, intervalMs);
}

bool FrameTimer::Stop() {
  queue_->KillTimer(kCaretTimerId);
  if (periodic_.running()) {
    periodic_.Stop();
    return true;
  }
  return queue_->KillTimer(kFallbackFrameTimerId);
}

}  // namespace vxm
