// PtrVector: a growable array of pointers in untraced memory.
#pragma once

#include <cstdint>

namespace vxm {

class PtrVector {
 public:
  static constexpr int32_t kInitialCapacity = 16;

  void Init() { count_ = 0; capacity_ = 0; array_ = nullptr; }
  // The new index, or -1 when the array could not grow.
  int32_t Append(void* pointer);
  // The removed pointer (null for an index outside 0..count-1); the rest moves down.
  void* RemoveAt(int32_t index);
  // Null for an index outside 0..count-1.
  void* At(int32_t index) const;
  // 0 when the index lies outside 0..count or the array cannot grow, else 1.
  int InsertAt(int32_t index, void* pointer);
  // Makes room for n elements in all; false when memory runs out.
  bool Reserve(int32_t n);
  void Free();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  void** array_ = nullptr;
};

}  // namespace vxm
