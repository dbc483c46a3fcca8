// Assigning a variable along a resolved scope chain, as the interpreter's
// variable writes do from a clip: clip properties by name, the first scope
// object that has the variable (or inherits a setter for it), else the last
// entry — or the one before it when the last is the global object, which
// never receives a new variable.
#pragma once

#include "core/script_value.h"

namespace vxm {

class PlayerCore;
class ScopeLink;
class ScriptObject;

// The object that receives the assignment (null when no scope object is
// reachable); clip property names of clip objects are set at once and give
// the clip's object. oldRules (movies below version 5) turns the clip
// property rule off.
ScriptObject* AssignAlongChain(PlayerCore& player, ScopeLink* chain, ScriptValue name, ScriptValue value,
                               bool oldRules, const ScriptObject* global);

}  // namespace vxm
