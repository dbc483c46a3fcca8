/*
 * Builds the array a script function sees as its arguments and serves it lazily through one getter
 * and setter pair per player. Setup creates the two function objects once and hands them to the
 * player; both lead to the same native, which tells them apart by method index. That native works
 * on whichever context is on top of the display list's stack, so the cached array belongs to a
 * single call.
 */
#include "player/interpreter/arguments_object.h"

#include "core/memory/garbage_collector.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/native_call.h"
#include "core/script/rare_fields.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"

namespace vxm {

namespace {

constexpr uint32_t kHiddenFixed = kAttrDontEnum | kAttrDontDelete;

ScriptValue FunctionValue(ScriptObject* f) {
  return f != nullptr ? ScriptValue::Tagged(f, kTagObject) : ScriptValue::Null();
}

}  // namespace

ScriptObject* MakeArgumentsObject(Player& player, ScriptContext* context) {
  uint32_t argc = context != nullptr && context->arguments != nullptr ? context->argumentCount : 0;
  ScriptObject* array = NewArrayObject(player, argc);
  if (array == nullptr) return nullptr;
  for (uint32_t i = 0; i < argc; ++i) array->AppendElement(player, context->arguments[i], 0);
  // Without a context the result is an empty array that has neither callee nor caller.
  if (context == nullptr) return array;
  ScriptContext* below = context->previous;
  // Only kinds 1 and 2 count as function contexts; with kind 0 below, or nothing below, caller
  // becomes null.
  ScriptObject* caller =
      below != nullptr && (below->kind == 1 || below->kind == 2) ? below->calledFunction : nullptr;
  array->PutProperty(player, player.wellKnownName(Player::kNameCallee), FunctionValue(context->calledFunction),
                     kHiddenFixed);
  array->PutProperty(player, player.wellKnownName(Player::kNameCaller), FunctionValue(caller), kHiddenFixed);
  return array;
}

void ArgumentsAccessor(NativeCall* call) {
  Player& player = *call->player;
  ScriptContext* context = player.displayList().contextTop;
  if (context == nullptr) return;
  if (call->methodIndex == 0) {
    // Undefined doubles as the "not made yet" mark: after a script assigns undefined, the next
    // read builds a fresh array from the context's arguments.
    if (context->argumentsObject.IsUndefined()) {
      ScriptObject* made = MakeArgumentsObject(player, context);
      if (made == nullptr) return;
      context->argumentsObject.AssignField(player.collector(), context, ScriptValue::Tagged(made, kTagObject));
    }
    call->result = context->argumentsObject;
    // The result takes its own reference, besides the one the context's field keeps.
    call->result.AddRef();
  } else if (call->methodIndex == 1) {
    ScriptValue value = call->argc > 0 ? call->argv[0] : ScriptValue::Undefined();
    context->argumentsObject.AssignField(player.collector(), context, value);
    call->result = value;
    call->result.AddRef();
  }
}

bool EnsureArgumentsAccessors(Player& player) {
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr) return false;
  if (state->argumentsAccessorsMade) return true;
  ScriptObject* getter = NewScriptObject(player, 4);
  ScriptObject* setter = NewScriptObject(player, 4);
  // Returning before the flag is set lets a later call try again.
  if (getter == nullptr || setter == nullptr) return false;
  // The player's own pair, shared by the movies of every domain: no security
  // context of its own, so each call runs in (and builds the arguments
  // object for) the caller's context.
  for (ScriptObject* accessor : {getter, setter}) {
    accessor->SetSecurityContext(nullptr);
    accessor->SetEffectiveContext(nullptr);
  }
  getter->SetNativeDispatcher(&ArgumentsAccessor);
  // This number arrives as methodIndex in ArgumentsAccessor: 0 reads, 1 writes.
  getter->SetNativeData(0);
  setter->SetNativeDispatcher(&ArgumentsAccessor);
  setter->SetNativeData(1);
  player.SetArgumentsAccessors(ScriptValue::Tagged(getter, kTagObject), ScriptValue::Tagged(setter, kTagObject));
  state->argumentsAccessorsMade = true;
  return true;
}

}  // namespace vxm
