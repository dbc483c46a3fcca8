/*
 * A growable array used as a stack: Push doubles it when full, and a refused growth leaves the old
 * entries in place for the collector to go on with.
 */
#include "core/memory/mark_stack.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

MarkStack::MarkStack(size_t capacity) {
  if (capacity) {
    entries_ = static_cast<MarkEntry*>(MemAlloc(capacity * sizeof(MarkEntry)));
    if (entries_) capacity_ = capacity;
  }
}

MarkStack::~MarkStack() { MemFree(entries_); }

bool MarkStack::Grow() {
  if (growthForbidden_) return false;
  // From 1000 with a limit of 3000 the capacity goes to 2000, then 3000, and the next growth
  // fails.
  size_t capacity = capacity_ ? capacity_ * 2 : 1000;
  if (capacityLimit_ != 0 && capacity > capacityLimit_) capacity = capacityLimit_;
  if (capacity <= capacity_) return false;
  MarkEntry* fresh = static_cast<MarkEntry*>(MemAlloc(capacity * sizeof(MarkEntry)));
  if (!fresh) return false;
  if (count_) std::memcpy(fresh, entries_, count_ * sizeof(MarkEntry));
  MemFree(entries_);
  entries_ = fresh;
  capacity_ = capacity;
  return true;
}

bool MarkStack::Push(uintptr_t start, size_t size) {
  if (count_ == capacity_ && !Grow()) return false;
  entries_[count_++] = MarkEntry{start, size};
  return true;
}

bool MarkStack::Pop(MarkEntry* entry) {
  if (count_ == 0) return false;
  *entry = entries_[--count_];
  return true;
}

void MarkStack::Drop(uintptr_t start) {
  for (size_t i = 0; i < count_; ++i) {
    if (entries_[i].start == start) {
      // The entry stays in place, so count_ does not change and Pop still returns it with start 0.
      entries_[i].start = 0;
      return;
    }
  }
}

}  // namespace vxm
