// Variables through the scope chain of the running script context.
#pragma once

#include "core/script_value.h"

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

// Looks a name or variable path up along the scope objects of the running
// instruction's target: 1 with the value in *out (borrowed) and the object that held it in
// *foundOn, else 0.
int LookupScopeVariable(PlayerCore& player, ScriptValue name, ScriptValue* out, ScriptObject** foundOn);

}  // namespace vxm
