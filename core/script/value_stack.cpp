/*
 * Manages the stack's array, which is registered with the collector as a root range. Growing
 * replaces the array, so pointers from slots() or Slot() do not outlive a Reserve that grows.
 */
#include "core/script/value_stack.h"

#include "core/memory/mem_alloc.h"

namespace vxm {

ValueStack::ValueStack(GarbageCollector* gc) : GcRoot(gc, nullptr, 0) {}

ValueStack::~ValueStack() {
  Truncate(0);
  Clear();
  MemFree(array_);
}

bool ValueStack::Reserve(uint32_t capacity) {
  if (capacity <= capacity_) return true;
  auto* grown = static_cast<ScriptValue*>(MemAlloc(size_t{capacity} * sizeof(ScriptValue)));
  if (grown == nullptr) return false;
  for (uint32_t i = 0; i < capacity; ++i) grown[i] = i < count_ ? array_[i] : ScriptValue::Undefined();
  // The root moves to the new array before the old one is freed. The old values are not dropped,
  // as their references now belong to the new array.
  SetRange(grown, size_t{capacity} * sizeof(ScriptValue));
  MemFree(array_);
  array_ = grown;
  capacity_ = capacity;
  return true;
}

bool ValueStack::Grow() {
  // Below this limit the doubled capacity still fits in 32 bits.
  if (capacity_ >= 0x40000000u) return false;
  return Reserve(capacity_ == 0 ? kInitialCapacity : capacity_ * 2);
}

ScriptValue ValueStack::At(uint32_t depth) const {
  return depth >= count_ ? ScriptValue::Undefined() : array_[count_ - 1 - depth];
}

void ValueStack::Truncate(uint32_t n) {
  while (count_ > n) Drop();
}

}  // namespace vxm
