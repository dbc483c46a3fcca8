// What the processor offers to the raster paths.
#pragma once

namespace vxm {

// Streaming SIMD extensions (x86-64 always has them).
bool CpuSupportsSse();
// SSE2 (x86-64 always has it).
bool CpuSupportsSse2();
// The processor clock in MHz as the system reports it; 0 when unknown.
unsigned GetCpuMhz();

}  // namespace vxm
