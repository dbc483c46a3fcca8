// The time value that a Date object (class code 8) holds in its native-data
// word: the double's bits, so it needs no block of its own.
#pragma once

namespace vxm {

class ScriptObject;

// The object's time value; NaN for objects that are no Date.
double DateObjectTime(const ScriptObject* object);
// Makes the object a Date holding `time`.
void SetDateObjectTime(ScriptObject* object, double time);

}  // namespace vxm
