/*
 * Turns a script value into a plain rectangle, point or matrix record. The value is first looked
 * through to its object, then the members are fetched by name in a fixed order and written
 * straight into the caller's record. Rectangles and points share the reading of x and y. A value
 * that is not an object leaves the record untouched.
 */
#include "player/script_clips/geometry_readers.h"

#include "core/script/conversions.h"
#include "core/base/double_helpers.h"
#include "core/base/float_to_int.h"
#include "core/base/matrix.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"

namespace vxm {

namespace {

// The own member's number; false when the object lacks it.
bool ReadMember(ScriptRuntime& rt, ScriptObject* object, const char* name, double* out) {
  // The entry's value is looked through before conversion, so the number comes from what it stands
  // for. *out keeps its old content when the entry is missing.
  PropEntry* entry = object->GetPropertyByName(rt, name);
  if (entry == nullptr) return false;
  *out = ValueToNumber(rt, entry->value.LookThrough());
  return true;
}

int32_t Truncated(double d) { return TruncateInt32(TruncateTowardZero(d)); }

// The object's x and y members, each truncated; false at the first one missing.
bool ReadCorner(ScriptRuntime& rt, ScriptObject* object, int32_t* x, int32_t* y) {
  double d = 0;
  if (!ReadMember(rt, object, "x", &d)) return false;
  *x = Truncated(d);
  if (!ReadMember(rt, object, "y", &d)) return false;
  *y = Truncated(d);
  return true;
}

ScriptObject* ObjectOf(ScriptValue value) {
  value = value.LookThrough();
  return value.IsObject() ? value.Object() : nullptr;
}

}  // namespace

int ReadRectObject(ScriptRuntime& rt, ScriptValue value, ScriptRectRecord* out) {
  ScriptObject* object = ObjectOf(value);
  if (object == nullptr) return 0;
  if (!ReadCorner(rt, object, &out->x, &out->y)) return 0;
  double d = 0;
  // The right and bottom sides are trunc(left + width) and trunc(top + height).
  if (!ReadMember(rt, object, "width", &d)) return 0;
  // The sum starts from the x already truncated: x = -3 and width = 2.5 give trunc(-0.5) = 0, so
  // the width is 0 - (-3) = 3, not 2. The 64-bit subtraction keeps sides far apart from
  // overflowing before the cast.
  out->width = static_cast<int32_t>(int64_t{Truncated(out->x + d)} - out->x);
  if (!ReadMember(rt, object, "height", &d)) return 0;
  out->height = static_cast<int32_t>(int64_t{Truncated(out->y + d)} - out->y);
  return 1;
}

int ReadPointObject(ScriptRuntime& rt, ScriptValue value, ScriptPointRecord* out) {
  ScriptObject* object = ObjectOf(value);
  if (object == nullptr) return 0;
  return ReadCorner(rt, object, &out->x, &out->y) ? 1 : 0;
}

int ReadMatrixObject(ScriptRuntime& rt, ScriptValue value, SMatrix* out, bool version8Rules) {
  ScriptObject* object = ObjectOf(value);
  if (object == nullptr) return 0;
  // Identity comes first because the setters below replace one term at a time; after a failed read
  // the terms not reached keep their identity values.
  SMatrix::SetIdentity(out, version8Rules);
  double d = 0;
  if (!ReadMember(rt, object, "a", &d)) return 0;
  SMatrix::SetA(out, d);
  if (!ReadMember(rt, object, "b", &d)) return 0;
  SMatrix::SetB(out, d);
  if (!ReadMember(rt, object, "c", &d)) return 0;
  SMatrix::SetC(out, d);
  if (!ReadMember(rt, object, "d", &d)) return 0;
  SMatrix::SetD(out, d);
  // The translation is given in pixels and kept in twips.
  if (!ReadMember(rt, object, "tx", &d)) return 0;
  // For example, 1.28 pixels times 20 is 25.6, kept as 25 twips.
  out->tx = TruncateToLow32(d * 20);
  if (!ReadMember(rt, object, "ty", &d)) return 0;
  out->ty = TruncateToLow32(d * 20);
  return 1;
}

}  // namespace vxm
