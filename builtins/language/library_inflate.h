// The class library movie, inflated from the program's data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// A MemAlloc buffer of exactly the generated inflated size (the caller
// frees it), or null when inflating fails or memory runs out.
uint8_t* InflateLibraryMovie(size_t* size);

}  // namespace vxm
