// Reading object.name: the prototype walk with super stepping, access
// decisions, attributes hidden by version, getters and __resolve.
// Clip objects answer their special names through the player's own lookup.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class ScriptObject;
class ScriptRuntime;

enum LookupFlag : int {
  kLookupResolve = 1,  // lets __resolve answer a name that is not found
  // A property held in a named cell (a variable a text field shows) gives
  // the cell itself, so that an object made from the value knows the
  // variable (its `scroll` and `maxscroll` reach the field).
  kLookupKeepCell = 2,
};

// Getters nested deeper than this are not called again.
constexpr int kMaxGetterNesting = 64;

// 1 when a value was produced into *out, 0 when the name was not found (out
// untouched). Names compare through case-folded twins. holder, when given,
// receives from version 7 the object of the chain just before the holder of
// the property. The value is borrowed: the caller copies it to keep it.
int GetMember(ScriptRuntime& rt, ScriptObject* object, ScriptValue name, ScriptValue* out,
              int flags, ScriptObject** holder);
// The same with exact name comparison.
int GetMemberCaseSensitive(ScriptRuntime& rt, ScriptObject* object, ScriptValue name,
                           ScriptValue* out, int flags, ScriptObject** holder);
// The twin that the current target clip's case flag picks.
int GetMemberForTarget(ScriptRuntime& rt, ScriptObject* object, ScriptValue name,
                       ScriptValue* out, int flags, ScriptObject** holder);
// Interns name for the current target clip's movie version first.
int GetMemberByCName(ScriptRuntime& rt, ScriptObject* object, const char* name, ScriptValue* out,
                     int flags, ScriptObject** holder);

}  // namespace vxm
