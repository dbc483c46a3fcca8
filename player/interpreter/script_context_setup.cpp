/*
 * Gives a script context its this object and scope chain, and runs handler records as method
 * calls. An object or scope link gets its reference before GcStore puts it into the context.
 * BuildFrameScopeChain reads thisObject, so EnsureThisObject has to come first when frame code
 * needs that object in its chain. When no object can be made, thisObject stays null.
 */
#include "player/interpreter/script_context_setup.h"

#include "core/memory/garbage_collector.h"
#include "player/interpreter/broadcast.h"
#include "player/interpreter/event_names.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

void EnsureThisObject(Player& player, ScriptContext* context) {
  if (context->thisObject != nullptr) return;
  ScriptObject* object = NewScriptObject(player, 4);
  if (object == nullptr) return;
  object->SetFlag(kObjectActivation);
  object->AddRef();
  GcStore(context, &context->thisObject, object);
}

void MaterializeActivation(PlayerCore& player, ScriptContext* context) {
  if (context->activationOmitted == 0 || context->thisObject != nullptr) return;
  ScriptObject* object = NewScriptObject(player, 4);
  if (object == nullptr) return;
  // Refused at the heap's ceiling, the call goes on as it was.
  ScopeLink* link = PushScope(player, object, context->scopeChain, 0, 0);
  // Nothing in the context has changed yet, so activationOmitted stays set and a later call can
  // try again.
  if (link == nullptr) return;
  object->SetFlag(kObjectActivation);
  object->AddRef();
  GcStore(context, &context->thisObject, object);
  context->activationOmitted = 0;
  SetScopeChain(context, link);
}

void SetScopeChain(ScriptContext* context, ScopeLink* chain) {
  if (chain == context->scopeChain) return;
  // Counted before the old chain is released, because the new one may lead to it, as the link from
  // MaterializeActivation does.
  if (chain != nullptr) chain->AddRef();
  ScopeLink* old = context->scopeChain;
  GcStore(context, &context->scopeChain, chain);
  if (old != nullptr) old->Release();
}

void BuildFrameScopeChain(Player& player, ScriptContext* context, TimelineThread* target) {
  // Starts from null, so the context's former chain is replaced, not extended; an absent object is
  // simply skipped.
  ScopeLink* chain = nullptr;
  if (ScriptObject* global = player.GetGlobalObject(true)) chain = PushScope(player, global, chain, 0, 0);
  if (target != nullptr && target->scriptObject != nullptr) chain = PushScope(player, target->scriptObject, chain, 0, 0);
  if (context->thisObject != nullptr) chain = PushScope(player, context->thisObject, chain, 0, 0);
  SetScopeChain(context, chain);
}

void RunHandlerRecord(Player& player, ActionRecord* record) {
  TimelineThread* target = record->target;
  ScriptObject* object = target->scriptObject;
  if (object == nullptr) return;
  ScriptValue name = GetEventName(player, record->handler);
  if (!name.IsStringOrName()) return;
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr) return;
  // Taken before the call so that values already there survive: with 3 here and 1 left by the
  // call, Truncate goes from 4 back to 3.
  uint32_t depth = state->stack()->count();
  if (name.word == player.wellKnownName(Player::kNameOnChanged).word ||
      name.word == player.wellKnownName(Player::kNameOnScroller).word) {
    // Text-field events go to the field's listeners, the field as the argument.
    ScriptValue self;
    self.SetObject(player, object);
    BroadcastMessage(player, object, name, &self, 1, false);
  } else {
    CallFunctionAndRun(player, object, target, name, 0, nullptr);
  }
  // Whatever the call left is dropped.
  state->stack()->Truncate(depth);
}

}  // namespace vxm
