// Bookkeeping objects of the memory manager itself live on the process heap,
// not on the heaps they manage.
#pragma once

#include <cstddef>

namespace vxm {

void* ProcessHeapAlloc(size_t size);
void ProcessHeapFree(void* pointer);

// Base of every bookkeeping class: allocated with ProcessHeapAlloc.
class HeapObject {
 public:
  virtual ~HeapObject() = default;
  static void* operator new(size_t size) noexcept { return ProcessHeapAlloc(size); }
  static void operator delete(void* pointer) { ProcessHeapFree(pointer); }
};

}  // namespace vxm
