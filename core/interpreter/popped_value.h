// PoppedValue: one operand taken off the operand stack; the counted reference
// the stack handed over is dropped when it goes out of scope.
#pragma once

#include "core/script_runtime.h"
#include "core/script_value.h"
#include "core/value_stack.h"

namespace vxm {

class PoppedValue {
 public:
  explicit PoppedValue(ValueStack& stack) : value_(stack.Pop()) {}
  ~PoppedValue() { value_.Release(); }
  PoppedValue(const PoppedValue&) = delete;
  PoppedValue& operator=(const PoppedValue&) = delete;

  ScriptValue get() const { return value_.LookThrough(); }
  ScriptValue operator*() const { return get(); }

 private:
  ScriptValue value_;
};

// Pushes a copy of value; when the stack cannot grow every script stops.
inline void PushResult(ScriptRuntime& rt, ValueStack& stack, ScriptValue value) {
  if (!stack.Push(value)) rt.abortFlag = true;
}

}  // namespace vxm
