// Table 3: value conversions (text, number, boolean, object) and the radix
// form of a number.
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/value_helpers.h"
#include "core/script/conversions.h"
#include "core/base/float_to_int.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/base/number_text.h"
#include "player/player.h"

namespace vxm {

void ConversionNatives(NativeCall* call) {
  Player& player = *call->player;
  int version = player.GetCurrentVersion();
  int index = call->methodIndex;
  // Indices 0 to 3 convert the argument and need exactly one; with any other count the result
  // stays as the caller set it.
  if (index >= 0 && index <= 3) {
    if (call->argc != 1) return;
    ScriptValue argument = call->argv[0];
    switch (index) {
      case 0: {
        char* text = ValueToCString(player, argument);
        if (text == nullptr) return;
        call->result.SetStringCopy(player, text, version);
        MemFree(text);
        return;
      }
      case 1:
        call->result.SetNumber(player, ValueToNumber(player, argument));
        return;
      case 2:
        call->result.SetBool(ToBoolean(player, argument));
        return;
      default:
        if (argument.IsObject()) {
          // An object is handed back as it is, seen through any reference; other values go through
          // ToObject, and when that gives null the result is left alone.
          call->result = argument.LookThrough();
        } else if (ScriptObject* object = ToObject(player, argument)) {
          call->result.SetObject(player, object);
        }
        return;
    }
  }
  if (index != 4) return;
  int radix = 10;
  if (call->argc >= 1) {
    int32_t asked = ValueToInt32(player, call->argv[0]);
    // A radix outside 2 to 36 is ignored, so 1 or 40 still gives decimal text.
    if (asked >= 2 && asked <= 36) radix = asked;
  }
  double number = ValueToNumber(player, call->thisValue);
  // Only radix 10 keeps a fraction. Other radixes format the 32-bit integer, so 255.9 in radix 16
  // is written from 255.
  char* text = radix == 10 ? NumberToString(number) : FormatIntRadix(ToInt32(number), radix);
  if (text == nullptr) return;
  call->result.SetStringForVersion(player, text, version);
  MemFree(text);
}

}  // namespace vxm
