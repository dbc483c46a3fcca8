/*
 * Serves one window thread with messages that any thread may post, all state being guarded by
 * lock_ and changes announced through ready_. WaitMessage loops: it runs the pump, takes what is
 * ready, and otherwise sleeps until the nearest timer, poll or deadline. Paint and timer messages
 * are not stored; they are made on demand from a flag and from due times. Taking the quit closes
 * the queue to further posts.
 */
#include "platform/system/event_queue.h"

#include <algorithm>

#include "platform/system/clock.h"

namespace vxm {

EventQueue::~EventQueue() {
  // Covers only messages still queued; the record of a message already taken is no longer the
  // queue's to release.
  for (Entry& entry : posted_) {
    if (entry.dispose && entry.message.data) entry.dispose(entry.message.data);
  }
}

bool EventQueue::Post(uint32_t code, uintptr_t wParam, intptr_t lParam, void* data,
                      MessageDataDisposer dispose) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A refused post does not dispose data, so it stays with the caller.
    if (closed_) return false;
    Entry entry;
    entry.message.code = code;
    entry.message.wParam = wParam;
    entry.message.lParam = lParam;
    entry.message.data = data;
    entry.message.time = timeGetTime();
    entry.dispose = dispose;
    posted_.push_back(entry);
  }
  // Signalled after the lock is released, so the woken thread does not run straight into it.
  ready_.notify_one();
  return true;
}

void EventQueue::PostQuitMessage(int exitCode) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The first quit wins; later exit codes are ignored.
    if (quitPosted_) return;
    quitPosted_ = true;
    exitCode_ = exitCode;
  }
  ready_.notify_one();
}

bool EventQueue::TakeReadyLocked(WindowMessage* message, bool remove, Clock::time_point now) {
  if (!posted_.empty()) {
    *message = posted_.front().message;
    if (remove) posted_.pop_front();
    return true;
  }
  // The flag is left set even when removing. WM_PAINT therefore comes back until TakeInvalidRect
  // clears it, and timers wait behind it.
  if (paintPending_) {
    *message = WindowMessage{};
    message->code = WM_PAINT;
    message->time = timeGetTime();
    return true;
  }
  // Picks the timer longest overdue; on a tie, the one earlier in the list.
  Timer* due = nullptr;
  for (Timer& timer : timers_) {
    if (timer.due <= now && (due == nullptr || timer.due < due->due)) due = &timer;
  }
  // The next due time counts from now: a 100 ms timer due at 1000 but served at 1350 is next due
  // at 1450.
  if (due != nullptr) {
    *message = WindowMessage{};
    message->code = WM_TIMER;
    message->wParam = due->id;
    message->time = timeGetTime();
    // Like the platform's timers: late ticks are not made up.
    if (remove) due->due = now + std::chrono::milliseconds(due->intervalMs);
    return true;
  }
  return false;
}

// Returns the maximum time point when there is neither timer nor pump, which WaitMessage takes as
// no limit.
EventQueue::Clock::time_point EventQueue::NextWakeLocked(Clock::time_point now) const {
  Clock::time_point wake = Clock::time_point::max();
  for (const Timer& timer : timers_) wake = std::min(wake, timer.due);
  // The pump's source does not signal ready_, so the sleep is cut short to poll it.
  if (pump_ != nullptr) wake = std::min(wake, now + std::chrono::milliseconds(pollIntervalMs_));
  return wake;
}

int EventQueue::WaitMessage(WindowMessage* message, uint32_t timeoutMs) {
  const Clock::time_point deadline =
      timeoutMs == UINT32_MAX ? Clock::time_point::max()
                              : Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    EventPump* pump;
    {
      std::lock_guard<std::mutex> guard(lock_);
      pump = pump_;
    }
    // Called without the lock: a pump posts into this queue, and locking the mutex twice on one
    // thread would deadlock.
    if (pump != nullptr) pump->PumpEvents(this);
    std::unique_lock<std::mutex> guard(lock_);
    const Clock::time_point now = Clock::now();
    // The quit comes after the posted messages but before paint and timers.
    if (!(quitPosted_ && posted_.empty()) && TakeReadyLocked(message, true, now)) return 1;
    if (quitPosted_) {
      // quitPosted_ stays set, so further waits return -1 again.
      closed_ = true;
      *message = WindowMessage{};
      message->code = WM_QUIT;
      message->wParam = uintptr_t(exitCode_);
      return -1;
    }
    // Checked after the take, so a timeout of 0 still delivers a message that is ready.
    if (now >= deadline) return 0;
    Clock::time_point wake = std::min(NextWakeLocked(now), deadline);
    if (wake == Clock::time_point::max()) {
      // A spurious wake does no harm, as the loop checks everything afresh.
      ready_.wait(guard);
    } else {
      ready_.wait_until(guard, wake);
    }
  }
}

bool EventQueue::GetMessage(WindowMessage* message) {
  return WaitMessage(message, UINT32_MAX) > 0;
}

bool EventQueue::PeekMessage(WindowMessage* message, bool remove) {
  EventPump* pump;
  {
    std::lock_guard<std::mutex> guard(lock_);
    pump = pump_;
  }
  if (pump != nullptr) pump->PumpEvents(this);
  std::lock_guard<std::mutex> guard(lock_);
  // A posted quit is not reported here; WaitMessage delivers it.
  return TakeReadyLocked(message, remove, Clock::now());
}

bool EventQueue::SetTimer(uint32_t id, uint32_t intervalMs) {
  if (id == 0) return false;
  // A zero interval would leave the timer due again at the moment it is served.
  if (intervalMs == 0) intervalMs = 1;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(intervalMs);
    auto found = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    if (found != timers_.end()) {
      found->intervalMs = intervalMs;
      found->due = due;
    } else {
      timers_.push_back(Timer{id, intervalMs, due});
    }
  }
  // Wakes a sleeping wait so that it reckons with the new due time.
  ready_.notify_one();
  return true;
}

bool EventQueue::KillTimer(uint32_t id) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  if (found == timers_.end()) return false;
  // No tick can linger after this, since ticks are not queued. A sleeper needs no signal; at worst
  // it wakes early and sleeps again.
  timers_.erase(found);
  return true;
}

bool EventQueue::HasTimer(uint32_t id) const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
}

void EventQueue::Invalidate(const InvalidRect& rect) {
  // An empty rectangle neither grows the area nor asks for a paint.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!paintPending_) {
      // The first rectangle replaces the cleared one. Merging (50, 50, 60, 60) with its zeros
      // would stretch the area to the origin.
      invalid_ = rect;
    } else {
      // Keeps one bounding box: (0, 0, 10, 10) and (90, 90, 100, 100) together invalidate the full
      // 100 x 100.
      invalid_.left = std::min(invalid_.left, rect.left);
      invalid_.top = std::min(invalid_.top, rect.top);
      invalid_.right = std::max(invalid_.right, rect.right);
      invalid_.bottom = std::max(invalid_.bottom, rect.bottom);
    }
    paintPending_ = true;
  }
  ready_.notify_one();
}

bool EventQueue::TakeInvalidRect(InvalidRect* rect) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!paintPending_) return false;
  *rect = invalid_;
  invalid_ = InvalidRect{};
  paintPending_ = false;
  return true;
}

size_t EventQueue::CountPending(uint32_t code) const {
  std::lock_guard<std::mutex> guard(lock_);
  // Counts stored posts only; a pending paint or due timer does not show up.
  return size_t(std::count_if(posted_.begin(), posted_.end(),
                              [code](const Entry& e) { return e.message.code == code; }));
}

size_t EventQueue::PendingCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return posted_.size();
}

void EventQueue::SetPump(EventPump* pump, uint32_t pollIntervalMs) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The pump is not owned. Null detaches it, and has to be set before the pump is destroyed.
    pump_ = pump;
    // At least 1 ms, so that polling does not turn into a busy loop.
    pollIntervalMs_ = pollIntervalMs ? pollIntervalMs : 1;
  }
  ready_.notify_one();
}

}  // namespace vxm
