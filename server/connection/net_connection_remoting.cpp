// The remoting side of NetConnection: calls and headers collected into the
// newest client's packet, which goes out at the end of the frame; close
// sends what was collected and reports once per client.
#include <algorithm>
#include <string>

#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/player.h"
#include "server/amf/amf_serializer.h"
#include "server/connection/net_connection.h"
#include "server/amf/player_amf_classes.h"
#include "server/connection/remoting_client.h"
#include "server/amf/script_method_call.h"

namespace vxm {

struct PendingCall;

namespace {

// One value in AMF0 with strict arrays, or empty when it cannot be written.
std::vector<uint8_t> EncodeValue(Player& player, ScriptValue value) {
  AmfSerializer writer(player, true);
  PlayerAmfClasses classes(player);
  writer.SetClassServices(&classes);
  ScriptValue v = ScriptValue::Undefined();
  v.Assign(value);
  writer.TransferValue(&v, false);
  v.Clear();
  writer.ClearReferences();
  if (writer.stream().error != 0) return {};
  return std::vector<uint8_t>(writer.stream().buffer, writer.stream().buffer + writer.stream().cursor);
}

}  // namespace

void NetConnection::StartRemoting(const std::string& url) {
  auto* client = new RemotingClient(player_, this, url);
  if (client != nullptr) remoting_.insert(remoting_.begin(), client);
}

bool NetConnection::RemotingCall(const ScriptValue* args, int count) {
  if (remoting_.empty() || remoting_.front()->closed()) return false;
  std::string response = "/";
  if (count > 1 && args[1].IsObject()) {
    const uint32_t id = nextTransactionId_++;
    AddPendingCall(args[1], id);
    response += std::to_string(id);
  }
  ScriptValue array = ScriptValue::Undefined();
  if (!array.AssignNewArray(player_)) return true;
  for (int i = 2; i < count; ++i) array.Object()->AppendElement(player_, args[i], 0);
  const std::vector<uint8_t> value = EncodeValue(player_, array);
  array.Clear();
  if (value.empty()) return true;
  remoting_.front()->AddBody(ScriptValueText(player_, args[0]), response, value.data(), static_cast<uint32_t>(value.size()));
  return true;
}

void NetConnection::AddHeader(const ScriptValue* args, int count) {
  if (remoting_.empty() || remoting_.front()->closed() || count < 1 || !args[0].IsStringOrName()) return;
  const std::string name = ScriptValueText(player_, args[0]);
  const ScriptValue value = count > 2 ? args[2].LookThrough() : ScriptValue::Null();
  if (value.IsUndefined()) {
    remoting_.front()->RemoveHeader(name);
    return;
  }
  const std::vector<uint8_t> bytes = EncodeValue(player_, value);
  if (bytes.empty()) return;
  const bool mustUnderstand = count > 1 && ValueIsBoolean(args[1]) && args[1].BoolValue();
  remoting_.front()->SetHeader(name, mustUnderstand, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void NetConnection::SendRemotingPacket() {
  if (remoting_.empty()) return;
  RemotingClient* sent = remoting_.front();
  if (sent->closed() || !sent->SendPacket()) return;
  // Later calls go into the next packet, with the same headers.
  auto* next = new RemotingClient(player_, this, sent->url());
  if (next == nullptr) return;
  next->CopyHeadersFrom(*sent);
  remoting_.insert(remoting_.begin(), next);
}

void NetConnection::CloseRemoting() {
  const std::vector<RemotingClient*> clients = remoting_;
  for (RemotingClient* client : clients) {
    if (std::find(remoting_.begin(), remoting_.end(), client) != remoting_.end()) client->Close();
  }
  // Clients with no reply to wait for go now.
  for (RemotingClient* client : std::vector<RemotingClient*>(remoting_)) {
    if (client->closed() && client->outstanding() == 0) RemoveRemotingClient(client);
  }
}

RemotingClient* NetConnection::FindRemotingClient(uint32_t serial) const {
  for (RemotingClient* client : remoting_) {
    if (client->serial() == serial) return client;
  }
  return nullptr;
}

void NetConnection::RemoveRemotingClient(RemotingClient* client) {
  auto it = std::find(remoting_.begin(), remoting_.end(), client);
  if (it == remoting_.end()) return;
  remoting_.erase(it);
  delete client;
  if (remoting_.empty()) isRemoting_ = false;
}

}  // namespace vxm
