#include "render/display/cached_bitmap.h"

#include "core/memory/mem_alloc.h"

namespace vxm {

void* CachedBitmap::operator new(size_t size) noexcept { return MemAlloc(size); }
void CachedBitmap::operator delete(void* pointer) { MemFree(pointer); }

}  // namespace vxm
