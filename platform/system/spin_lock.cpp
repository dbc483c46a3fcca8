#include "platform/system/spin_lock.h"

#include <sched.h>

namespace vxm {

namespace {
// Word states: 0 free, 1 held, 2 held with a waiter that may sleep.
constexpr uint32_t kFree = 0;
constexpr uint32_t kHeld = 1;
constexpr uint32_t kContended = 2;
constexpr int kSpins = 64;
constexpr int kYields = 8;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
}  // namespace

void SpinLockAcquire(SpinLockWord* lock) {
  uint32_t expected = kFree;
  if (lock->compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) return;
  for (int i = 0; i < kSpins + kYields; ++i) {
    if (i < kSpins) {
      CpuRelax();
    } else {
      sched_yield();
    }
    expected = kFree;
    if (lock->load(std::memory_order_relaxed) == kFree &&
        lock->compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) {
      return;
    }
  }
  // Block: mark the word contended and sleep until a release wakes us.
  while (lock->exchange(kContended, std::memory_order_acquire) != kFree) {
    lock->wait(kContended, std::memory_order_relaxed);
  }
}

void SpinLockRelease(SpinLockWord* lock) {
  if (lock->exchange(kFree, std::memory_order_release) == kContended) lock->notify_one();
}

}  // namespace vxm
