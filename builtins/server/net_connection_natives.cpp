#include "builtins/server/net_connection_natives.h"

#include "core/script/script_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "server/connection/net_connection.h"

namespace vxm {

namespace {

enum NetConnectionMethod : int32_t { kConnect = 0, kClose = 1, kCall = 2, kAddHeader = 3, kConstruct = 200 };

void Construct(NativeCall* call) {
  Player& player = *call->player;
  if (call->argc < 1 || !call->argv[0].IsObject()) return;
  ScriptObject* object = call->argv[0].Object();
  object->setClassCode(kNetConnectionClassCode);
  object->PutStringByName(player, "contentType", "application/x-qmr");
}

}  // namespace

void NetConnectionNatives(NativeCall* call) {
  if (call->methodIndex == kConstruct) return Construct(call);
  Player& player = *call->player;
  const ScriptValue self = call->thisValue.LookThrough();
  if (!self.IsObject() || !NetConnection::IsNetConnectionObject(player, self.Object())) return;
  ScriptObject* object = self.Object();
  if (call->methodIndex == kConnect) {
    NetConnection::Connect(player, object, call->argv, call->argc, &call->result);
    return;
  }
  NetConnection* peer = NetConnection::Of(object);
  if (peer == nullptr) return;
  switch (call->methodIndex) {
    case kClose: return peer->CloseByScript();
    case kCall: return peer->Call(call->argv, call->argc);
    case kAddHeader: return peer->AddHeader(call->argv, call->argc);
    default: return;
  }
}

}  // namespace vxm
