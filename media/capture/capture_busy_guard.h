// The non-blocking exclusion around a camera's frame: the capture thread and
// the window thread each try it, and the side that finds it taken skips its
// turn instead of waiting.
#pragma once

#include <mutex>

namespace vxm {

class CaptureBusyGuard {
 public:
  bool TryAcquire() {
    std::lock_guard<std::mutex> hold(lock_);
    if (busy_) return false;
    busy_ = true;
    return true;
  }
  void Release() {
    std::lock_guard<std::mutex> hold(lock_);
    busy_ = false;
  }

 private:
  std::mutex lock_;
  bool busy_ = false;
};

// Holds the guard for a scope when it could be had.
class BusyHold {
 public:
  explicit BusyHold(CaptureBusyGuard& guard) : guard_(guard), held_(guard.TryAcquire()) {}
  ~BusyHold() {
    if (held_) guard_.Release();
  }
  BusyHold(const BusyHold&) = delete;
  BusyHold& operator=(const BusyHold&) = delete;
  bool held() const { return held_; }

 private:
  CaptureBusyGuard& guard_;
  bool held_;
};

}  // namespace vxm
