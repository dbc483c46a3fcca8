// What the processor offers to the raster paths.
#pragma once

namespace vxm {

// Streaming SIMD extensions (x86-64 always has them).
bool CpuSupportsSse();
// SSE2 (x86-64 always has it).
bool CpuSupportsSse2();

}  // namespace vxm
