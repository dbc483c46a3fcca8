// Processor feature tests the codec cores ask before choosing vector kernels,
// and the kernel level the process's codecs and sound decoders use.
#pragma once

#include <cstdint>

namespace vxm {

// EDX of CPUID function 1, or 0 without CPUID.
uint32_t GetCpuFeatureFlags();
bool HasMmx();  // bit 23
bool HasSse();  // bit 25

// Kernel sets, each one a superset of the one before it.
enum CodecKernelLevel : int {
  kKernelsPlain = 0,
  kKernelsSse2 = 1,
  kKernelsAvx2 = 2,  // AVX2 with the system saving the wide registers
};

// The best level the processor runs; plain when the environment forces the
// plain kernels (PlainKernelsForced). Read once.
int ProcessorKernelLevel();
// The level kernel tables chosen from now on use: the processor's, unless a
// test or benchmark lowered it. Decoders take their tables when created.
int CodecKernelLevel();
// Held to 0..ProcessorKernelLevel().
void SetCodecKernelLevel(int level);

// A kernel family's tables: each level's table is the one below it with the
// level's members installed over it.
template <typename Table>
Table WithMembers(Table below, void (*install)(Table*)) {
  install(&below);
  return below;
}

// The table of `level` among a family's plain, SSE2 and AVX2 tables (each
// asked for only when the processor runs its level).
template <typename Table>
const Table& TableOfLevel(int level, const Table& (*plain)(), const Table& (*sse2)(),
                          const Table& (*avx2)()) {
  if (level >= kKernelsAvx2 && ProcessorKernelLevel() >= kKernelsAvx2) return avx2();
  if (level >= kKernelsSse2 && ProcessorKernelLevel() >= kKernelsSse2) return sse2();
  return plain();
}

// Process-wide: the SSE2 transforms and filter forms may be used (the level
// is SSE2 or above). Tests may switch it to compare the two paths: on sets
// the processor's level, off the plain one.
bool Sse2Usable();
void SetSse2Usable(bool usable);

}  // namespace vxm
