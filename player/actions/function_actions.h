// Handlers of function definitions and calls: OpDefineFunction(Ex) make a
// function object bound to its code, scope chain and constant pool;
// OpCallNamed, OpCallMember and the Construct forms hand the call to the
// player's CallFunction.
#pragma once

#include <cstdint>

#include "player/interpreter/action_context.h"
#include "player/interpreter/function_call.h"
#include "core/script/member_lookup.h"
#include "core/script/script_value.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"

namespace vxm {

struct ActionContext;

void OpDefineFunctionHandler(ActionContext& cx);
void OpCallNamedHandler(ActionContext& cx);
void OpConstructNamedHandler(ActionContext& cx);
void OpCallMemberHandler(ActionContext& cx);
void OpConstructMemberHandler(ActionContext& cx);

// OpCallNamed / OpConstructNamed with their operands already taken off the
// stack: an interned name and the requested argument count.
inline void CallNamedWith(ActionContext& cx, ScriptValue name, int32_t requestedArgc, bool construct) {
  // Never more arguments than the stack holds.
  uint32_t available = cx.stack.count();
  int argc = requestedArgc < 0                                    ? 0
             : static_cast<uint32_t>(requestedArgc) > available ? static_cast<int>(available)
                                                                : requestedArgc;
  int result = CallFunction(cx.player, nullptr, cx.target, name, argc, construct, nullptr, kLookupResolve, false);
  // After a call that ran natively: a record cancelled meanwhile ends the block.
  if (result == 0 && cx.record != nullptr && cx.record->actions == nullptr) cx.EndBlock();
}

}  // namespace vxm
