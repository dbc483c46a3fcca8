#include "media/codec/cpu_features.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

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

bool HasAvx2WithSavedRegisters() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool osSaves = (ecx >> 27) & 1, avx = (ecx >> 28) & 1;
  if (!osSaves || !avx) return false;
  uint32_t low, high;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;  // XMM and YMM state
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx >> 5) & 1;
#else
  return false;
#endif
}

int DetectLevel() {
  const char* plain = std::getenv("VXM_PLAIN_KERNELS");
  if (plain != nullptr && *plain != '\0' && std::strcmp(plain, "0") != 0) return kKernelsPlain;
  if (!((GetCpuFeatureFlags() >> 26) & 1)) return kKernelsPlain;
  return HasAvx2WithSavedRegisters() ? kKernelsAvx2 : kKernelsSse2;
}

// -1 until first asked.
std::atomic<int> chosenLevel{-1};

}  // namespace

int ProcessorKernelLevel() {
  static const int level = DetectLevel();
  return level;
}

int CodecKernelLevel() {
  int value = chosenLevel.load(std::memory_order_relaxed);
  if (value < 0) {
    value = ProcessorKernelLevel();
    chosenLevel.store(value, std::memory_order_relaxed);
  }
  return value;
}

void SetCodecKernelLevel(int level) {
  const int top = ProcessorKernelLevel();
  chosenLevel.store(level < 0 ? 0 : level > top ? top : level, std::memory_order_relaxed);
}

bool Sse2Usable() { return CodecKernelLevel() >= kKernelsSse2; }

void SetSse2Usable(bool usable) {
  SetCodecKernelLevel(usable ? ProcessorKernelLevel() : kKernelsPlain);
}

}  // namespace vxm
