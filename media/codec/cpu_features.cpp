/*
 * Detects the best kernel level once and keeps a separate process-wide choice, which starts unset
 * and takes the detected level on first use. The SSE2 switch is only a view of that choice.
 */
#include "media/codec/cpu_features.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/system/cpu_features.h"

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

int DetectLevel() {
  if (PlainKernelsForced() || !CpuSupportsSse2()) return kKernelsPlain;
  return CpuSupportsAvx2() ? kKernelsAvx2 : kKernelsSse2;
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
  // With a top level of 1, a request for 2 stores 1 and a request for -3 stores 0. A negative
  // value would read as not yet chosen.
  chosenLevel.store(level < 0 ? 0 : level > top ? top : level, std::memory_order_relaxed);
}

bool Sse2Usable() { return CodecKernelLevel() >= kKernelsSse2; }

void SetSse2Usable(bool usable) {
  // Switching on restores the full detected level, which may be above SSE2.
  SetCodecKernelLevel(usable ? ProcessorKernelLevel() : kKernelsPlain);
}

}  // namespace vxm
