/*
 * Wraps one recursive mutex, made on first use; each successful enter needs a leave on the same
 * thread.
 */
#include "platform/system/process_lock.h"

#include <mutex>

namespace vxm {
namespace {

std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

void ProcessLockEnter() { Lock().lock(); }
bool ProcessLockTryEnter() { return Lock().try_lock(); }
void ProcessLockLeave() { Lock().unlock(); }

}  // namespace vxm
