// Exceptions of running bytecode: the try records of a script context, the
// throw and return operations and the unwinding that the interpreter loop
// asks for before every instruction. Positions are offsets within the
// running record's block (the same positions as with-scope ranges), so they
// stay valid when a record resumes behind a call.
#pragma once

#include <cstdint>

#include "core/memory/gc_object.h"
#include "core/script/script_value.h"

namespace vxm {

class ScopeLink;
class ScriptContext;
class ScriptRuntime;
class ValueStack;
struct RegisterFile;
struct TryDefinition;

enum UnwindState : uint32_t {
  kUnwindNone = 0,
  kUnwindThrow = 1,   // a thrown value waits on the unwind stack
  kUnwindReturn = 2,  // a return runs through finally bodies; its value is on top
};

struct TryRecord : GcObject {
  uint32_t protectedStart = 0;  // the try body, or the catch body once entered
  uint32_t protectedEnd = 0;
  uint32_t catchStart = 0;  // 0: no catch (or it has been entered)
  uint32_t catchEnd = 0;
  uint32_t finallyStart = 0;  // 0: no finally
  uint32_t finallyEnd = 0;
  uint32_t stackDepth = 0;
  int32_t catchRegister = -1;  // -1: the caught value goes into catchName
  bool inFinally = false;      // the finally runs because of a throw or a return
  uint32_t savedUnwind = kUnwindNone;
  ScriptContext* owner = nullptr;
  TryRecord* next = nullptr;  // the enclosing record
  ScriptValue catchName = ScriptValue::Undefined();

  bool HasCatch() const { return catchStart != 0; }
  bool HasFinally() const { return finallyStart != 0; }
};

// The player's side of unwinding: its state and its two stacks.
struct ThrowState {
  uint32_t unwind = kUnwindNone;
  ValueStack* operands = nullptr;
  ValueStack* thrown = nullptr;
};

// The innermost try record of a context, or null.
TryRecord* InnermostTry(const ScriptContext* context);
// Forgets every try record of a context.
void ClearTryRecords(ScriptContext* context);
// Makes record the innermost one of the context.
void PushTryRecord(ScriptContext* context, TryRecord* record);

// OpTry decoded as def, its record ending at `next`; catchName is the
// interned name of the catch variable (unused with a catch register). False
// when no record was made (neither catch nor finally, or no memory).
bool BeginTry(ScriptRuntime& rt, ScriptContext* context, const TryDefinition& def, uint32_t next,
              ScriptValue catchName, ThrowState& state);

// OpThrow.
void ExecuteThrow(ThrowState& state, ScriptContext* context);

// OpReturn (its value on top of the operand stack). True when the block ends
// now; false when finally bodies run first (the state becomes kUnwindReturn).
bool ExecuteReturn(ThrowState& state, ScriptContext* context);

// Try-record upkeep before the instruction at position.
void UpkeepTryRecords(ThrowState& state, ScriptContext* context, uint32_t position);

// What the loop does next while unwinding.
struct UnwindStep {
  enum Kind {
    kContinue,        // nothing pending: run the instruction at the position
    kJump,            // continue at target (a catch or finally body)
    kLeaveBlock,      // a throw leaves this block (and context)
    kReturnComplete,  // the return completes: the block ends as for OpReturn
  } kind = kContinue;
  uint32_t target = 0;
};

// Decides for a pending throw or return. Catch scopes are put in front of
// *scopeChain; registers receive a value caught into a register.
UnwindStep Unwind(ScriptRuntime& rt, ThrowState& state, ScriptContext* context, ScopeLink** scopeChain,
                  RegisterFile& registers);

}  // namespace vxm
