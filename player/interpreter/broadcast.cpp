/*
 * Calls the owner's broadcastMessage with the event name first and the filtered arguments behind
 * it. BroadcastByName interns its text and hands over to BroadcastMessage, where a refusal or
 * failed step gives false.
 */
#include "player/interpreter/broadcast.h"

#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/security_context.h"

namespace vxm {

namespace {

constexpr int kMaxBroadcastArguments = 64;

}  // namespace

ScriptValue BroadcastArgument(ScriptRuntime& rt, ScriptValue value) {
  // Both tests below must judge the value behind any indirection, which is also the one passed on.
  value = value.LookThrough();
  if (value.IsObject() && !rt.CanReach(value.Object(), 1)) return ScriptValue::Null();
  if (value.TypeCode() == kTypeClipRef && rt.ClipRefObject(value) == nullptr) return ScriptValue::Null();
  return value;
}

bool BroadcastMessage(ScriptRuntime& rt, ScriptObject* owner, ScriptValue eventName, const ScriptValue* args,
                      int count, bool privilegedOnly) {
  if (owner == nullptr || rt.abortFlag) return false;
  // An owner without a security context is refused too.
  if (privilegedOnly && (owner->securityContext() == nullptr || !owner->securityContext()->exactDomains)) {
    return false;
  }
  if (count < 0) count = 0;
  // Arguments past the 64th are dropped silently; the name takes a slot of its own, so 70
  // arguments become a call with 65 values.
  if (count > kMaxBroadcastArguments) count = kMaxBroadcastArguments;
  ScriptValue method = ScriptValue::Undefined();
  if (GetMemberByCName(rt, owner, "broadcastMessage", &method, 0, nullptr) == 0) return false;
  method = method.LookThrough();
  if (!method.IsObject()) return false;
  ScriptValue passed[kMaxBroadcastArguments + 1];
  passed[0] = eventName.LookThrough();
  for (int i = 0; i < count; ++i) passed[i + 1] = BroadcastArgument(rt, args[i]);
  ScriptValue result = ScriptValue::Undefined();
  if (!rt.CallFunction(method.Object(), owner, passed, count + 1, &result)) return false;
  // The result is borrowed, so it is read at once. No conversion is made: a returned number 1
  // still gives false.
  result = result.LookThrough();
  return result.TypeCode() == kTypeBool && result.BoolValue();
}

bool BroadcastByName(ScriptRuntime& rt, ScriptObject* owner, const char* eventName, const ScriptValue* args,
                     int count, bool privilegedOnly) {
  return BroadcastMessage(rt, owner, rt.InternCString(eventName), args, count, privilegedOnly);
}

}  // namespace vxm
