// The names a for-in loop walks: an object's enumerable names and those of
// its prototypes (each name once), and the instance names of a clip's
// children. OpEnumerateVariable and OpEnumerateObject push them.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class ScriptObject;
class ScriptRuntime;
class TimelineThread;
class ValueStack;

// Pushes every enumerable name of the object and its prototype chain, a
// name equal to one pushed before (by the case rule) only once. A chain of
// more than 256 objects stops after the 257th and sets the abort flag.
void EnumerateNames(ScriptRuntime& rt, ScriptObject* object, ValueStack& stack);

// The whole walk of a value after the end marker: a clip's child names then
// its script object, an object's names, nothing for other values.
void EnumerateValue(ScriptRuntime& rt, ScriptValue value, ValueStack& stack);

}  // namespace vxm
