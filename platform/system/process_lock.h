// The process lock: one re-entrant lock that guards state shared by the
// window thread, the mixing timer and the rasterizer's refills.
#pragma once

namespace vxm {

void ProcessLockEnter();
// Takes the lock only when it is free (or already the caller's).
bool ProcessLockTryEnter();
void ProcessLockLeave();

class ProcessLockGuard {
 public:
  ProcessLockGuard() { ProcessLockEnter(); }
  ~ProcessLockGuard() { ProcessLockLeave(); }
  ProcessLockGuard(const ProcessLockGuard&) = delete;
  ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;
};

}  // namespace vxm
