// ValueStack: the interpreter's operand stack (and the unwind stack of thrown
// values). Its array is untraced memory registered as one collector root;
// every slot at or above the count holds undefined.
#pragma once

#include <cstdint>

#include "core/memory/gc_root.h"
#include "core/script/script_value.h"

namespace vxm {

class ValueStack : public GcRoot {
 public:
  static constexpr uint32_t kInitialCapacity = 128;

  explicit ValueStack(GarbageCollector* gc);
  ~ValueStack() override;

  // Pushes a copy of value (taking a counted reference). False when the array
  // could not grow: the value is not pushed.
  bool Push(ScriptValue value) {
    if (count_ >= capacity_ && !Grow()) return false;
    array_[count_].InitCopy(value);
    ++count_;
    return true;
  }
  // The top value (its reference passes to the caller), undefined when empty.
  ScriptValue Pop() {
    if (count_ == 0) return ScriptValue::Undefined();
    --count_;
    ScriptValue top = array_[count_];
    array_[count_].SetUndefined();
    return top;
  }
  // The top value without removing it, undefined when empty.
  ScriptValue Peek() const { return count_ == 0 ? ScriptValue::Undefined() : array_[count_ - 1]; }
  void Drop() {
    if (count_ == 0) return;
    --count_;
    array_[count_].Clear();
  }
  // The slot depth places below the top (0 = top); the caller checks the depth.
  ScriptValue& Slot(uint32_t depth) { return array_[count_ - 1 - depth]; }
  // Drops values until n remain.
  void Truncate(uint32_t n);
  // Grows the array to capacity slots (never shrinks); false on failure.
  bool Reserve(uint32_t capacity);

  // The slot array and a count set after pushes and pops made in place by
  // the instruction loop (which keeps every vacated slot undefined).
  ScriptValue* slots() { return array_; }
  void SetCountInPlace(uint32_t n) { count_ = n; }

  // Doubles the array (128 slots first); false when it cannot.
  bool Grow();

  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  bool empty() const { return count_ == 0; }
  // The value depth places below the top (0 = top); undefined past the bottom.
  ScriptValue At(uint32_t depth) const;

 private:
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  ScriptValue* array_ = nullptr;
};

}  // namespace vxm
