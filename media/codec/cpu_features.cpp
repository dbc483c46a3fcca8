#include "media/codec/cpu_features.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vxm {

uint32_t GetCpuFeatureFlags() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  return edx;
#else
  return 0;
#endif
}

bool HasMmx() { return (GetCpuFeatureFlags() >> 23) & 1; }
bool HasSse() { return (GetCpuFeatureFlags() >> 25) & 1; }

namespace {
// -1 until first asked.
std::atomic<int> sse2Usable{-1};
}  // namespace

bool Sse2Usable() {
  int value = sse2Usable.load(std::memory_order_relaxed);
  if (value < 0) {
    value = (GetCpuFeatureFlags() >> 26) & 1;
    sse2Usable.store(value, std::memory_order_relaxed);
  }
  return value != 0;
}

void SetSse2Usable(bool usable) { sse2Usable.store(usable ? 1 : 0, std::memory_order_relaxed); }

}  // namespace vxm
