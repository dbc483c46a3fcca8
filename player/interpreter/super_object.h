// `super` of a call made on an object: a plain object whose super link is
// the object the call is made on, wrapped once more for each prototype step
// from that object to the holder of the called method. The steps are counted
// when the call is made; a call that runs without its activation makes the
// object only when its activation is made.
#pragma once

#include <cstdint>

namespace vxm {

class ScriptRuntime;
class ScriptObject;

// The prototype steps from thisObject to holder (the object just below the
// one that held the method, when the lookup reported one); 0 without a
// holder or when the walk does not reach it.
uint32_t SuperSteps(ScriptRuntime& rt, ScriptObject* thisObject, ScriptObject* holder);

// The super object of thisObject with steps more wraps, or null when it
// cannot be made.
ScriptObject* MakeSuperObject(ScriptRuntime& rt, ScriptObject* thisObject, uint32_t steps);

}  // namespace vxm
