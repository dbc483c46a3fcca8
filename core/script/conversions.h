// Conversions of script values and the comparison operators, with the
// version rules of the runtime's switches: the current target clip's case
// flag, the running context's version and its old-movie mode.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class ScriptObject;
class ScriptRuntime;
class ScriptString;

enum PrimitiveHint : int {
  kHintDefault = 0,
  kHintNumber = 1,
  kHintString = 2,
};

bool ToBoolean(ScriptRuntime& rt, ScriptValue v);
// With convert set the old-movie leniency is off and undefined and null give
// NaN in every version.
double ToNumber(ScriptRuntime& rt, ScriptValue v, bool convert = false);
// NaN and infinities give 0; other values are truncated and reduced modulo
// 2^32 whatever their sign and size.
int32_t ToInt32(double d);
int32_t ValueToInt32(ScriptRuntime& rt, ScriptValue v);
inline double ValueToNumber(ScriptRuntime& rt, ScriptValue v) { return ToNumber(rt, v, false); }

// New MemAlloc narrow text (caller frees); null only on allocation failure.
char* ValueToCString(ScriptRuntime& rt, ScriptValue v);
// The value as a script string; the runtime's empty string when none.
ScriptString* ValueToScriptString(ScriptRuntime& rt, ScriptValue v);

// 1 when *out is not an object. Objects call toString or valueOf.
int ToPrimitive(ScriptRuntime& rt, ScriptValue v, ScriptValue* out, int hint);
// The object a value stands for (primitives wrapped); null for undefined,
// null, vanished clips and failures.
ScriptObject* ToObject(ScriptRuntime& rt, ScriptValue v);
// The wrapper object of a number, string or boolean. 1 when *out holds an
// object (also when v already was one), 0 for undefined, null and failures.
int WrapPrimitive(ScriptRuntime& rt, ScriptValue v, ScriptValue* out);
// The primitive that a Number, Boolean or String object wraps; undefined for
// other objects.
ScriptValue WrappedValue(const ScriptObject* object);

// The interned name used as a property key (a name is its own key).
ScriptValue ValueToNameSlow(ScriptRuntime& rt, ScriptValue v);
inline ScriptValue ValueToName(ScriptRuntime& rt, ScriptValue v) {
  return v.Tag() == kTagName ? v : ValueToNameSlow(rt, v);
}
// The interned type name of typeof.
ScriptValue TypeOf(ScriptRuntime& rt, ScriptValue v);

// 1 true, 0 false, -1 undefined (NaN involved).
int LessThan(ScriptRuntime& rt, ScriptValue a, ScriptValue b);
bool ValuesEqual(ScriptRuntime& rt, ScriptValue a, ScriptValue b);
bool StrictEquals(ScriptRuntime& rt, ScriptValue a, ScriptValue b);

}  // namespace vxm
