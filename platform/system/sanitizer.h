// Marks memory of our own allocators as unusable (or usable again) for
// AddressSanitizer builds run with VXM_MEM_POISON=1; no-ops otherwise.
#pragma once

#include <cstddef>

namespace vxm {

void PoisonMemory(const void* address, size_t size);
void UnpoisonMemory(const void* address, size_t size);

}  // namespace vxm
