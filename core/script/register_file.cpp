/*
 * Moves values between the operand stack and registers with their reference counts kept balanced:
 * Write takes a count of its own, and code that pops a value releases the count that came with it.
 */
#include "core/script/register_file.h"

#include "core/memory/garbage_collector.h"
#include "core/script/script_heap.h"
#include "core/script/value_stack.h"

namespace vxm {

bool RegisterFile::Write(uint32_t index, ScriptValue value) {
  if (!Valid(index)) return false;
  ScriptValue v = value.LookThrough();
  if (collector != nullptr) {
    // Counted before the old value is released, so storing a value over itself can't drop its last
    // count.
    v.AddRef();
    values[index].ReleaseRef();
    GcBarrier(collector, values, v.word);
    values[index] = v;
  } else {
    values[index].Assign(v);
  }
  return true;
}

bool DuplicateTop(ValueStack& stack) { return stack.Push(stack.Peek()); }

bool SwapTop(ValueStack& stack) {
  ScriptValue a = stack.Pop();
  ScriptValue b = stack.Pop();
  bool ok = stack.Push(a) && stack.Push(b);
  // The pushes took their own counts; drop the ones the pops handed over.
  a.ReleaseRef();
  b.ReleaseRef();
  return ok;
}

bool CopyToRegister(ValueStack& stack, RegisterFile& registers, uint32_t index,
                    bool nextIsDrop) {
  if (!registers.Valid(index)) return false;
  if (!nextIsDrop) {
    registers.Write(index, stack.Peek());
    return false;
  }
  ScriptValue top = stack.Pop();
  registers.Write(index, top);
  top.ReleaseRef();
  return true;
}

}  // namespace vxm
