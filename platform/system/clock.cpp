/*
 * Reads the POSIX monotonic clock as 64-bit nanoseconds or as milliseconds cut to 31 or 32 bits.
 */
#include "platform/system/clock.h"

#include <time.h>

namespace vxm {

uint64_t ReadPerformanceCounter() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t PerformanceFrequency() { return 1000000000u; }

uint32_t timeGetTime() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
  // Wraps to 0 after 2^31 ms, about 24.8 days, and stays non-negative when held in a signed int.
  return uint32_t(ms) & 0x7FFFFFFFu;
}

uint32_t SystemTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

}  // namespace vxm
