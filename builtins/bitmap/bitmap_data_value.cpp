/*
 * Ties native bitmap records to script objects and reads bitmap, rectangle and point arguments
 * from script values. An object owns one reference to its record, which its finalizer gives back.
 * Bitmaps come either from such an object or from a clip showing one, and coordinates pass through
 * one clamping conversion before they become 32-bit.
 */
#include "builtins/bitmap/bitmap_data_value.h"

#include <cmath>

#include "builtins/bitmap/attached_bitmap.h"
#include "builtins/language/value_helpers.h"
#include "core/script/conversions.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/bitmapdata/bitmap_kernels.h"

namespace vxm {
namespace {

void ReleaseRecord(ScriptObject*, uintptr_t data) {
  if (data != 0) reinterpret_cast<BitmapData*>(data)->Release(nullptr);
}

bool ReadMember(NativeCall* call, ScriptObject* object, const char* name, double* out) {
  PropEntry* entry = object->GetPropertyByName(*call->player, name);
  // Only a missing member fails; one that is present but no number is converted, and a NaN from
  // that is handled by Side.
  if (entry == nullptr) return false;
  *out = ValueToNumber(*call->player, entry->value.LookThrough());
  return true;
}

// Truncation toward zero into the range of rectangle sides (NaN gives the
// lowest side, as a conversion to the lowest integer would).
int64_t Side(double d) {
  if (std::isnan(d)) return ClampRectSide(INT32_MIN);
  // Values this large are replaced before the cast, because converting a double outside the range
  // of int64_t is undefined.
  if (d < -1e12) return ClampRectSide(-(int64_t(1) << 40));
  if (d > 1e12) return ClampRectSide(int64_t(1) << 40);
  return ClampRectSide(int64_t(std::trunc(d)));
}

}  // namespace

BitmapData* BitmapDataOfObject(const ScriptObject* object) {
  if (object == nullptr || object->classCode() != kClassBitmapData) return nullptr;
  return reinterpret_cast<BitmapData*>(object->rare().nativeData);
}

void AttachBitmapDataRecord(ScriptObject* object, BitmapData* data) {
  // Read before the native data is overwritten, as the old record could not be reached afterwards.
  BitmapData* old = BitmapDataOfObject(object);
  object->SetNativeData(reinterpret_cast<uintptr_t>(data));
  object->SetFinalizer(&ReleaseRecord);
  object->setClassCode(kClassBitmapData);
  // Attaching the record an object already holds must not release it.
  if (old != nullptr && old != data) old->Release(nullptr);
}

BitmapData* BitmapDataFromValue(NativeCall* call, ScriptValue value) {
  value = value.LookThrough();
  if (value.IsObject()) return BitmapDataOfObject(value.Object());
  return AttachedBitmapOfClipValue(call, value);
}

bool ReadBitmapRect(NativeCall* call, ScriptValue value, SRect* out) {
  value = value.LookThrough();
  if (!value.IsObject()) return false;
  ScriptObject* object = value.Object();
  double x, y, w, h;
  if (!ReadMember(call, object, "x", &x) || !ReadMember(call, object, "y", &y) ||
      !ReadMember(call, object, "width", &w) || !ReadMember(call, object, "height", &h))
    return false;
  const int64_t left = Side(x), top = Side(y);
  // The far sides are trunc(left + width): a sum of doubles, never of wrapped integers.
  const int64_t right = Side(double(left) + w), bottom = Side(double(top) + h);
  out->xmin = int32_t(left);
  // A negative width gives an empty rectangle at left, so xmax is never below xmin.
  out->xmax = int32_t(right < left ? left : right);
  out->ymin = int32_t(top);
  out->ymax = int32_t(bottom < top ? top : bottom);
  return true;
}

bool ReadBitmapPoint(NativeCall* call, ScriptValue value, SPoint* out) {
  value = value.LookThrough();
  if (!value.IsObject()) return false;
  double x, y;
  if (!ReadMember(call, value.Object(), "x", &x) || !ReadMember(call, value.Object(), "y", &y)) return false;
  out->x = int32_t(Side(x));
  out->y = int32_t(Side(y));
  return true;
}

}  // namespace vxm
