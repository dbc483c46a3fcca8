// The process lock: one re-entrant lock that guards state shared by the
// window thread, the mixing timer and the rasterizer's refills.
#pragma once

namespace vxm {

void ProcessLockEnter();
void ProcessLockLeave();

class ProcessLockGuard {
 public:
  ProcessLockGuard() { ProcessLockEnter(); }
  ~ProcessLockGuard() { ProcessLockLeave(); }
  ProcessLockGuard(const ProcessLockGuard&) = delete;
  ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;
};

}  // namespace vxm
