/*
 * Stores and reads a Date's time by copying the double's bits with memcpy, so no numeric
 * conversion takes place.
 */
#include "core/script/date_object.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/script/script_object.h"

namespace vxm {

static_assert(sizeof(uintptr_t) >= sizeof(double), "the time value lives in the native-data word");

double DateObjectTime(const ScriptObject* object) {
  if (object == nullptr || object->classCode() != kClassDate) return NAN;
  uint64_t bits = object->rare().nativeData;
  double time;
  std::memcpy(&time, &bits, sizeof time);
  return time;
}

void SetDateObjectTime(ScriptObject* object, double time) {
  uint64_t bits;
  std::memcpy(&bits, &time, sizeof bits);
  object->SetNativeData(static_cast<uintptr_t>(bits));
  // Without this class code DateObjectTime would answer NaN for the object.
  object->setClassCode(kClassDate);
}

}  // namespace vxm
