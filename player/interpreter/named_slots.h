// Calls of functions of the older definition (parameters by name) that run
// without their activation object until something needs it. A body that
// can never reach its activation in any other way (no nested function, no
// local definition, no with or try, no deletion or enumeration by name, no
// jump into the middle of an instruction) reads its parameters from the
// call's argument array; any other use of the scope (a write, a walk of the
// chain, `this` or `arguments` by name, a parameter's kept answer, a call
// of a parameter by name) first makes the activation exactly as the call
// would have made it, and the call then goes on as an ordinary one.
#pragma once

#include <cstdint>

#include "core/script/name_lookup_epoch.h"
#include "core/script/script_function.h"
#include "core/script/script_string.h"
#include "core/script/script_value.h"
#include "player/player_core.h"
#include "player/timeline/action_queue.h"

namespace vxm {

class PlayerCore;
class ScriptContext;
class ScriptFunction;

// The most parameters such a call binds by name.
constexpr int kNamedSlotParams = 8;

// Whether the function's code (the older record form: name, parameters,
// body) has a body and parameters that let its calls start without their
// activation.
bool NamedSlotsFit(const uint8_t* code, uint32_t length);

// Interns the function's parameter names for version into its call header
// (kept there while the name-lookup epoch stands) when they are not there.
void InternSlotNames(PlayerCore& player, ScriptFunction* f, int version);
inline void KeepSlotNames(PlayerCore& player, ScriptFunction* f, int version) {
  const ScriptFunction::CallHeader& h = f->callHeader();
  if (h.paramNamesEpoch == NameLookupEpoch() && h.paramNamesVersion == version &&
      (h.paramCount == 0 || h.paramNames[h.paramCount - 1] != 0)) {
    bool all = true;
    for (uint32_t i = 0; i + 1 < h.paramCount; ++i) all = all && h.paramNames[i] != 0;
    if (all) return;
  }
  InternSlotNames(player, f, version);
}

// Keeps what the `super` of a call on thisObject is made of, for the
// activation to put when it is made (see super_object.h).
void KeepSlotSuper(ScriptRuntime& rt, ScriptContext* context, ScriptObject* thisObject, ScriptObject* holder);

// Whether a lookup of name in the running context may need what the missing
// activation would hold (its this, arguments, super or a parameter, in any
// case): then no kept answer of the chain behind it may serve.
bool NamedSlotsMayHoldSlow(PlayerCore& player, const ScriptContext* context, ScriptValue name);
// The same, at once for an interned name while the kept parameter names
// stand: the word itself under the exact rule, else its folded twin.
inline bool NamedSlotsMayHold(PlayerCore& player, const ScriptContext* context, ScriptValue name) {
  auto* f = static_cast<ScriptFunction*>(context->calledFunction);
  const ScriptFunction::CallHeader& h = f->callHeader();
  if (name.Tag() != kTagName || h.paramNamesEpoch != NameLookupEpoch() ||
      h.paramNamesVersion != context->slotNameVersion) {
    return NamedSlotsMayHoldSlow(player, context, name);
  }
  uint32_t n = h.paramCount;
  ScriptString* text = name.String();
  if (player.caseSensitive()) {
    for (uint32_t i = 0; i < n; ++i) {
      if (h.paramNames[i] == name.word) return true;
    }
  } else {
    ScriptString* twin = text->twin();
    if (twin == nullptr) return true;
    for (uint32_t i = 0; i < n; ++i) {
      if (h.paramNames[i] == 0 || ScriptValue::FromWord(h.paramNames[i]).String()->twin() == twin) return true;
    }
  }
  // this, super and arguments: names of no other length.
  uint32_t length = text->length();
  return (length == 4 || length == 5 || length == 9) && NamedSlotsMayHoldSlow(player, context, name);
}

// The value of a parameter read by name in a context running without its
// activation, found as the activation would give it; false when the name is
// no parameter or the read must take the general road.
bool ReadNamedSlot(PlayerCore& player, ScriptContext* context, ScriptValue name, ScriptValue* out);

// ReadNamedSlot's quick road: `this` or a parameter named by exactly the
// interned word kept for it (no other case), while the kept names stand and
// the running context is the one the activation would have.
inline bool NamedSlotValue(const PlayerCore& player, const ScriptContext* context, ScriptValue name,
                           ScriptValue* out) {
  const auto* f = static_cast<const ScriptFunction*>(context->calledFunction);
  const ScriptFunction::CallHeader& h = const_cast<ScriptFunction*>(f)->callHeader();
  if (name.Tag() != kTagName || h.paramNamesEpoch != NameLookupEpoch() || h.paramNamesVersion != context->slotNameVersion ||
      player.currentContext != context->slotCurrent || !player.runningIsCurrent() || player.boundVariableCount != 0) {
    return false;
  }
  if (name.word == player.thisName().word) {
    *out = context->slotThis;
    return true;
  }
  for (uint32_t i = 0, n = h.paramCount; i < n; ++i) {
    if (h.paramNames[i] == name.word) {
      *out = i < context->argumentCount ? context->arguments[i] : ScriptValue::Undefined();
      return true;
    }
  }
  return false;
}

// Makes the activation of a context running without it (this, arguments,
// then the parameters in order, as the call would have put them), in front
// of its chain; the context then runs as an ordinary call.
void MaterializeNamedSlots(PlayerCore& player, ScriptContext* context);

}  // namespace vxm
