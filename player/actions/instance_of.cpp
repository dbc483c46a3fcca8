/*
 * Walks the prototype chain of a value in search of the object that a class holds as its
 * prototype, looking into the interfaces of each prototype on the way. The value itself is never
 * compared; the walk starts at its prototype.
 */
#include "player/actions/instance_of.h"

#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"

namespace vxm {

namespace {

bool IsObjectLike(ScriptValue v) { return v.IsObject() || v.TypeCode() == kTypeClipRef; }

}  // namespace

int IsInstanceOf(ScriptRuntime& rt, ScriptValue value, ScriptValue classValue) {
  value = value.LookThrough();
  classValue = classValue.LookThrough();
  // Tested before ToObject, so a number or string gives 0 without being converted.
  if (!IsObjectLike(value) || !IsObjectLike(classValue)) return 0;
  ScriptObject* object = ToObject(rt, value);
  ScriptObject* klass = ToObject(rt, classValue);
  if (object == nullptr || klass == nullptr) return 0;
  ScriptValue protoValue = ScriptValue::Undefined();
  ScriptValue protoName = rt.InternCString("prototype");
  if (GetMemberForTarget(rt, klass, protoName, &protoValue, 0, nullptr) == 0) return 0;
  ScriptObject* wanted = ToObject(rt, protoValue);
  if (wanted == nullptr) return 0;
  int steps = 0;
  for (ScriptObject* proto = object->GetPrototype(rt); proto != nullptr; proto = proto->GetPrototype(rt)) {
    // One count covers prototypes and interfaces together, so a chain that loops back on itself
    // also ends, with the abort flag set.
    if (++steps > kMaxPrototypeSteps) {
      rt.abortFlag = true;
      return 0;
    }
    if (proto == wanted) return 1;
    uint32_t n = proto->GetInterfaceCount();
    for (uint32_t i = 0; i < n; ++i) {
      for (ScriptObject* face = proto->GetInterface(i); face != nullptr; face = face->GetInterface(0)) {
        if (++steps > kMaxPrototypeSteps) {
          rt.abortFlag = true;
          return 0;
        }
        if (face == wanted) return 1;
      }
    }
  }
  return 0;
}

}  // namespace vxm
