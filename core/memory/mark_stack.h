// The collector's stack of objects waiting to be scanned.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

struct MarkEntry {
  uintptr_t start;  // 0: dropped (an explicit free took the object)
  size_t size;
};

class MarkStack {
 public:
  explicit MarkStack(size_t capacity = 1000);
  ~MarkStack();
  MarkStack(const MarkStack&) = delete;
  MarkStack& operator=(const MarkStack&) = delete;

  // False when the stack was full and could not grow; the entry is not kept.
  bool Push(uintptr_t start, size_t size);
  bool Pop(MarkEntry* entry);
  bool empty() const { return count_ == 0; }
  size_t count() const { return count_; }
  size_t capacity() const { return capacity_; }
  void Clear() { count_ = 0; }
  // Zeroes the start of the first entry for start.
  void Drop(uintptr_t start);

  // The stack grows to at most this many entries (0: no bound); past it a
  // push fails and the collector recovers by rescanning the heap for the
  // queued objects.
  void SetCapacityLimit(size_t entries) { capacityLimit_ = entries; }
  size_t capacityLimit() const { return capacityLimit_; }
  // For tests: makes every later growth fail.
  void SetGrowthForbidden(bool forbidden) { growthForbidden_ = forbidden; }

 private:
  bool Grow();
  MarkEntry* entries_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  size_t capacityLimit_ = 0;
  bool growthForbidden_ = false;
};

}  // namespace vxm
