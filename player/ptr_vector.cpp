/*
 * Stores pointers contiguously in one heap block. Append and InsertAt go through Reserve only when
 * the block is full. Growth moves the block to a new address, and no destructor frees it, so the
 * owner has to end with Free.
 */
#include "player/ptr_vector.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

bool PtrVector::Reserve(int32_t n) {
  if (n <= capacity_) return true;
  // From 16 the steps run 32, 64, 120, 216: times 7/4, then up to a multiple of 8. The 64-bit type
  // keeps the product from overflowing before the limit test.
  int64_t capacity = capacity_;
  if (capacity == 0) capacity = kInitialCapacity;
  while (capacity < n) capacity = (capacity * 7 / 4 + 8) / 8 * 8;
  if (capacity > 0x10000000) return false;
  void** grown = static_cast<void**>(MemAlloc(static_cast<size_t>(capacity) * sizeof(void*)));
  // The old block is still in place here, so a failed growth loses no elements.
  if (grown == nullptr) return false;
  if (count_ > 0) std::memcpy(grown, array_, static_cast<size_t>(count_) * sizeof(void*));
  MemFree(array_);
  array_ = grown;
  capacity_ = static_cast<int32_t>(capacity);
  return true;
}

int32_t PtrVector::Append(void* pointer) {
  if (count_ == capacity_ && !Reserve(count_ == 0 ? kInitialCapacity : capacity_ + 1)) return -1;
  array_[count_] = pointer;
  return count_++;
}

void* PtrVector::RemoveAt(int32_t index) {
  if (index < 0 || index >= count_) return nullptr;
  void* removed = array_[index];
  std::memmove(array_ + index, array_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(void*));
  --count_;
  return removed;
}

void* PtrVector::At(int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  return array_[index];
}

int PtrVector::InsertAt(int32_t index, void* pointer) {
  if (index < 0 || index > count_) return 0;
  if (count_ == capacity_ && !Reserve(count_ == 0 ? kInitialCapacity : capacity_ + 1)) return 0;
  std::memmove(array_ + index + 1, array_ + index, static_cast<size_t>(count_ - index) * sizeof(void*));
  array_[index] = pointer;
  ++count_;
  return 1;
}

void PtrVector::Free() {
  MemFree(array_);
  Init();
}

}  // namespace vxm
