// PoppedValue: one operand taken off the operand stack; the counted reference
// the stack handed over is dropped when it goes out of scope.
#pragma once

#include "core/script/script_runtime.h"
#include "core/script/script_value.h"
#include "core/script/value_stack.h"

namespace vxm {

class PoppedValue {
 public:
  explicit PoppedValue(ValueStack& stack) : value_(stack.Pop()) {}
  ~PoppedValue() { value_.Release(); }
  PoppedValue(const PoppedValue&) = delete;
  PoppedValue& operator=(const PoppedValue&) = delete;

  ScriptValue get() const { return value_.LookThrough(); }
  ScriptValue operator*() const { return get(); }
  // The word as popped: a named cell stays a cell (for ToObject, whose
  // wrapper of a bound text-field variable remembers the variable).
  ScriptValue raw() const { return value_; }

 private:
  ScriptValue value_;
};

// Pushes a copy of value; when the stack cannot grow every script stops.
inline void PushResult(ScriptRuntime& rt, ValueStack& stack, ScriptValue value) {
  if (!stack.Push(value)) rt.abortFlag = true;
}

// The same, but a named cell is pushed as the cell: the value of a variable
// that a text field shows carries the variable to the next operation. The
// cell holds its value counted, so the stack slot takes no count.
inline void PushResultKeepingCell(ScriptRuntime& rt, ValueStack& stack, ScriptValue value) {
  if (!value.IsCell()) return PushResult(rt, stack, value);
  if (!stack.Push(ScriptValue::Undefined())) {
    rt.abortFlag = true;
    return;
  }
  stack.Slot(0) = value;
}

}  // namespace vxm
