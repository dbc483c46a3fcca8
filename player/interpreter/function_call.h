// Calling functions from bytecode and from native code: finding the
// function, the nesting limits, construction links, native dispatch, and
// preparing a script function as a new script context that the interpreter
// loop then runs (no recursion on the machine stack for script calls).
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class Player;
class ScriptObject;
class TimelineThread;

// The argc arguments are on the operand stack (first argument on top) and
// are consumed. 1: a script function's context was pushed and the caller must
// run the interpreter; 0: the result (undefined on failure) was pushed, or
// scripts are aborted and nothing was touched.
int CallFunction(Player& player, ScriptObject* thisObject, TimelineThread* target, ScriptValue name, int argc,
                 bool isConstruct, ScriptObject* function, int lookupFlags, bool runConstructEvent);

// CallFunction, then the interpreter when a script function was prepared:
// the result is left on the operand stack either way. False when scripts are
// aborted (nothing is left).
bool CallFunctionAndRun(Player& player, ScriptObject* thisObject, TimelineThread* target, ScriptValue name,
                        int argc, ScriptObject* function);

// The name interned for the current target clip's movie version.
int CallMethodByName(Player& player, ScriptObject* thisObject, TimelineThread* target, const char* name,
                     int argc, bool isConstruct, ScriptObject* function, int lookupFlags, bool runConstructEvent);

}  // namespace vxm
