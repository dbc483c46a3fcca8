// Stand-in for the untraced allocator until core's MemAlloc/MemFree are on main.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace vxm {

inline void* MemAlloc(size_t size) { return std::malloc(size ? size : 1); }
inline void MemFree(void* block) { std::free(block); }

}  // namespace vxm
