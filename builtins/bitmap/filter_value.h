// Script filter objects (class codes 28 to 36) and the BitmapData methods
// that run them: applyFilter and generateFilterRect.
#pragma once

#include "core/base/geometry.h"
#include "core/script/script_value.h"

namespace vxm {

class BitmapData;
class BitmapFilter;
class ScriptObject;
struct NativeCall;

// The native filter of a filter object, else null.
BitmapFilter* FilterOfObject(const ScriptObject* object);
BitmapFilter* FilterOfValue(ScriptValue value);

// The rectangle the filter's output covers for rect (clipped to bitmap);
// false when value is no filter.
bool FilterRectOfValue(NativeCall* call, ScriptValue value, const BitmapData* bitmap, const SRect& rect, SRect* out);
// applyFilter: filters sourceRect of source into dest so that the output
// keeps its registration with the source, the rectangle's corner on
// destPoint. 0; -5 when value is no filter; -6 when the filter failed.
int ApplyFilterValue(NativeCall* call, ScriptValue value, BitmapData* dest, BitmapData* source, const SRect& sourceRect,
                     const SPoint& destPoint);

}  // namespace vxm
