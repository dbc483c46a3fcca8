// Table 250: setInterval (0), clearInterval and clearTimeout (1), setTimeout (2).
#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/player.h"
#include "core/script/security_context.h"

namespace vxm {
namespace {

// Turns script calls that start or stop a timer into operations on player.intervals.
// IntervalNatives picks the operation from the method index, and SetTimer serves both repeating
// and one-shot timers, which differ only in the repeat flag. The id that a successful Create hands
// back is what a later clear call passes in. Calls with missing or undefined required arguments
// return early and leave the result unset.
enum IntervalMethod { kSetInterval = 0, kClear = 1, kSetTimeout = 2 };

void SetTimer(NativeCall* call, bool repeat) {
  Player& player = *call->player;
  if (call->argc < 2 || call->argv[1].IsUndefined()) return;
  ScriptObject* target = ToObject(player, call->argv[0]);
  if (target == nullptr) return;
  ScriptValue methodName = ScriptValue::Undefined();
  // Index of the first argument passed on to the callback: 2 after (function, interval), 3 after
  // (object, name, interval). With five arguments in the second form, the last two are passed on.
  int first;
  double interval;
  if (target->IsFunction()) {
    interval = ValueToInt32(player, call->argv[1]);
    first = 2;
  } else {
    if (call->argc < 3 || call->argv[2].IsUndefined()) return;
    char* name = ValueToCString(player, call->argv[1]);
    if (name == nullptr) return;
    methodName = player.InternCString(name);
    MemFree(name);
    interval = ValueToInt32(player, call->argv[2]);
    first = 3;
  }
  const SecurityContext* running = player.RunningContext();
  // A context below version 8 is treated like no context: the timer is created with null.
  const SecurityContext* security = running != nullptr && running->version >= 8 ? running : nullptr;
  double id = 0;
  if (player.intervals.Create(target, methodName, interval, repeat, call->argc - first, call->argv + first,
                              security, &id)) {
    call->result.SetNumber(player, id);
  }
}

}  // namespace

void IntervalNatives(NativeCall* call) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kSetInterval:
      return SetTimer(call, true);
    case kSetTimeout:
      return SetTimer(call, false);
    case kClear: {
      if (call->argc == 0 || call->argv[0].IsUndefined()) return;
      int32_t id = ValueToInt32(player, call->argv[0]);
      // A refused clear is silent: the timer keeps running and the script gets no result either
      // way.
      if (!player.intervals.IsClearDenied(id, player.RunningContext())) player.intervals.Cancel(id);
      return;
    }
    default:
      return;
  }
}

}  // namespace vxm
