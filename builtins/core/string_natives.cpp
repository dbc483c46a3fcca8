// Table 251 (String). Written so far: the constructor (index 0).
#include "builtins/core/native_dispatchers.h"
#include "core/conversions.h"
#include "core/interpreter/native_call.h"
#include "core/prop_entry.h"
#include "core/script_object.h"
#include "core/script_string.h"
#include "player/player.h"

namespace vxm {

void StringNatives(NativeCall* call) {
  Player& player = *call->player;
  if (call->methodIndex != 0) return;
  // Without an argument the text is the player's own empty string, so no conversion runs.
  ScriptString* text = call->argc >= 1 ? ValueToScriptString(player, call->argv[0])
                                       : player.emptyString();
  if (text == nullptr) return;
  ScriptValue value;
  value.SetString(text);
  // A plain call hands back the converted string itself, while a construct call leaves the result
  // alone and fills the object already in thisValue.
  if (!call->isConstruct) {
    call->result = value;
    return;
  }
  if (!call->thisValue.IsObject()) return;
  ScriptObject* object = call->thisValue.Object();
  object->SetNativeData(value.word);
  object->setClassCode(kClassString);
  // The length is stored as an ordinary property, hidden from enumeration and protected from
  // deletion.
  ScriptValue length;
  length.SetInt(player, static_cast<int32_t>(text->length()));
  object->PutProperty(player, player.lengthName(), length, kAttrDontEnum | kAttrDontDelete);
}

}  // namespace vxm
