// Script BitmapData objects (class code 27) and the values natives accept
// as bitmaps, and the geometry arguments of the bitmap methods, read in
// 64-bit arithmetic and kept inside the range rectangles stay usable in.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/script/script_value.h"

namespace vxm {

class BitmapData;
class ScriptObject;
struct NativeCall;

// The record of a BitmapData object, else null.
BitmapData* BitmapDataOfObject(const ScriptObject* object);
// Gives object the record (its one reference), class code 27 and the
// finalizer that releases it; a record it held before is released.
void AttachBitmapDataRecord(ScriptObject* object, BitmapData* data);
// A BitmapData object, or a clip that shows an attached bitmap and that the
// running script may reach; else null.
BitmapData* BitmapDataFromValue(NativeCall* call, ScriptValue value);

// {trunc(x), trunc(x + width), trunc(y), trunc(y + height)} of an object
// with all four members; false otherwise.
bool ReadBitmapRect(NativeCall* call, ScriptValue value, SRect* out);
// (trunc(x), trunc(y)) of an object with both members; false otherwise.
bool ReadBitmapPoint(NativeCall* call, ScriptValue value, SPoint* out);

}  // namespace vxm
