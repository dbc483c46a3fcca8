// Calls one dispatcher directly, as the interpreter does for a native
// function object, and hands back the result.
#pragma once

#include <initializer_list>

#include "player/interpreter/native_call.h"
#include "core/script/rare_fields.h"
#include "player/player.h"

namespace vxm::test {

struct NativeResult {
  ScriptValue result;
  ScriptValue thisValue;
};

// The arguments are copied into an array on this frame (scanned by the
// collector); the result keeps the counted reference the dispatcher made.
inline NativeResult CallNative(Player& player, NativeDispatcher dispatcher, int32_t index,
                               std::initializer_list<ScriptValue> args,
                               ScriptValue thisValue = ScriptValue::Undefined(), bool construct = false) {
  ScriptValue argv[8];
  int32_t argc = 0;
  for (ScriptValue v : args) {
    if (argc < 8) argv[argc++] = v;
  }
  NativeCall call{&player, nullptr, argc, argv, construct, ScriptValue::Undefined(), thisValue, index};
  dispatcher(&call);
  return {call.result, call.thisValue};
}

}  // namespace vxm::test
