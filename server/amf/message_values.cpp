/*
 * Converts between AMF0 bytes and script values, and turns an incoming data message into a method
 * call. DispatchDataMessage reads the message onto a local stack with ReadMessageValues, takes the
 * first value as the method name and passes the others to CallScriptMethod. Reading and writing
 * both end by clearing the serializer's references.
 */
#include "server/amf/message_values.h"

#include <string>

#include "core/base/cstring_utils.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/script/value_stack.h"
#include "player/player.h"
#include "server/amf/amf_serializer.h"
#include "server/amf/player_amf_classes.h"
#include "server/amf/script_method_call.h"

namespace vxm {

void ReadMessageValues(Player& player, const uint8_t* bytes, size_t count, int max, ValueStack* values) {
  if (bytes == nullptr || count == 0 || count > UINT32_MAX) return;
  AmfSerializer reader(bytes, uint32_t(count), player, false);
  PlayerAmfClasses classes(player);
  reader.SetClassServices(&classes);
  // The limit counts what the stack already holds: with 3 values on it and a max of 64, at most 61
  // are added.
  while (int(values->count()) < max && reader.stream().cursor < count && reader.stream().error == 0) {
    ScriptValue v = ScriptValue::Undefined();
    reader.TransferValue(&v, false);
    // A value that failed midway is dropped, while those before it stay pushed.
    if (reader.stream().error != 0) {
      v.Clear();
      break;
    }
    values->Push(v);
    v.Clear();
  }
  reader.ClearReferences();
}

void WriteMessageValues(AmfSerializer& writer, const ScriptValue* values, int count) {
  for (int i = 0; i < count; ++i) {
    ScriptValue v = ScriptValue::Undefined();
    v.Assign(values[i]);
    writer.TransferValue(&v, false);
    v.Clear();
  }
  writer.ClearReferences();
}

bool DispatchDataMessage(Player& player, ScriptObject* target, const uint8_t* bytes, size_t count,
                         const char* const* forbidden) {
  if (target == nullptr) return false;
  // Entered before the values are read, so the reading and the call share the scope.
  SecurityScope scope(player, target->GetSecurityOwner());
  ValueStack values(player.collector());
  ReadMessageValues(player, bytes, count, kMaxDataMessageValues, &values);
  const uint32_t n = values.count();
  if (n == 0) return false;
  // The stack holds the first value at the bottom.
  const ScriptValue first = values.Slot(n - 1);
  if (!first.IsStringOrName()) return false;
  const std::string method = ScriptValueText(player, first);
  if (method.empty()) return false;
  for (const char* const* name = forbidden; name != nullptr && *name != nullptr; ++name) {
    if (StrEqualNoCase(method.c_str(), *name)) return false;
  }
  ScriptValue args[kMaxDataMessageValues];
  int argc = 0;
  // Slot 0 is the top, so for a, b, c (n = 3) this takes b from slot 1, then c from slot 0. With n
  // at most 64, argc cannot pass 63.
  for (uint32_t i = 1; i < n; ++i) args[argc++] = values.Slot(n - 1 - i);
  return CallScriptMethod(player, target, method.c_str(), args, argc, nullptr);
}

}  // namespace vxm
