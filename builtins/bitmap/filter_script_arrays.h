// Filters and numbers exchanged with script arrays: the filters property of
// clips (arrays of fresh filter objects holding copies) and the number
// arrays of the filter properties.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class Player;
struct FilterList;
struct NativeCall;

// out[i] = element i as a number (0 past the length) for i < count; false
// when value is no object.
bool ScriptArrayToFloats(Player& player, ScriptValue value, float* out, int count);
// The call's result becomes a new array of the count values.
void FloatsToScriptArray(NativeCall* call, const float* values, int count);

// The call's result becomes a new array with one new object of each
// filter's class holding a copy of the filter (undefined where the class
// cannot be made).
void FilterListToScriptArray(NativeCall* call, const FilterList& list);
// The list becomes copies of the filter objects among the array's elements
// (other elements are skipped).
void FilterListFromScriptArray(Player& player, ScriptValue value, FilterList* list);

}  // namespace vxm
