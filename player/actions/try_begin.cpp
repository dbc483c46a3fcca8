// OpTry: the try record of a decoded definition. Kept apart from the record
// list code because it reads the decoded operands.
#include "core/bytecode/action_format.h"
#include "core/memory/garbage_collector.h"
#include "player/actions/try_records.h"
#include "core/script/script_runtime.h"
#include "core/script/value_stack.h"

namespace vxm {

bool BeginTry(ScriptRuntime& rt, ScriptContext* context, const TryDefinition& def, uint32_t next,
              ScriptValue catchName, ThrowState& state) {
  if (!def.HasCatch() && !def.HasFinally()) return false;
  auto* record = new (rt.collector()) TryRecord();
  if (record == nullptr) return false;
  record->protectedStart = next;
  record->protectedEnd = next + def.trySize;
  // The ranges are half-open and adjacent. With next 100 and sizes 40, 20 and 10, the try covers
  // 100 to 140, the catch 140 to 160 and the finally 160 to 170; without a catch the finally
  // starts at 140.
  uint32_t after = record->protectedEnd;
  if (def.HasCatch()) {
    record->catchStart = record->protectedEnd;
    record->catchEnd = record->catchStart + def.catchSize;
    after = record->catchEnd;
  }
  if (def.HasFinally()) {
    record->finallyStart = after;
    record->finallyEnd = after + def.finallySize;
  }
  // Unwind cuts the operand stack back to this depth, discarding what the interrupted try body
  // left there.
  record->stackDepth = state.operands->count();
  if ((def.flags & kTryCatchInRegister) != 0) {
    record->catchRegister = def.catchRegister;
  } else {
    record->catchName.AssignField(rt.collector(), record, catchName);
  }
  // Linked last, once filled in, since this makes it the innermost record.
  PushTryRecord(context, record);
  return true;
}

}  // namespace vxm
