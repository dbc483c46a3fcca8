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

#include "core/script/script_value.h"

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

// Whether a lookup of name in the running context may need what the missing
// activation would hold (its this, arguments or a parameter, in any case):
// then no kept answer of the chain behind it may serve.
bool NamedSlotsMayHold(PlayerCore& player, const ScriptContext* context, ScriptValue name);

// The value of a parameter read by name in a context running without its
// activation, found as the activation would give it; false when the name is
// no parameter or the read must take the general road.
bool ReadNamedSlot(PlayerCore& player, ScriptContext* context, ScriptValue name, ScriptValue* out);

// Makes the activation of a context running without it (this, arguments,
// then the parameters in order, as the call would have put them), in front
// of its chain; the context then runs as an ordinary call.
void MaterializeNamedSlots(PlayerCore& player, ScriptContext* context);

}  // namespace vxm
