/*
 * Carries out the instructions that read, write, declare, delete and enumerate variables by name.
 * Each handler pops its operands, turns the name value into a name, and then works either on the
 * activation object of a local context or along the target's scope. Reads, writes and declarations
 * outside a local context also depend on whether the running context may reach the target's
 * object. Handlers that give a result push it, even when it is undefined.
 */
#include "player/actions/variable_actions.h"

#include "core/script/conversions.h"
#include "core/memory/mem_alloc.h"
#include "player/interpreter/action_context.h"
#include "player/script_clips/clip_properties.h"
#include "player/actions/library_actions.h"
#include "player/interpreter/name_enumeration.h"
#include "player/interpreter/named_slots.h"
#include "player/interpreter/popped_value.h"
#include "player/interpreter/scope_chain.h"
#include "player/actions/scoped_assignment.h"
#include "player/script_clips/target_paths.h"
#include "core/script/member_lookup.h"
#include "core/script/name_paths.h"
#include "core/script/prop_entry.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"

// Names and variable paths ("/a:b", "_root.a.b") resolve along the scope of
// the instruction's target.

namespace vxm {

namespace {

// Whether the running context may reach the target's object.
bool MayReachTarget(ActionContext& cx) {
  // A missing target or one without a script object counts as reachable, since there is no object
  // to protect.
  if (cx.target == nullptr || cx.target->scriptObject == nullptr) return true;
  return MayReach(cx.player, cx.target->scriptObject, 1);
}

bool HasPath(Player& player, ScriptValue name) {
  // The cheap test on the name comes first, so plain names are never converted to text.
  if (!NameHasPathCharacters(name)) return false;
  char* text = ValueToCString(player, name);
  bool path = text != nullptr && FindVariableSeparator(player, text) != nullptr;
  MemFree(text);
  return path;
}

void Assign(ActionContext& cx, ScriptValue name, ScriptValue value) { SetScopedVariable(cx.player, cx.target, name, value); }

// A variable by name or path from the target; undefined when not found.
bool ReadPathVariable(ActionContext& cx, ScriptValue name, ScriptValue* out) {
  return GetPathVariable(cx.player, cx.target, name, out, nullptr, kLookupResolve) == 1;
}

// Climbs past display objects that have no timeline or whose timeline belongs to another display
// object. The first real clip ends the search, even if its script object is null.
ScriptObject* ParentObject(TimelineThread* target) {
  if (target == nullptr || target->displayObject == nullptr) return nullptr;
  for (DisplayObject* o = target->displayObject->parent; o != nullptr; o = o->parent) {
    if (o->timeline != nullptr && o->timeline->displayObject == o) return o->timeline->scriptObject;
  }
  return nullptr;
}

}  // namespace

// Two things are needed: a scope object and ownership of the queue and blocks. A context with a
// scope object alone is treated like frame code.
bool IsLocalContext(const ScriptContext* context) {
  return context != nullptr && context->HasScopeObject() && context->ownsQueueAndBlocks != 0;
}

void OpReadVariableHandler(ActionContext& cx) {
  PoppedValue nameValue(cx.stack);
  ScriptValue name = ValueToName(cx.player, *nameValue);
  // The name first: the access test is the dearest part.
  if (name.word == cx.player.wellKnownName(Player::kNameParent).word && !IsLocalContext(cx.context) &&
      !MayReachTarget(cx)) {
    // An unreachable target still gives up its parent, found through the display list instead of a
    // variable lookup.
    ScriptValue parent;
    parent.SetObject(cx.player, ParentObject(cx.target));
    return PushResult(cx.player, cx.stack, parent);
  }
  ScriptValue result = ScriptValue::Undefined();
  // Named slots come before the scope, so a slot hides a variable of the same name.
  if (cx.context->namedSlots != 0 && ReadNamedSlot(cx.player, cx.context, name, &result)) {
    return PushResultKeepingCell(cx.player, cx.stack, result);
  }
  // The return value is not needed: result starts as undefined and is pushed as it stands if
  // nothing is found.
  GetPathVariable(cx.player, cx.target, name, &result, nullptr, kLookupResolve | kLookupKeepCell);
  PushResultKeepingCell(cx.player, cx.stack, result);
}

void OpWriteVariableHandler(ActionContext& cx) {
  // The value lies above its name on the stack, so it is popped first.
  PoppedValue value(cx.stack);
  PoppedValue nameValue(cx.stack);
  ScriptValue name = ValueToName(cx.player, *nameValue);
  if (!name.IsName()) return;
  // Local contexts skip the reach test. For other code without access three things can happen: a
  // clip property is set, a path is assigned, or a plain name is dropped without effect.
  if (!IsLocalContext(cx.context) && !MayReachTarget(cx)) {
    // Frame code of another domain may still set the clip properties of
    // the target (a known exception kept as it is).
    int index = GetUnderscorePropertyIndex(name);
    if (index >= 0) {
      SetClipPropertyFromValue(cx.player, cx.target, index, *value);
    } else if (HasPath(cx.player, name)) {
      // The path names the clip that is assigned and checked.
      Assign(cx, name, *value);
    }
    return;
  }
  Assign(cx, name, *value);
}

void OpDeclareLocalValueHandler(ActionContext& cx) {
  PoppedValue value(cx.stack);
  PoppedValue nameValue(cx.stack);
  ScriptValue name = ValueToName(cx.player, *nameValue);
  // In these contexts the variable goes straight onto the context's thisObject and cannot be
  // deleted later. Without that object the declaration is dropped; it does not fall back to the
  // target.
  if (IsLocalContext(cx.context) || IsLibraryBlockContext(cx.player, cx.context)) {
    if (cx.context->thisObject != nullptr) {
      cx.context->thisObject->PutProperty(cx.player, name, *value, kAttrDontDelete);
    }
    return;
  }
  if (MayReachTarget(cx)) Assign(cx, name, *value);
}

void OpDeclareLocalHandler(ActionContext& cx) {
  PoppedValue nameValue(cx.stack);
  ScriptValue name = ValueToName(cx.player, *nameValue);
  if (IsLocalContext(cx.context) || IsLibraryBlockContext(cx.player, cx.context)) {
    ScriptObject* activation = cx.context->thisObject;
    // Declaring without a value must not reset a variable: if x already holds 5 it keeps 5, and
    // only a missing slot is created as undefined.
    if (activation != nullptr && activation->FindSlotForVersion(cx.player, name) == nullptr) {
      activation->PutProperty(cx.player, name, ScriptValue::Undefined(), kAttrDontDelete);
    }
    return;
  }
  ScriptValue existing;
  // The same rule outside a local context, but here the whole scope is searched, so a variable
  // found further out also prevents the assignment.
  if (MayReachTarget(cx) && !ReadPathVariable(cx, name, &existing)) {
    Assign(cx, name, ScriptValue::Undefined());
  }
}

void OpDeleteVariableHandler(ActionContext& cx) {
  PoppedValue nameValue(cx.stack);
  ScriptValue name = ValueToName(cx.player, *nameValue);
  bool deleted = DeleteVariable(cx.player, cx.target, name);
  // The script gets true or false back, so the stack grows by one value in both cases.
  PushResult(cx.player, cx.stack, ScriptValue::Bool(deleted));
}

void OpEnumerateVariableHandler(ActionContext& cx) {
  PoppedValue nameValue(cx.stack);
  ScriptValue name = ValueToName(cx.player, *nameValue);
  // Undefined goes on the stack before the enumerated names and so lies beneath them as their end
  // mark. If the variable is not found, it is the only value pushed.
  PushResult(cx.player, cx.stack, ScriptValue::Undefined());
  ScriptValue value = ScriptValue::Undefined();
  if (!ReadPathVariable(cx, name, &value)) return;
  // The borrowed value is held while the walk may run script getters.
  ScriptValue held;
  held.InitCopy(value);
  EnumerateValue(cx.player, held, cx.stack);
  held.Release();
}

}  // namespace vxm
