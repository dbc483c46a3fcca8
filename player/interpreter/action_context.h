// ActionContext: what an action handler runs against — one instruction of
// the block of a queued record, with the player, its stacks, the running
// script context, the registers in force and the instruction's target.
// Handlers change where execution continues through `next` or `exit`.
#pragma once

#include <cstdint>

#include "core/bytecode/action_format.h"
#include "core/script/register_file.h"

namespace vxm {

class Player;
class ScriptContext;
class TimelineThread;
class ValueStack;
struct ActionRecord;
struct ConstantPool;
struct InterpreterState;

enum class ActionExit : uint8_t {
  kContinue,  // go on at `next`
  kEndBlock,  // leave the block (malformed record, jump outside the block)
  kReturn,    // OpReturn ended the block; its value is on the operand stack
};

struct ActionContext {
  Player& player;
  InterpreterState& state;  // unwind state (state.throwing), action counter
  ValueStack& stack;        // operand stack
  ValueStack& unwindStack;
  ScriptContext* context;   // kind, this object, scope chain, pool, try records
  ActionRecord* record;     // the queued record (its target, security context)
  RegisterFile registers;   // the context's registers, else the run's four
  const uint8_t* block;     // offset 0 of the block; offsets are stable for the
  uint32_t blockLength;     //   whole record, also after it resumed behind a call
  DecodedAction action;     // the instruction: code, operands, offset, next
  uint32_t next = 0;        // where execution continues (action.next by default)
  TimelineThread* target;   // the set target when set, else the record's target
  int version;              // movie version of the running record
  bool oldRules;            // version below 5 and frame or event code
  uint32_t skipCount = 0;   // records still to skip (frame-loaded tests)
  ActionExit exit = ActionExit::kContinue;

  // Continues at next + offset (a signed branch offset); a destination before
  // the block or at or past its end leaves the block.
  void JumpBy(int32_t offset);
  // Leaves the block after this instruction.
  void EndBlock() { exit = ActionExit::kEndBlock; }
  // The context's current constant pool, or null.
  ConstantPool* constantPool() const;
  void SetConstantPool(ConstantPool* pool);
  // Operand reader over this instruction's operands (bounded by the block).
  OperandReader Operands() const { return OperandReader(action.operands, action.operandLength); }
};

// One handler per opcode. A handler that pushes a script context (a script
// function call, OpRunFrame) just returns: the loop sees the new context,
// advances the record past the instruction and runs the new context first.
using ActionHandler = void (*)(ActionContext& cx);

}  // namespace vxm
