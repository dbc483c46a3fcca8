// Table 101 (Object, Function and broadcastMessage). Written so far:
// addProperty (2), registerClass (8) and the constructor of Object and
// Function (9).
#include "builtins/core/native_dispatchers.h"
#include "core/conversions.h"
#include "core/interpreter/native_call.h"
#include "core/mem_alloc.h"
#include "core/script_object.h"
#include "player/player.h"

namespace vxm {

namespace {

// Handles addProperty, registerClass and the shared constructor of Object and Function, with
// ObjectNatives choosing by method index. The first two report success as a boolean; the
// constructor converts its argument or makes an empty object.
bool IsFunctionObject(ScriptValue v) { return v.IsObject() && v.Object()->IsFunction(); }

void AddProperty(NativeCall* call) {
  Player& player = *call->player;
  // Preset so that each early return below reports failure.
  call->result.SetBool(false);
  if (call->argc < 3) return;
  ScriptObject* object = ToObject(player, call->thisValue);
  ScriptValue name = ValueToName(player, call->argv[0]);
  if (object == nullptr || !name.IsName()) return;
  call->result.SetBool(object->AddGetterSetter(player, name, call->argv[1], call->argv[2], 0));
}

void RegisterClassNative(NativeCall* call) {
  Player& player = *call->player;
  call->result.SetBool(false);
  if (call->argc < 2) return;
  ScriptValue cls = call->argv[1];
  bool none = cls.IsNull() || cls.IsUndefined();
  // Null or undefined is allowed and passes a null class on for the symbol; any other value that
  // is not a function is refused.
  if (!none && !IsFunctionObject(cls)) return;
  char* symbol = ValueToCString(player, call->argv[0]);
  if (symbol == nullptr) return;
  call->result.SetBool(player.RegisterClass(symbol, none ? nullptr : cls.Object()) != 0);
  MemFree(symbol);
}

void ObjectConstructor(NativeCall* call) {
  Player& player = *call->player;
  bool given = call->argc >= 1 && !call->argv[0].IsNull() && !call->argv[0].IsUndefined();
  ScriptValue converted = ScriptValue::Undefined();
  if (given) {
    if (call->argv[0].IsObject() || call->argv[0].IsClipRef()) {
      // Objects and clip references are looked through, not wrapped; primitives go to ToObject.
      converted = call->argv[0].LookThrough();
    } else if (ScriptObject* object = ToObject(player, call->argv[0])) {
      converted.SetObject(player, object);
    }
  }
  if (call->isConstruct) {
    // A converted argument takes the place of the newly constructed object. Without one, this
    // stays as it came.
    if (given && !converted.IsUndefined()) call->thisValue = converted;
    return;
  }
  if (given) {
    call->result.InitCopy(converted);
    return;
  }
  // Reached only by a plain call with a missing, null or undefined argument.
  ScriptObject* fresh = NewScriptObject(player, 4);
  if (fresh == nullptr) return;
  player.SetObjectClassByName(fresh, "Object", false);
  call->result.AssignObject(player, fresh);
}

}  // namespace

void ObjectNatives(NativeCall* call) {
  switch (call->methodIndex) {
    case 2: AddProperty(call); return;
    case 8: RegisterClassNative(call); return;
    case 9: ObjectConstructor(call); return;
    default: return;
  }
}

}  // namespace vxm
