// Tables 106 (Number) and 107 (Boolean). Written so far: the constructors
// (index 2): a conversion when called, the wrapped value when constructed.
#include "builtins/core/native_dispatchers.h"
#include "builtins/core/value_helpers.h"
#include "core/interpreter/native_call.h"
#include "core/script_object.h"
#include "player/player.h"

namespace vxm {

namespace {

// The this object of a construct call; null when there is none.
ScriptObject* ConstructedObject(NativeCall* call) {
  return call->thisValue.IsObject() ? call->thisValue.Object() : nullptr;
}

}  // namespace

void NumberNatives(NativeCall* call) {
  Player& player = *call->player;
  if (call->methodIndex != 2) return;
  double number = call->argc >= 1 ? ValueToNumber(player, call->argv[0]) : 0.0;
  if (!call->isConstruct) {
    call->result.SetNumber(player, number);
    return;
  }
  ScriptObject* object = ConstructedObject(call);
  if (object == nullptr) return;
  ScriptValue boxed;
  boxed.SetNumber(player, number);
  object->SetNativeData(boxed.word);
  object->setClassCode(kClassNumber);
}

void BooleanNatives(NativeCall* call) {
  Player& player = *call->player;
  if (call->methodIndex != 2) return;
  if (!call->isConstruct) {
    if (call->argc >= 1) call->result.SetBool(ToBoolean(player, call->argv[0]));
    return;
  }
  ScriptObject* object = ConstructedObject(call);
  if (object == nullptr) return;
  ScriptValue flag;
  flag.SetBool(call->argc >= 1 && ToBoolean(player, call->argv[0]));
  object->SetNativeData(flag.word);
  object->setClassCode(kClassBoolean);
}

}  // namespace vxm
