/*
 * Copies numbers and bitmap filters between native storage and script arrays. Filters are cloned
 * in both directions, so a script object and a native list do not share one filter. The functions
 * that build arrays hand them back through the call's result, while those that read arrays look
 * through the value first and stop if it is no object.
 */
#include "builtins/bitmap/filter_script_arrays.h"

#include "builtins/bitmap/filter_value.h"
#include "builtins/language/geometry_makers.h"
#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "render/filters/bitmap_filter.h"
#include "render/filters/filter_list.h"

namespace vxm {

bool ScriptArrayToFloats(Player& player, ScriptValue value, float* out, int count) {
  value = value.LookThrough();
  // On false, out is left untouched.
  if (!value.IsObject()) return false;
  ScriptObject* array = value.Object();
  const int32_t length = array->GetLength(player);
  for (int i = 0; i < count; ++i) {
    ScriptValue e = ScriptValue::Undefined();
    // The length test runs first, so GetElement is not asked past the end. An element that cannot
    // be read also gives 0: with count 4 and two elements, out[2] and out[3] are 0.
    out[i] = i < length && array->GetElement(player, i, &e) ? float(ValueToNumber(player, e)) : 0.0f;
  }
  return true;
}

void FloatsToScriptArray(NativeCall* call, const float* values, int count) {
  Player& player = *call->player;
  // A negative count would turn into a huge unsigned size, so it becomes 0.
  ScriptObject* array = NewArrayObject(player, uint32_t(count > 0 ? count : 0));
  if (array == nullptr) return;
  call->result.SetObject(player, array);
  for (int i = 0; i < count && values != nullptr; ++i) {
    ScriptValue v;
    v.SetNumber(player, values[i]);
    array->AppendElement(player, v, 0);
    v.Release();
  }
}

void FilterListToScriptArray(NativeCall* call, const FilterList& list) {
  Player& player = *call->player;
  ScriptObject* array = NewArrayObject(player, uint32_t(list.count));
  if (array == nullptr) return;
  ScriptValue arrayValue;
  arrayValue.SetObject(player, array);
  for (const BitmapFilter* f = list.head; f != nullptr; f = f->next) {
    // Each object is constructed through a copy of the call, so its result does not overwrite the
    // caller's, which is set once at the end.
    NativeCall maker = *call;
    maker.result = ScriptValue::Undefined();
    ScriptValue element = ScriptValue::Undefined();
    if (ConstructScriptClass(&maker, f->GetClassName(), nullptr, 0) && maker.result.IsObject()) {
      ScriptObject* object = maker.result.Object();
      BitmapFilter* copy = f->Clone();
      BitmapFilter* made = FilterOfObject(object);
      if (copy != nullptr && made != nullptr) {
        // The new object's own filter gives way to the copy.
        object->SetNativeData(reinterpret_cast<uintptr_t>(copy));
        // Deleted only after the object points to the copy, so it does not refer to a freed
        // filter.
        delete made;
      } else {
        delete copy;
      }
      element = maker.result;
    }
    // Appended even when undefined, so a failed filter does not shift the later ones.
    array->AppendElement(player, element, 0);
  }
  call->result = arrayValue;
}

void FilterListFromScriptArray(Player& player, ScriptValue value, FilterList* list) {
  // Cleared before the value is checked, so a value that is no object leaves an empty list.
  list->Clear();
  value = value.LookThrough();
  if (!value.IsObject()) return;
  ScriptObject* array = value.Object();
  for (int32_t i = 0; i < array->GetLength(player); ++i) {
    ScriptValue e = ScriptValue::Undefined();
    if (!array->GetElement(player, i, &e)) continue;
    if (BitmapFilter* f = FilterOfValue(e)) {
      if (BitmapFilter* copy = f->Clone()) list->Append(copy);
    }
  }
}

}  // namespace vxm
