// Untraced memory for the rasterizer's buffers and records.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace vxm {

inline void* RasterAlloc(size_t size) { return std::malloc(size); }
inline void RasterFree(void* p) { std::free(p); }

}  // namespace vxm
