/*
 * Forwards to the C heap: failure is null, freeing null does nothing.
 */
#include "core/memory/heap_object.h"

#include <cstdlib>

namespace vxm {

void* ProcessHeapAlloc(size_t size) { return std::malloc(size); }
void ProcessHeapFree(void* pointer) { std::free(pointer); }

}  // namespace vxm
