// The process-wide untraced allocator: size-class pools for small requests,
// whole pages for larger ones. Thread-safe; memory is not zeroed; failure is null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory/fixed_allocator.h"

namespace vxm {

constexpr int kMemSizeClasses = 40;
constexpr size_t kMemLargestClass = 2016;  // larger requests take whole pages

// Item size of each class, class 0 first.
extern const uint16_t kMemClassSizes[kMemSizeClasses];
// Class that serves a request of n bytes (n <= kMemLargestClass).
int MemSizeClass(size_t n);

class FixedAllocatorSet : public HeapObject {
 public:
  explicit FixedAllocatorSet(PageHeap* pageHeap);
  ~FixedAllocatorSet() override;
  bool valid() const;

  LockedFixedAllocator* AllocatorFor(size_t size) { return pools_[MemSizeClass(size)]; }
  void* Alloc(size_t size);
  void Free(void* pointer);

 private:
  PageHeap* pageHeap_;
  LockedFixedAllocator* pools_[kMemSizeClasses] = {};
};

// Page heap, then the pool set. MemAlloc calls it itself on first use, so
// calling it is optional; it does nothing when memory is already set up.
bool InitMemory();
// Pool set, then page heap: after the last free of the process.
void ShutdownMemory();

void* MemAlloc(size_t size);
void MemFree(void* pointer);

FixedAllocatorSet* GlobalAllocator();

}  // namespace vxm
