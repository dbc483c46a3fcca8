// Variables through the scope chain of the running script context.
#pragma once

#include "core/script_value.h"

namespace vxm {

class Player;
class ScopeLink;
class ScriptObject;

// The running context's scope chain, or null.
ScopeLink* GetScopeChain(Player& player);

// Looks a name up on each object of the running context's scope chain, front
// first: 1 with the value in *out (borrowed) and the object that held it in
// *foundOn, else 0.
int LookupScopeVariable(Player& player, ScriptValue name, ScriptValue* out, ScriptObject** foundOn);

}  // namespace vxm
