/*
 * Carries out try, throw, return and with through the shared throwing state, the context's scope
 * chain and the loop's next position or exit. Try, throw and return record their state in
 * cx.state.throwing, and TryUpkeepAndUnwind acts on it before an instruction runs.
 */
#include "player/actions/exception_actions.h"

#include "core/bytecode/action_format.h"
#include "core/script/conversions.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/popped_value.h"
#include "player/actions/try_records.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"

namespace vxm {


void OpTryHandler(ActionContext& cx) {
  TryDefinition def;
  if (!DecodeTry(cx.action, &def) || !def.complete) return cx.EndBlock();
  ScriptValue name = ScriptValue::Undefined();
  // The name stays undefined when the caught value goes to a register.
  if ((def.flags & kTryCatchInRegister) == 0 && def.catchName != nullptr) name = cx.player.InternCString(def.catchName);
  BeginTry(cx.player, cx.context, def, cx.action.next, name, cx.state.throwing);
}

void OpThrowHandler(ActionContext& cx) {
  ExecuteThrow(cx.state.throwing, cx.context);
}

void OpReturnHandler(ActionContext& cx) {
  if (ExecuteReturn(cx.state.throwing, cx.context)) cx.exit = ActionExit::kReturn;
}

void OpWithHandler(ActionContext& cx) {
  OperandReader operands = cx.Operands();
  uint32_t bodySize = operands.U16();
  if (operands.overrun()) return cx.EndBlock();
  PoppedValue value(cx.stack);
  ScriptObject* object = ToObject(cx.player, *value);
  ScopeLink*& chain = cx.context->scopeChain;
  uint32_t start = cx.action.next;
  uint32_t end = start + bodySize;
  // Without an object or a chain, or with the chain full, the body is skipped: a start of 100 and
  // a size of 20 continue at 120.
  if (object == nullptr || chain == nullptr || ScopeLink::Length(chain) >= kMaxScopeLinks) {
    if (end > cx.blockLength) return cx.EndBlock();
    cx.next = end;
    return;
  }
  ScopeLink* pushed = PushScope(cx.player, object, chain, start, end);
  if (pushed == nullptr || pushed == chain) return;
  // The new head gains its reference before the old one is released. Since chain refers to the
  // context's own field, the store changes the scope seen by the following instructions.
  pushed->AddRef();
  chain->Release();
  GcStore(cx.context, &chain, pushed);
}

bool TryUpkeepAndUnwind(ActionContext& cx, uint32_t position) {
  // Upkeep comes first so that records finished at this position are gone before unwinding looks
  // for a handler.
  UpkeepTryRecords(cx.state.throwing, cx.context, position);
  UnwindStep step = Unwind(cx.player, cx.state.throwing, cx.context, &cx.context->scopeChain, cx.registers);
  switch (step.kind) {
    case UnwindStep::kContinue:
      return true;
    case UnwindStep::kJump:
      if (step.target >= cx.blockLength) {
        cx.exit = ActionExit::kEndBlock;
        return false;
      }
      cx.next = step.target;
      return true;
    case UnwindStep::kReturnComplete:
      cx.exit = ActionExit::kReturn;
      return false;
    default:
      // Other steps leave the block with cx.exit as it was.
      return false;
  }
}

}  // namespace vxm
