// Registers of a running script: the four frame registers of one interpreter
// run, or the register array of a function context; and the stack opcodes
// that move values between the operand stack and them.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class GarbageCollector;
class ValueStack;

constexpr uint32_t kFrameRegisterCount = 4;

struct RegisterFile {
  ScriptValue* values = nullptr;
  uint32_t count = 0;
  // Set for a function context's collected array: stores use the barrier.
  GarbageCollector* collector = nullptr;

  bool Valid(uint32_t index) const { return values != nullptr && index < count; }
  // Undefined for an index not below the count.
  ScriptValue Read(uint32_t index) const {
    return Valid(index) ? values[index] : ScriptValue::Undefined();
  }
  // Stores a counted copy; false (nothing stored) for an invalid index.
  bool Write(uint32_t index, ScriptValue value);
};

// OpDuplicateTop: pushes a copy of the top (undefined on an empty stack).
bool DuplicateTop(ValueStack& stack);
// OpSwapTop: pops a, pops b, pushes a, pushes b.
bool SwapTop(ValueStack& stack);
// OpCopyToRegister: with a valid index the top is copied into the register,
// or popped into it when the next record is OpDrop, which is then consumed.
// Returns true when that OpDrop was consumed.
bool CopyToRegister(ValueStack& stack, RegisterFile& registers, uint32_t index,
                    bool nextIsDrop);

}  // namespace vxm
