// Where a plain variable name (no path) was last found along a clip's scope:
// the scope object that holds it and its entry. An answer is kept only when
// every object the walk passed is a plain object of the running context with
// no prototype, __resolve, super link or text-variable name, and the holder
// has the name as an own entry without attributes beyond the two basic ones;
// it holds while the name-lookup epoch stands and the scope is the same (the
// running context, its scope chain and call state, the clip, its object and
// depth, the case rule).
#pragma once

#include "core/script_value.h"

namespace vxm {

class PlayerCore;
class ScriptObject;
class TimelineThread;
struct PropEntry;

// The cached holder and entry of name for clip (null: level 0); false when
// no answer stands.
bool FindCachedScopeVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject** holder,
                             PropEntry** entry);

// Keeps the answer of a full walk over objects (as GetScopeObjects gave them
// for clip) that found name on objects[found], when it may be kept.
void RememberScopeVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject* const* objects,
                           int count, int found);

}  // namespace vxm
