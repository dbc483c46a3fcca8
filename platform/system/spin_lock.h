// Spin locks on a 32-bit word: 0 free, non-zero held.
#pragma once

#include <atomic>
#include <cstdint>

namespace vxm {

using SpinLockWord = std::atomic<uint32_t>;

// Acquires the lock. Spins briefly, then yields, then sleeps on the word, so a
// holder of lower priority cannot starve a waiter that keeps spinning.
void SpinLockAcquire(SpinLockWord* lock);

// Releases a lock held by the caller (an exchange of the word to 0).
void SpinLockRelease(SpinLockWord* lock);

// Holds a spin lock for the life of a scope.
class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinLockWord* lock) : lock_(lock) { SpinLockAcquire(lock_); }
  ~SpinLockGuard() { SpinLockRelease(lock_); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  SpinLockWord* lock_;
};

}  // namespace vxm
