// Table 252 (Array). Written so far: the constructor (index 0).
#include "builtins/core/native_dispatchers.h"
#include "core/float_to_int.h"
#include "core/interpreter/global_object.h"
#include "core/interpreter/native_call.h"
#include "core/script_object.h"
#include "player/player.h"

namespace vxm {

// Builds arrays: a plain call returns a new array of all its arguments, while a construct call
// fills the object passed as this, where a single number sets the length instead.
void ArrayNatives(NativeCall* call) {
  Player& player = *call->player;
  if (call->methodIndex != 0) return;
  if (!call->isConstruct) {
    ScriptObject* array = NewArrayObject(player, static_cast<uint32_t>(call->argc));
    if (array == nullptr) return;
    for (int32_t i = 0; i < call->argc; ++i) array->AppendElement(player, call->argv[i], 0);
    call->result.AssignObject(player, array);
    return;
  }
  if (!call->thisValue.IsObject()) return;
  ScriptObject* object = call->thisValue.Object();
  object->setClassCode(kClassArray);
  // Only a lone value of number type is a length; a string "3" becomes the one element.
  if (call->argc == 1 && call->argv[0].IsNumber()) {
    double d = call->argv[0].IsInt() ? call->argv[0].IntValue() : call->argv[0].DoubleValue();
    // Only NaN differs from itself, so this test turns a NaN length into 0.
    object->SetLength(player, d != d ? 0 : TruncateInt32(d), true);
    return;
  }
  if (call->argc == 0) {
    object->SetLength(player, 0, true);
    return;
  }
  for (int32_t i = 0; i < call->argc; ++i) object->AppendElement(player, call->argv[i], 0);
}

}  // namespace vxm
