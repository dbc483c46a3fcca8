// The record that a script ColorTransform object (class code 37) holds, and
// its conversion to the renderer's colour transform.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class ScriptObject;
struct SColorTransform;

// The channel order of the record.
struct ColorTransformRecord {
  double redMultiplier = 1, redOffset = 0;
  double greenMultiplier = 1, greenOffset = 0;
  double blueMultiplier = 1, blueOffset = 0;
  double alphaMultiplier = 1, alphaOffset = 0;
};

// The record of a ColorTransform object, else null.
ColorTransformRecord* GetColorTransformRecord(const ScriptObject* object);
// Gives object a new record (class code 37, freed with the object); false
// without memory.
bool AttachColorTransformRecord(ScriptObject* object, const ColorTransformRecord& record);
// A ColorTransform value as the renderer's transform: multipliers x 256 and
// offsets truncated to 16 bits. False for any other value.
bool ValueToColorTransform(ScriptValue value, SColorTransform* out);

}  // namespace vxm
