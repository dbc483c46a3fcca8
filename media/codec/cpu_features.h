// Processor feature tests the codec cores ask before choosing vector kernels.
#pragma once

#include <cstdint>

namespace vxm {

// EDX of CPUID function 1, or 0 without CPUID.
uint32_t GetCpuFeatureFlags();
bool HasMmx();  // bit 23
bool HasSse();  // bit 25

// Process-wide: the SSE2 transforms and filter forms may be used. Taken from
// the processor on first use; tests may switch it to compare the two paths.
bool Sse2Usable();
void SetSse2Usable(bool usable);

}  // namespace vxm
