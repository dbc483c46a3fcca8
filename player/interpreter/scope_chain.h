// Variables through the scope chain of the running script context.
#pragma once

#include "player/interpreter/scope_lookup_cache.h"
#include "core/script/prop_entry.h"
#include "core/script/script_value.h"

namespace vxm {

class PlayerCore;
class ScopeLink;
class ScriptObject;

class TimelineThread;

// The running context's scope chain, or null.
ScopeLink* GetScopeChain(PlayerCore& player);

// The objects a variable name is searched on for clip (null: level 0), front
// first, at most kMaxScopeLinks; entries that are gone are null. Old-movie
// mode: the clip's object only. With a running chain, its objects, with the
// timeline entry (second to last of three or more) replaced by the clip's
// own object; else the clip's object and then the global object.
int GetScopeObjects(PlayerCore& player, TimelineThread* clip, ScriptObject** out);
// The same for looking up or assigning name, an interned name without path
// characters: a call running without its activation makes it only when the
// activation would hold the name.
int GetScopeObjectsForName(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject** out);

// The full lookup of LookupScopeVariable, without the scope lookup cache's
// first probe.
int WalkScopeForVariable(PlayerCore& player, ScriptValue name, ScriptValue* out, ScriptObject** foundOn);

// Looks a name or variable path up along the scope objects of the running
// instruction's target: 1 with the value in *out (borrowed) and the object that held it in
// *foundOn, else 0. A kept answer of the scope lookup cache settles it at
// once (no path test, no walk).
inline int LookupScopeVariable(PlayerCore& player, ScriptValue name, ScriptValue* out, ScriptObject** foundOn) {
  const InterpreterState* state = player.interpreter;
  const TimelineThread* target = state != nullptr ? state->currentTarget : nullptr;
  if (target != nullptr) {
    if (const ScopeAnswer* answer = ProbeScopeAnswer(player, target, name)) {
      *out = answer->entry->value.LookThrough();
      if (foundOn != nullptr) *foundOn = answer->holder;
      return 1;
    }
  }
  return WalkScopeForVariable(player, name, out, foundOn);
}

}  // namespace vxm
