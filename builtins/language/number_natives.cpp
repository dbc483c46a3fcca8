// Tables 106 (Number) and 107 (Boolean): valueOf, toString and the
// constructors (a conversion when called, the wrapped value when constructed).
#include <cmath>

#include "builtins/language/native_dispatchers.h"
#include "builtins/language/value_helpers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/base/number_text.h"
#include "core/script/script_object.h"
#include "player/player.h"

namespace vxm {

namespace {

// Implements the wrapper objects for numbers and booleans. Constructing one stores the value's
// word as the object's native data and stamps a class code on it; valueOf and toString check that
// code before they read the word back. Called without construction, the constructors only convert
// their argument. On a this value of another class the two readers leave the result unset.
enum WrapperMethod { kValueOf = 0, kToString = 1, kConstructor = 2 };

// The this object of a call; null when there is none.
ScriptObject* ThisObject(NativeCall* call) {
  return call->thisValue.IsObject() ? call->thisValue.Object() : nullptr;
}

// The this object when it wraps a value of that class, else null.
ScriptObject* Wrapper(NativeCall* call, uint8_t classCode) {
  ScriptObject* object = ThisObject(call);
  return object != nullptr && object->classCode() == classCode ? object : nullptr;
}

// Writes value in the radix given as first argument, or in decimal. Other radices work on the
// integer part only: 10.75 in radix 2 is formatted from 10, as 1010.
void NumberToText(NativeCall* call, double value) {
  Player& player = *call->player;
  char* text = nullptr;
  if (call->argc >= 1) {
    // Truncated before the range test, so 16.9 counts as 16. A radix that converts to NaN fails
    // the comparisons and falls back to decimal.
    double radix = std::trunc(ValueToNumber(player, call->argv[0]));
    if (radix >= 2 && radix <= 36 && radix != 10) {
      text = FormatIntRadix(TruncateToInt32(value), static_cast<int>(radix));
    }
  }
  // Reached for radix 10, for a missing or out-of-range radix, and when the radix formatting
  // returned null.
  if (text == nullptr) text = NumberToString(value);
  if (text == nullptr) return;
  call->result.SetStringForVersion(player, text, player.GetCurrentVersion());
  MemFree(text);
}

}  // namespace

void NumberNatives(NativeCall* call) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kValueOf:
      if (ScriptObject* number = Wrapper(call, kClassNumber)) {
        call->result.SetNumber(player, WrappedValue(number).NumberValue());
      }
      return;
    case kToString:
      if (ScriptObject* number = Wrapper(call, kClassNumber)) {
        NumberToText(call, WrappedValue(number).NumberValue());
      }
      return;
    case kConstructor:
      break;
    default:
      return;
  }
  // No argument means 0, which differs from passing undefined explicitly: that goes through
  // ValueToNumber.
  double number = call->argc >= 1 ? ValueToNumber(player, call->argv[0]) : 0.0;
  if (!call->isConstruct) {
    call->result.SetNumber(player, number);
    return;
  }
  ScriptObject* object = ThisObject(call);
  if (object == nullptr) return;
  ScriptValue boxed;
  boxed.SetNumber(player, number);
  // Data and class code belong together: Wrapper accepts the object by its code, and WrappedValue
  // then reads this word as a number.
  object->SetNativeData(boxed.word);
  object->setClassCode(kClassNumber);
}

void BooleanNatives(NativeCall* call) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kValueOf:
      if (ScriptObject* flag = Wrapper(call, kClassBoolean)) {
        call->result.SetBool(WrappedValue(flag).BoolValue());
      }
      return;
    case kToString:
      if (ScriptObject* flag = Wrapper(call, kClassBoolean)) {
        call->result.SetStringForVersion(player, WrappedValue(flag).BoolValue() ? "true" : "false",
                                         player.GetCurrentVersion());
      }
      return;
    case kConstructor:
      break;
    default:
      return;
  }
  if (!call->isConstruct) {
    // Without an argument the plain call leaves the result unset, whereas construction below wraps
    // false.
    if (call->argc >= 1) call->result.SetBool(ToBoolean(player, call->argv[0]));
    return;
  }
  ScriptObject* object = ThisObject(call);
  if (object == nullptr) return;
  ScriptValue flag;
  // The argc test comes first, so argv[0] is read only when it exists.
  flag.SetBool(call->argc >= 1 && ToBoolean(player, call->argv[0]));
  object->SetNativeData(flag.word);
  object->setClassCode(kClassBoolean);
}

}  // namespace vxm
