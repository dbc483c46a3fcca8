// The device fonts a movie can ask about: the installed families as script
// strings (getFontList) and whether sub-pixel smoothing is on.
#pragma once

namespace vxm {

class ScriptObject;
class ScriptRuntime;

// Appends the name of every installed scalable family (names starting with
// '@' left out) to the array: UTF-8 strings from version 6, system
// code-page strings below.
void EnumDeviceFontNames(ScriptRuntime& rt, ScriptObject* array, int version);

// Whether the system smooths device text with coloured sub-pixels.
bool IsClearTypeOn();

}  // namespace vxm
