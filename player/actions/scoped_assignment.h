// Assigning a variable along a resolved scope chain, as the interpreter's
// variable writes do from a clip: clip properties by name, the first scope
// object that has the variable (or inherits a setter for it), else the last
// entry — or the one before it when the last is the global object, which
// never receives a new variable.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class PlayerCore;
class ScopeLink;
class ScriptObject;
class TimelineThread;

// The object that receives the assignment (null when no scope object is
// reachable); clip property names of clip objects are set at once and give
// the clip's object. oldRules (movies below version 5) turns the clip
// property rule off.
ScriptObject* AssignAlongChain(PlayerCore& player, ScopeLink* chain, ScriptValue name, ScriptValue value,
                               bool oldRules, const ScriptObject* global);
// The same over a resolved list of scope objects (null entries are skipped).
ScriptObject* AssignAlongObjects(PlayerCore& player, ScriptObject* const* objects, int count, ScriptValue name,
                                 ScriptValue value, bool oldRules, const ScriptObject* global);

// A variable assignment from clip (null: level 0) as the interpreter's
// variable writes make it: a name or a variable path ("/a:x", "_root.a.x")
// along the clip's scope, passing over objects the running context may not
// reach. The object that received it, or null.
ScriptObject* SetScopedVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptValue value);
// A text field's text written into its variable: the text as a string for
// the clip's movie version, the name interned for the running version.
ScriptObject* SetVariableFromText(PlayerCore& player, TimelineThread* clip, const char* name, const char* text);

}  // namespace vxm
