// The instanceof test: is a class's prototype (or an interface it declares)
// on a value's prototype chain.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class ScriptRuntime;

// 1 or 0. Both values must be objects or clip references. More than 256
// steps set the abort flag and give 0.
int IsInstanceOf(ScriptRuntime& rt, ScriptValue value, ScriptValue classValue);

}  // namespace vxm
