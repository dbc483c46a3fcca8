// Untraced memory for the rasterizer's buffers and records.
#pragma once

#include <cstddef>

#include "core/memory/mem_alloc.h"

namespace vxm {

inline void* RasterAlloc(size_t size) { return MemAlloc(size); }
inline void RasterFree(void* p) { MemFree(p); }

}  // namespace vxm
