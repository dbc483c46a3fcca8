#include "player/actions/try_records.h"

#include "core/memory/garbage_collector.h"
#include "core/script/register_file.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"

namespace vxm {

namespace {

void SetInnermost(ScriptContext* context, TryRecord* record) {
  StoreWithBarrier(context, reinterpret_cast<uintptr_t*>(&context->tryRecords),
                   reinterpret_cast<uintptr_t>(record));
}

void RemoveInnermost(ScriptContext* context) {
  TryRecord* record = InnermostTry(context);
  if (record != nullptr) SetInnermost(context, record->next);
}

// Drops the value below the top of a stack (an earlier thrown value that a
// newer one replaces).
void DropBelowTop(ValueStack& stack) {
  if (stack.count() < 2) return;
  ScriptValue top = stack.Pop();
  stack.Drop();
  stack.Push(top);
  top.Release();
}

// Cuts the operand stack back to depth, keeping the top value when asked.
void CutOperands(ValueStack& stack, uint32_t depth, bool keepTop) {
  if (!keepTop) {
    stack.Truncate(depth);
    return;
  }
  ScriptValue top = stack.Pop();
  stack.Truncate(depth);
  stack.Push(top);
  top.Release();
}

// A record abandoned while its finally runs: what the finally was to resume
// (a thrown value or a return value) goes too. newerThrow / newerReturn say
// that a newer value of that kind is on top of its stack and stays.
void AbandonFinally(ThrowState& state, ScriptContext* context, bool newerThrow, bool newerReturn) {
  TryRecord* record = InnermostTry(context);
  if (record->savedUnwind == kUnwindThrow) {
    if (newerThrow) {
      DropBelowTop(*state.thrown);
    } else {
      state.thrown->Drop();
    }
  } else if (record->savedUnwind == kUnwindReturn) {
    CutOperands(*state.operands, record->stackDepth, newerReturn);
  }
  RemoveInnermost(context);
}

// The chain head is held by the context (collected): the store goes
// through its write barrier.
void PushCatchScope(ScriptRuntime& rt, ScriptContext* context, ScopeLink** chain, ScriptObject* scope,
                    uint32_t start, uint32_t end) {
  ScopeLink* pushed = PushScope(rt, scope, *chain, start, end);
  if (pushed == nullptr || pushed == *chain) return;
  pushed->AddRef();
  if (*chain != nullptr) (*chain)->Release();
  GcStore(context, chain, pushed);
}

}  // namespace

TryRecord* InnermostTry(const ScriptContext* context) {
  return static_cast<TryRecord*>(context->tryRecords);
}

void ClearTryRecords(ScriptContext* context) { SetInnermost(context, nullptr); }

void PushTryRecord(ScriptContext* context, TryRecord* record) {
  GcStore(record, &record->next, InnermostTry(context));
  SetInnermost(context, record);
}

void ExecuteThrow(ThrowState& state, ScriptContext* context) {
  TryRecord* innermost = InnermostTry(context);
  if (innermost != nullptr && innermost->inFinally) {
    // The finally is abandoned together with what it was to resume.
    ScriptValue value = state.operands->Pop();
    AbandonFinally(state, context, false, false);
    state.thrown->Push(value);
    value.Release();
    state.unwind = kUnwindThrow;
    return;
  }
  ScriptValue value = state.operands->Pop();
  if (state.unwind == kUnwindReturn) {
    state.operands->Drop();
  } else if (state.unwind == kUnwindThrow) {
    state.thrown->Drop();
  }
  state.thrown->Push(value);
  value.Release();
  state.unwind = kUnwindThrow;
}

bool ExecuteReturn(ThrowState& state, ScriptContext* context) {
  TryRecord* innermost = InnermostTry(context);
  if (innermost != nullptr && !innermost->inFinally) {
    state.unwind = kUnwindReturn;
    return false;
  }
  if (innermost != nullptr) {
    // A return inside a finally cancels what the finally was to resume.
    AbandonFinally(state, context, false, true);
  } else if (state.unwind == kUnwindThrow) {
    state.thrown->Drop();
  }
  state.unwind = kUnwindNone;
  return true;
}

void UpkeepTryRecords(ThrowState& state, ScriptContext* context, uint32_t position) {
  TryRecord* innermost = InnermostTry(context);
  if (innermost != nullptr && innermost->inFinally && innermost->owner == context &&
      (position < innermost->finallyStart || position >= innermost->finallyEnd)) {
    state.unwind = innermost->savedUnwind;
    RemoveInnermost(context);
  }
  if (state.unwind != kUnwindNone) return;
  for (TryRecord* r = InnermostTry(context); r != nullptr; r = InnermostTry(context)) {
    if (r->inFinally || (position >= r->protectedStart && position < r->protectedEnd)) break;
    RemoveInnermost(context);
  }
}

UnwindStep Unwind(ScriptRuntime& rt, ThrowState& state, ScriptContext* context, ScopeLink** scopeChain,
                  RegisterFile& registers) {
  UnwindStep step;
  for (;;) {
    TryRecord* r = InnermostTry(context);
    if (state.unwind == kUnwindNone) return step;
    if (r != nullptr && r->inFinally) {
      // Reached from a nested call that threw or a return of this body:
      // the finally is abandoned and the unwinding goes on outwards.
      AbandonFinally(state, context, state.unwind == kUnwindThrow, state.unwind == kUnwindReturn);
      continue;
    }
    if (state.unwind == kUnwindReturn) {
      if (r == nullptr) {
        state.unwind = kUnwindNone;
        step.kind = UnwindStep::kReturnComplete;
        return step;
      }
      if (!r->HasFinally()) {
        RemoveInnermost(context);
        continue;
      }
      CutOperands(*state.operands, r->stackDepth, true);
    } else {
      if (r == nullptr) {
        step.kind = UnwindStep::kLeaveBlock;
        return step;
      }
      if (r->HasCatch()) {
        step.kind = UnwindStep::kJump;
        step.target = r->catchStart;
        ScriptValue caught = state.thrown->Pop();
        ScriptObject* scope = NewScriptObject(rt, 4);
        if (scope != nullptr) {
          if (r->catchRegister < 0) {
            scope->PutProperty(rt, r->catchName, caught, 0);
          } else {
            registers.Write(static_cast<uint32_t>(r->catchRegister), caught);
          }
          PushCatchScope(rt, context, scopeChain, scope, r->catchStart, r->catchEnd);
        }
        caught.Release();
        if (r->HasFinally()) {
          r->protectedStart = r->catchStart;
          r->protectedEnd = r->catchEnd;
          r->catchStart = 0;
          r->catchEnd = 0;
        } else {
          state.operands->Truncate(r->stackDepth);
          RemoveInnermost(context);
        }
        state.unwind = kUnwindNone;
        return step;
      }
      if (!r->HasFinally()) {
        RemoveInnermost(context);
        continue;
      }
      state.operands->Truncate(r->stackDepth);
    }
    step.kind = UnwindStep::kJump;
    step.target = r->finallyStart;
    r->inFinally = true;
    GcStore(r, &r->owner, context);
    r->savedUnwind = state.unwind;
    state.unwind = kUnwindNone;
    return step;
  }
}

}  // namespace vxm
