// NativeCall: what a native method dispatcher receives for one call.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class Player;
class TimelineThread;

struct NativeCall {
  Player* player;
  TimelineThread* target;  // the clip the call is made for, or null
  int32_t argc;
  ScriptValue* argv;       // argv[0] is the first argument
  bool isConstruct;
  ScriptValue result;      // undefined until the dispatcher stores one
  ScriptValue thisValue;
  int32_t methodIndex;
};

}  // namespace vxm
