/*
 * Turns function definition records into script objects and passes call and construct opcodes on
 * to CallFunction. The definition handler decodes the record, moves the block past the body, links
 * a function with a fresh prototype, and either pushes the function or stores it under its name
 * through StoreDefinition. The call handlers share CallNamed and CallMember. Operands come off the
 * stack first, so the argument count is limited by what is left, and the arguments themselves stay
 * there for the call.
 */
#include "player/actions/function_actions.h"

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "core/script/conversions.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/popped_value.h"
#include "player/actions/scoped_assignment.h"
#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "core/script/scope_link.h"
#include "core/script/script_function.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

constexpr uint32_t kPutHidden = kAttrDontEnum | kAttrDontDelete;  // flags 3

// The arguments of a call: argc from its operand value, never more than the
// operand stack holds (missing arguments would read undefined anyway).
int ArgumentCount(ActionContext& cx, ScriptValue v) {
  // The operand values are already popped, so the stack count covers what can serve as arguments:
  // with 3 values left, a request for 10 gives 3 and a request for -1 gives 0.
  int32_t argc = ValueToInt32(cx.player, v);
  if (argc < 0) return 0;
  uint32_t available = cx.stack.count();
  return static_cast<uint32_t>(argc) > available ? static_cast<int>(available) : argc;
}

// After a call that ran natively: a record cancelled meanwhile ends the block.
void AfterCall(ActionContext& cx, int result) {
  if (result == 0 && cx.record != nullptr && cx.record->actions == nullptr) cx.EndBlock();
}

void CallNamed(ActionContext& cx, bool construct) {
  ValueStack& stack = cx.stack;
  if (!cx.state.fastPathsOff && stack.count() >= 2) {
    // An interned name over an integer count (the usual form): neither word
    // holds a reference or needs converting.
    ScriptValue& nameSlot = stack.Slot(0);
    ScriptValue& argcSlot = stack.Slot(1);
    if (nameSlot.Tag() == kTagName && argcSlot.Tag() == kTagInt) {
      ScriptValue name = nameSlot;
      int32_t requested = argcSlot.IntValue();
      nameSlot.SetUndefined();
      argcSlot.SetUndefined();
      // CallNamedWith bounds the argument count by the stack's count, so both operands must be
      // gone first: with 5 cells and a request for 9, it passes 3.
      stack.SetCountInPlace(stack.count() - 2);
      return CallNamedWith(cx, name, requested, construct);
    }
  }
  PoppedValue nameValue(cx.stack);
  PoppedValue argcValue(cx.stack);
  ScriptValue name = ValueToName(cx.player, *nameValue);
  int argc = ArgumentCount(cx, *argcValue);
  int result = CallFunction(cx.player, nullptr, cx.target, name, argc, construct, nullptr, kLookupResolve, false);
  AfterCall(cx, result);
}

void CallMember(ActionContext& cx, bool construct) {
  PoppedValue nameValue(cx.stack);
  PoppedValue objectValue(cx.stack);
  PoppedValue argcValue(cx.stack);
  int argc = ArgumentCount(cx, *argcValue);
  ScriptObject* object = ToObject(cx.player, *objectValue);
  // Nothing to call on: the arguments are still dropped and undefined is pushed in place of a
  // result, so the code after the call finds the one value it expects.
  if (object == nullptr) {
    cx.stack.Truncate(cx.stack.count() - static_cast<uint32_t>(argc));
    PushResult(cx.player, cx.stack, ScriptValue::Undefined());
    return;
  }
  ScriptValue name = (cx.player.caseSensitive() && (*nameValue).IsUndefined()) ? cx.player.emptyName()
                                                                                 : ValueToName(cx.player, *nameValue);
  // A method of a clip is called with that clip as target; for an object without a clip the
  // current target stays.
  auto* clip = static_cast<TimelineThread*>(object->GetDisplayObject());
  TimelineThread* target = clip != nullptr ? clip : cx.target;
  int result = CallFunction(cx.player, object, target, name, argc, construct, nullptr, kLookupResolve, false);
  AfterCall(cx, result);
}

// Where a named definition goes: a local of the running function, or a
// variable of the target.
void StoreDefinition(ActionContext& cx, ScriptValue name, ScriptValue function) {
  ScriptContext* context = cx.context;
  bool local = context->HasScopeObject() && context->ownsQueueAndBlocks != 0;
  // From version 6 on, a definition inside a running function becomes a property of the context's
  // thisObject that cannot be deleted, and it is dropped when there is no such object. While
  // bindingLibrary is set, the assignment along the target's scope below is used instead.
  if (cx.version >= 6 && local && !cx.player.bindingLibrary) {
    if (context->thisObject != nullptr) context->thisObject->PutProperty(cx.player, name, function, kAttrDontDelete);
    return;
  }
  ScriptObject* home = cx.target != nullptr ? cx.target->scriptObject : nullptr;
  if (home == nullptr) return;
  ScopeLink* chain = PushScope(cx.player, home, nullptr, 0, 0);
  if (chain == nullptr) return;
  chain->AddRef();
  AssignAlongChain(cx.player, chain, name, function, cx.oldRules, nullptr);
  chain->Release();
}

}  // namespace

void OpDefineFunctionHandler(ActionContext& cx) {
  const bool extended = cx.action.code == kOpDefineFunctionEx;
  FunctionDefinition def;
  if (!DecodeFunctionDefinition(cx.action, extended, &def) || !def.complete) return cx.EndBlock();
  // Summed in 64 bits so that a huge bodySize cannot wrap around and pass the test. With next at
  // 40 and a body of 25 the end is 65, which a block of 65 bytes accepts and one of 64 does not.
  uint64_t bodyEnd = uint64_t{cx.action.next} + def.bodySize;
  if (bodyEnd > cx.blockLength) return cx.EndBlock();
  // Set before anything is allocated: even when no object can be made, execution goes on behind
  // the body instead of running into it.
  cx.next = static_cast<uint32_t>(bodyEnd);
  ScriptObject* prototype = NewScriptObject(cx.player, 4);
  ScriptFunction* function = prototype != nullptr ? NewScriptFunction(cx.player) : nullptr;
  if (function == nullptr) return;
  ScriptValue functionValue;
  functionValue.SetObject(cx.player, function);
  functionValue.AddRef();  // counted while the links are made
  ScriptValue prototypeValue;
  prototypeValue.SetObject(cx.player, prototype);
  cx.player.SetObjectClassByName(function, "Function", true);
  cx.player.SetObjectClassByName(prototype, "Object", false);
  prototype->PutProperty(cx.player, cx.player.wellKnownName(Player::kNameConstructor), functionValue, kPutHidden);
  function->PutProperty(cx.player, cx.player.wellKnownName(Player::kNamePrototype), prototypeValue, kPutHidden);
  // The code: the record's operands (from the name) and the body.
  const uint32_t offset = static_cast<uint32_t>(cx.action.operands - cx.block);
  // With 12 operand bytes and a body of 25 the stored code is 37 bytes long, and it starts at the
  // operands, not at the opcode.
  const uint32_t length = cx.action.operandLength + def.bodySize;
  function->SetCode(cx.player, offset, cx.block, static_cast<int32_t>(cx.action.offset), length,
                    const_cast<void*>(cx.context->constantPool), nullptr, cx.context->scopeChain, extended ? 1 : 0);
  if (def.name == nullptr || def.name[0] == 0) {
    PushResult(cx.player, cx.stack, functionValue);
  } else {
    StoreDefinition(cx, cx.player.InternCString(def.name), functionValue);
  }
  functionValue.Release();
}

void OpCallNamedHandler(ActionContext& cx) { CallNamed(cx, false); }
void OpConstructNamedHandler(ActionContext& cx) { CallNamed(cx, true); }
void OpCallMemberHandler(ActionContext& cx) { CallMember(cx, false); }
void OpConstructMemberHandler(ActionContext& cx) { CallMember(cx, true); }

}  // namespace vxm
