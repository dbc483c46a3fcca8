/*
 * Builds a reply value by value in one scratch ScriptValue, which is reassigned after each push
 * and cleared at the end.
 */
#include "server/amf/call_reply.h"

#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/player.h"

namespace vxm {

void PushCallReply(Player& player, bool ran, uint32_t id, ScriptValue result, ValueStack* reply) {
  ScriptValue v = ScriptValue::Undefined();
  v.AssignStringCopyText(player, ran ? "_result" : "_error", 8);
  reply->Push(v);
  v.AssignNumber(player, static_cast<double>(id));
  reply->Push(v);
  reply->Push(ScriptValue::Null());
  // When no handler ran and the error object cannot be allocated, the reply stays at three values.
  if (ran) {
    reply->Push(result);
  } else if (v.AssignNewObject(player)) {
    v.Object()->PutStringByName(player, "code", "NetConnection.Call.Failed");
    v.Object()->PutStringByName(player, "level", "error");
    reply->Push(v);
  }
  v.Clear();
}

}  // namespace vxm
