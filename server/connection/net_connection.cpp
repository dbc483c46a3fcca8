#include "server/connection/net_connection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/security_context.h"
#include "core/script/security_scope.h"
#include "core/script/value_stack.h"
#include "net/request_filter.h"
#include "net/sandbox_type.h"
#include "net/url_string.h"
#include "platform/system/clock.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "server/amf/amf_serializer.h"
#include "server/amf/call_reply.h"
#include "server/connection/connection_services.h"
#include "server/connection/connection_stream.h"
#include "server/amf/message_values.h"
#include "server/amf/player_amf_classes.h"
#include "server/connection/remoting_client.h"
#include "server/amf/script_method_call.h"
#include "server/connection/connection_storage.h"

namespace vxm {

struct PendingCall : GcRoot {
  explicit PendingCall(GarbageCollector* gc) : GcRoot(gc) {}
  ~PendingCall() override { responder.Clear(); }
  ScriptValue responder = ScriptValue::Undefined();  // counted
  uint32_t id = 0;
  PendingCall* next = nullptr;
};

namespace {

constexpr uint32_t kForceWrite = 0x40;
constexpr uint32_t kHiddenReadOnly = 7;  // don't enumerate, don't delete, read-only

uint32_t MessageClock() { return timeGetTime() & 0x7FFFFFFFu; }

ScriptValue ObjectValue(ScriptObject* object) {
  return object != nullptr ? ScriptValue::Tagged(object, kTagObject) : ScriptValue::Undefined();
}

int ProtocolOf(const char* text) {
  if (StartsWithNoCase(text, "rtmp:") != nullptr) return kProtocolRtmp;
  if (StartsWithNoCase(text, "rtmpt:") != nullptr) return kProtocolRtmpt;
  if (StartsWithNoCase(text, "rtmps:") != nullptr) return kProtocolRtmps;
  return kProtocolRemoting;
}

// The object's property of that name as a value (borrowed), undefined when absent.
ScriptValue MemberOf(Player& player, ScriptObject* object, const char* name) {
  ScriptValue v = ScriptValue::Undefined();
  if (object == nullptr || GetMemberByCName(player, object, name, &v, 0, nullptr) == 0) return ScriptValue::Undefined();
  return v;
}

bool IsErrorInfo(Player& player, ScriptValue info) {
  if (!info.IsObject()) return false;
  ScriptValue level = MemberOf(player, info.Object(), "level");
  return level.IsStringOrName() && StrEqualNoCase(ScriptValueText(player, level).c_str(), "error");
}

// A number truncated toward zero as an unsigned 32-bit call id; 0 otherwise.
uint32_t CallIdOf(ScriptValue v) {
  if (!v.IsNumber()) return 0;
  const double d = v.NumberValue();
  if (!std::isfinite(d)) return 0;
  const double t = std::trunc(d);
  if (t <= -4294967296.0 || t >= 4294967296.0) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(t));
}

// The status event on an object: onStatus with the info (a new object
// with code and level when none is given); an error nobody handles goes on
// to System.onStatus.
void DeliverStatus(Player& player, ScriptObject* object, const char* code, const char* level,
                   const char* description, const ScriptValue* info) {
  if (object == nullptr) return;
  SecurityScope scope(player, object->GetSecurityOwner());
  ScriptValue argument = ScriptValue::Undefined();
  bool error;
  if (info != nullptr) {
    argument.Assign(*info);
    error = IsErrorInfo(player, argument);
  } else {
    if (!argument.AssignNewObject(player)) return;
    ScriptObject* made = argument.Object();
    made->PutStringByName(player, "code", code != nullptr ? code : "");
    made->PutStringByName(player, "level", level != nullptr ? level : "");
    if (description != nullptr) made->PutStringByName(player, "description", description);
    error = StrEqualNoCase(level, "error");
  }
  const bool ran = CallScriptMethod(player, object, "onStatus", &argument, 1, nullptr);
  if (!ran && error) CallSystemOnStatus(player, argument);
  argument.Clear();
}

}  // namespace

NetConnection::NetConnection(Player& player, ScriptObject* object) : player_(player), scriptObject_(object) {}

NetConnection::~NetConnection() {
  // The shared objects linked to this connection are left without it.
  if (ConnectionStorage* storage = ConnectionStorage::Of(player_)) storage->ConnectionLost(this);
  DeleteStreams();
  if (connection_ != nullptr) connection_->SetRouter(nullptr);
  for (RemotingClient* client : remoting_) delete client;
  remoting_.clear();
  Detach();
  FreePendingCalls();
  ClearHeldValues();
  delete connection_;  // only a connection that never started is left here
}

bool NetConnection::IsNetConnectionObject(Player& player, ScriptObject* object) {
  for (int depth = 0; object != nullptr && depth < 256; ++depth) {
    if (object->classCode() != 0) return object->classCode() == kNetConnectionClassCode;
    object = object->GetPrototype(player);
  }
  return false;
}

NetConnection* NetConnection::Of(ScriptObject* object) {
  if (object == nullptr) return nullptr;
  if (object->rare().finalizer != &NetConnection::OnScriptObjectDied) return nullptr;
  return reinterpret_cast<NetConnection*>(object->rare().nativeData);
}

void NetConnection::OnScriptObjectDied(ScriptObject*, uintptr_t data) {
  auto* peer = reinterpret_cast<NetConnection*>(data);
  if (peer == nullptr) return;
  peer->scriptObject_ = nullptr;
  if (peer->connection_ != nullptr) peer->connection_->Close(1);
}

void NetConnection::Detach() {
  if (scriptObject_ == nullptr) return;
  if (Of(scriptObject_) == this) {
    scriptObject_->SetNativeData(0);
    scriptObject_->SetFinalizer(nullptr);
  }
  scriptObject_ = nullptr;
}

void NetConnection::PutReadOnly(const char* name, ScriptValue value) {
  if (scriptObject_ == nullptr) return;
  PropEntry* entry = scriptObject_->PutProperty(player_, player_.InternCString(name), value, kForceWrite);
  if (entry != nullptr) entry->SetAttributes(player_.collector(), scriptObject_, kHiddenReadOnly);
}

// ---- connect

bool NormalizeServerUrl(UrlString* url, const UrlString& base, bool baseIsLocal) {
  static const char* const kSchemes[] = {"http:", "https:", "rtmp:", "rtmpt:", "rtmps:"};
  std::string text = url->text.Data() != nullptr ? url->text.Data() : "";
  const char* scheme = nullptr;
  const char* rest = nullptr;
  for (const char* s : kSchemes) {
    if ((rest = StartsWithNoCase(text.c_str(), s)) != nullptr) {
      scheme = s;
      break;
    }
  }
  if (scheme == nullptr) {
    text = "http:" + text;
    scheme = "http:";
    rest = text.c_str() + 5;
  }
  const bool streaming = scheme[0] == 'r';
  std::string after = rest;
  if (after.empty()) return false;
  if (after.compare(0, 2, "//") == 0) {
    url->text.SetText(text.c_str());
    url->Parse();
    return true;
  }
  std::string port;
  size_t at = 0;
  if (after[0] == ':') {
    at = 1;
    while (at < after.size() && after[at] >= '0' && after[at] <= '9') ++at;
    port = after.substr(0, at);
  }
  after.erase(0, at);
  const bool relative = after.empty() || after[0] != '/';
  if (relative && (streaming || baseIsLocal)) return false;
  std::string rebuilt;
  if (relative) {
    // A relative text joins the movie's folder: its URL up to its last '/'.
    std::string folder = base.text.Data() != nullptr ? base.text.Data() : "";
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return false;
    rebuilt = folder.substr(0, slash) + port + "/" + after;
  } else {
    const char* host = baseIsLocal ? "localhost" : (base.host.Data() != nullptr ? base.host.Data() : "");
    rebuilt = std::string(scheme) + "//" + host + port + after;
  }
  url->text.SetText(rebuilt.c_str());
  url->Parse();
  return true;
}

std::string CompleteServerUri(const std::string& text, const std::string& movieUrl) {
  if (text.empty()) return {};
  UrlString base;
  base.text.SetText(movieUrl.c_str());
  base.Parse();
  UrlString url;
  url.text.SetText(text.c_str());
  url.Parse();
  if (!NormalizeServerUrl(&url, base, base.kind == kUrlFile) || url.text.Data() == nullptr) return {};
  return url.text.Data();
}

void NetConnection::Connect(Player& player, ScriptObject* object, const ScriptValue* args, int count,
                            ScriptValue* result) {
  ConnectionServices* services = ConnectionServices::Of(player);
  if (services == nullptr) return;
  if (NetConnection* old = Of(object)) {
    if (old->notifying_) return;
    old->PutReadOnly("uri", ScriptValue::Undefined());
    old->OnClosed();
    if (old->connection_ != nullptr) old->connection_->Close(1);
  }
  result->SetBool(false);
  const ScriptValue first = count > 0 ? args[0].LookThrough() : ScriptValue::Undefined();
  const std::string text = ScriptValueText(player, first);
  UrlString url;
  url.text.SetText(text.c_str());
  url.Parse();
  object->DeleteProperty(player, player.InternCString("vpadInfo"));
  {
    ScriptValue uri = ScriptValue::Undefined();
    uri.AssignStringCopyText(player, text.c_str(), player.GetCurrentVersion());
    PropEntry* entry = object->PutProperty(player, player.InternCString("uri"), uri, kForceWrite);
    if (entry != nullptr) entry->SetAttributes(player.collector(), object, kHiddenReadOnly);
    uri.Clear();
  }
  if (text.empty()) {
    DeliverStatus(player, object, "NetConnection.Connect.Failed", "error", nullptr, nullptr);
    return;
  }
  const int protocol = ProtocolOf(text.c_str());
  const bool isNull = first.IsNull() || first.IsUndefined();
  const bool remoting = protocol == kProtocolRemoting && !isNull;
  SecurityContext* context = object->GetSecurityOwner();
  const SecurityContextRecord* record = RecordOf(context);
  if (!isNull) {
    UrlString base;
    if (record != nullptr) base.Assign(record->url);
    if (!NormalizeServerUrl(&url, base, base.kind == kUrlFile)) {
      DeliverStatus(player, object, "NetConnection.Connect.Failed", "error", nullptr, nullptr);
      return;
    }
  }

  auto* peer = new (std::nothrow) NetConnection(player, object);
  if (peer == nullptr) return;
  services->Register(peer);
  peer->isNull_ = isNull;
  peer->isRemoting_ = remoting;
  const char* normalised = url.text.Data() != nullptr ? url.text.Data() : "";
  const int32_t sandbox = context != nullptr ? int32_t{context->sandboxType} : int32_t{kSandboxRemote};
  bool started = (isNull || StartsWithNoCase(normalised, "xsfunction:") == nullptr) &&
                 IsUrlRequestAllowed(normalised, url, sandbox, false, 0).allowed;
  if (started && !isNull && !remoting) {
    started = peer->BuildConnectMessages(url, args + 1, count > 1 ? count - 1 : 0);
    peer->nextTransactionId_ = 2;
    if (started) {
      StreamConnectionOptions options;
      peer->ReadOptions(&options);
      const std::string host = url.host.Length() > 0 ? url.host.Data() : normalised;
      started = peer->connection_->Start(host, url.port, protocol, options);
    }
  }
  if (!started) {
    peer->SetConnected(false);
    services->Destroy(peer);
    return;
  }
  result->SetBool(true);
  object->SetNativeData(reinterpret_cast<uintptr_t>(peer));
  object->SetFinalizer(&NetConnection::OnScriptObjectDied);
  peer->url_ = text;
  if (isNull) peer->SetConnected(true);
  if (remoting) peer->StartRemoting(normalised);
}

void NetConnection::ReadOptions(StreamConnectionOptions* options) {
  auto flag = [&](ScriptValue v, bool* out) {
    if (ValueIsBoolean(v)) *out = v.BoolValue();
    else if (v.IsNumber()) *out = ValueToNumber(player_, v) != 0;
  };
  auto integer = [&](ScriptValue v, int32_t fallback) {
    if (!v.IsNumber()) return fallback;
    const double d = ValueToNumber(player_, v);
    return std::isfinite(d) && std::fabs(d) < 2147483648.0 ? static_cast<int32_t>(d) : fallback;
  };
  const ScriptValue type = MemberOf(player_, scriptObject_, "contentType");
  if (type.IsStringOrName()) options->contentType = ScriptValueText(player_, type);
  flag(MemberOf(player_, scriptObject_, "combinePackets"), &options->combinePackets);
  options->discoveryPort = static_cast<uint16_t>(integer(MemberOf(player_, scriptObject_, "vpadPort"), 67));
  const ScriptValue uri = MemberOf(player_, scriptObject_, "uri");
  if (uri.IsStringOrName()) options->uri = ScriptValueText(player_, uri);
  options->zone = integer(MemberOf(player_, scriptObject_, "vpadZone"), 0);
  flag(MemberOf(player_, scriptObject_, "vpadOnly"), &options->discoveryOnly);
  options->discoveryWait = integer(MemberOf(player_, scriptObject_, "vpadWait"), options->discoveryOnly ? 250 : 100);
}

bool NetConnection::BuildConnectMessages(const UrlString& url, const ScriptValue* extra, int extraCount) {
  connection_ = new (std::nothrow) StreamConnection;
  if (connection_ == nullptr) return false;
  connection_->SetRouter(this);
  StreamMessage* viaProxy = BuildConnectMessage(url, true, extra, extraCount);
  StreamMessage* direct = BuildConnectMessage(url, false, extra, extraCount);
  connection_->SetConnectCommands(viaProxy, direct);
  return viaProxy != nullptr && direct != nullptr;
}

StreamMessage* NetConnection::BuildConnectMessage(const UrlString& url, bool viaProxy, const ScriptValue* extra,
                                                  int extraCount) {
  AmfSerializer writer(player_, false);
  PlayerAmfClasses classes(player_);
  writer.SetClassServices(&classes);
  ScriptValue v = ScriptValue::Undefined();
  v.AssignStringCopyText(player_, "connect", 8);
  writer.TransferValue(&v, false);
  v.AssignNumber(player_, 1);
  writer.TransferValue(&v, false);

  if (!v.AssignNewObject(player_)) return nullptr;
  ScriptObject* info = v.Object();
  classes.SetObjectClass(info, "Object");
  const char* path = url.path.Data() != nullptr ? url.path.Data() : "";
  info->PutStringByName(player_, "app", path[0] == '/' ? path + 1 : path);
  // The text of "$version" as the movie sees it on level 0.
  Sprite* root = player_.levelZero();
  const ScriptValue version = MemberOf(player_, root != nullptr ? root->scriptObject : nullptr, "$version");
  info->PutStringByName(player_, "vexilVer",
                        version.IsStringOrName() ? ScriptValueText(player_, version).c_str() : Player::kVersionString);
  const SecurityContextRecord* record = scriptObject_ != nullptr ? RecordOf(scriptObject_->GetSecurityOwner()) : nullptr;
  const char* movieUrl = record != nullptr && record->url.text.Data() != nullptr ? record->url.text.Data() : "";
  info->PutStringByName(player_, "vxmUrl", movieUrl);
  info->PutStringByName(player_, "tcUrl", url.text.Data() != nullptr ? url.text.Data() : "");
  info->PutBoolByName(player_, "vpad", viaProxy);
  info->PutNumberByName(player_, "audioCodecs", 615);
  info->PutNumberByName(player_, "videoCodecs", 76);
  int none = 1;
  const char* page = nullptr;
  player_.GetPageUrl(&none, &page);
  if (none == 0 && page != nullptr) {
    info->PutStringByName(player_, "pageUrl", page);
  } else {
    info->PutByName(player_, "pageUrl", ScriptValue::Undefined(), 0);
  }
  writer.TransferValue(&v, false);
  v.Clear();
  for (int i = 0; i < extraCount; ++i) {
    ScriptValue arg = ScriptValue::Undefined();
    arg.Assign(extra[i]);
    writer.TransferValue(&arg, false);
    arg.Clear();
  }
  writer.ClearReferences();
  if (writer.stream().error != 0) return nullptr;
  return connection_->commands().MakeMessage(kMsgCommand, writer.stream().buffer, writer.stream().cursor,
                                             MessageClock());
}

// ---- call and close

void NetConnection::AddPendingCall(ScriptValue responder, uint32_t id) {
  auto* call = new PendingCall(player_.collector());
  if (call == nullptr) return;
  call->responder.Assign(responder);
  call->id = id;
  call->next = pendingCalls_;
  pendingCalls_ = call;
  ++pendingCount_;
  if (pendingCount_ <= kMaxPendingCalls) return;
  // The oldest is at the end of the list.
  PendingCall** link = &pendingCalls_;
  while ((*link)->next != nullptr) link = &(*link)->next;
  delete *link;
  *link = nullptr;
  --pendingCount_;
}

uint32_t NetConnection::AddResponder(ScriptValue responder) {
  const uint32_t id = nextTransactionId_++;
  AddPendingCall(responder, id);
  return id;
}

PendingCall* NetConnection::TakePendingCall(uint32_t id) {
  for (PendingCall** link = &pendingCalls_; *link != nullptr; link = &(*link)->next) {
    if ((*link)->id == id) {
      PendingCall* found = *link;
      *link = found->next;
      --pendingCount_;
      return found;
    }
  }
  return nullptr;
}

ScriptValue NetConnection::ResponderOf(uint32_t id) const {
  for (const PendingCall* call = pendingCalls_; call != nullptr; call = call->next) {
    if (call->id == id) return call->responder;
  }
  return ScriptValue::Undefined();
}

void NetConnection::DropPendingCall(uint32_t id) { delete TakePendingCall(id); }

void NetConnection::FreePendingCalls() {
  while (PendingCall* call = pendingCalls_) {
    pendingCalls_ = call->next;
    delete call;
  }
  pendingCount_ = 0;
}

void NetConnection::SendValues(const ScriptValue* values, int count) {
  if (connection_ == nullptr) return;
  AmfSerializer writer(player_, isRemoting_);
  PlayerAmfClasses classes(player_);
  writer.SetClassServices(&classes);
  WriteMessageValues(writer, values, count);
  if (writer.stream().error != 0) return;
  connection_->commands().SendMessage(kMsgCommand, writer.stream().buffer, writer.stream().cursor, MessageClock());
}

void NetConnection::Call(const ScriptValue* args, int count) {
  if (count < 1 || isNull_) return;
  if (isRemoting_ && RemotingCall(args, count)) return;
  uint32_t id = 0;
  if (count > 1 && args[1].IsObject()) {
    id = nextTransactionId_++;
    AddPendingCall(args[1], id);
  }
  ValueStack* values = new ValueStack(player_.collector());
  if (values == nullptr) return;
  values->Push(args[0]);
  ScriptValue number = ScriptValue::Undefined();
  number.SetNumber(player_, static_cast<double>(id));
  values->Push(number);
  values->Push(ScriptValue::Null());
  for (int i = 2; i < count; ++i) values->Push(args[i]);
  SendValues(values->slots(), static_cast<int>(values->count()));
  delete values;
}

void NetConnection::CloseByScript() {
  if (notifying_) return;
  PutReadOnly("uri", ScriptValue::Undefined());
  OnClosed();
  if (connection_ != nullptr) connection_->Close(1);
  CloseRemoting();
}

// ---- status

bool NetConnection::IsConnected() {
  if (scriptObject_ == nullptr) return false;
  PropEntry* entry = scriptObject_->GetPropertyByName(player_, "isConnected");
  return entry != nullptr && ValueIsBoolean(entry->value) && entry->value.BoolValue();
}

void NetConnection::NotifyStatus(const char* code, const char* level, const char* description, ScriptValue info) {
  DeliverStatus(player_, scriptObject_, code, level, description, info.IsUndefined() && code != nullptr ? nullptr : &info);
}

void NetConnection::SetConnected(bool connected) {
  if (scriptObject_ != nullptr && scriptObject_->GetPropertyByName(player_, "isConnected") != nullptr) {
    PutReadOnly("isConnected", ScriptValue::Bool(connected));
  }
  if (notifying_) return;
  notifying_ = true;
  NotifyStatus(connected ? "NetConnection.Connect.Success" : "NetConnection.Connect.Failed",
               connected ? "status" : "error", nullptr, ScriptValue::Undefined());
  notifying_ = false;
}

void NetConnection::OnClosed() {
  if (scriptObject_ == nullptr) return;
  if (scriptObject_->GetPropertyByName(player_, "isConnected") != nullptr) {
    PutReadOnly("isConnected", ScriptValue::Bool(false));
  }
  if (!notifying_) {
    notifying_ = true;
    NotifyStatus("NetConnection.Connect.Closed", "status", nullptr, ScriptValue::Undefined());
    notifying_ = false;
  }
  Detach();
}

void NetConnection::OnConnectionEnded() {
  if (scriptObject_ == nullptr) return;
  if (IsConnected()) {
    OnClosed();
  } else {
    SetConnected(false);
    Detach();
  }
}

bool NetConnection::StillNeeded() const {
  if (connection_ != nullptr) return connection_->IsOpen();
  // Null and remoting connections live while their object does, and a
  // remoting connection while a client waits for its reply.
  return scriptObject_ != nullptr || !remoting_.empty();
}

StreamConnection* NetConnection::TakeConnection() {
  // The streams' channels and routing go before the connection does.
  if (connection_ != nullptr) connection_->SetRouter(nullptr);
  DeleteStreams();
  StreamConnection* taken = connection_;
  connection_ = nullptr;
  return taken;
}

// ---- held values

void NetConnection::HoldAll() {
  if (held_ == nullptr) held_ = new ValueStack(player_.collector());
  if (held_ == nullptr) return;
  if (scriptObject_ != nullptr) held_->Push(ObjectValue(scriptObject_));
  if (ConnectionStorage* storage = ConnectionStorage::Of(player_)) storage->HoldLinkedObjects(this);
}

void NetConnection::HoldSharedObject(ScriptObject* object) {
  if (held_ != nullptr && object != nullptr) held_->Push(ObjectValue(object));
}

void NetConnection::ServiceSharedObjectMessages() {
  if (connection_ == nullptr) return;
  ConnectionStorage* storage = ConnectionStorage::Of(player_);
  for (int n = 0; n < kSharedObjectMessagesPerFrame; ++n) {
    StreamMessage* message = connection_->commands().TakeIncoming(kMsgSharedObject);
    if (message == nullptr) return;
    if (storage != nullptr && message->Length() > 0) storage->DeliverSyncMessage(this, message->data, message->Length());
    StreamMessage::Dispose(message);
    if (connection_ == nullptr) return;
  }
}

void NetConnection::ClearHeldValues() {
  delete held_;
  held_ = nullptr;
}

// ---- commands from the server

void NetConnection::ProcessCommands() {
  if (connection_ == nullptr) return;
  for (int n = 0; n < kCommandsPerFrame; ++n) {
    StreamMessage* message = connection_->commands().TakeIncoming(kMsgCommand);
    if (message == nullptr) return;
    if (scriptObject_ == nullptr) {
      StreamMessage::Dispose(message);
      continue;
    }
    SecurityScope scope(player_, scriptObject_->GetSecurityOwner());
    ValueStack* values = new ValueStack(player_.collector());
    if (values != nullptr) {
      ReadMessageValues(player_, message->data, message->Length(), kValuesPerCommand, values);
      StreamMessage::Dispose(message);
      HandleCommand(*values);
      delete values;
    } else {
      StreamMessage::Dispose(message);
    }
    if (connection_ == nullptr) return;
  }
}

namespace {
ScriptValue ValueAt(ValueStack& values, uint32_t index) {
  return index < values.count() ? values.Slot(values.count() - 1 - index) : ScriptValue::Undefined();
}
// The info object of a connect reply or a status command: servers send it
// after the command object, as the fourth value; a reply of three values
// carries it third.
ScriptValue StatusInfoOf(ValueStack& values) { return ValueAt(values, values.count() > 3 ? 3 : 2); }
}  // namespace

void NetConnection::HandleCommand(ValueStack& values) {
  if (values.count() < 3 || !ValueAt(values, 0).IsStringOrName()) return;
  const std::string name = ScriptValueText(player_, ValueAt(values, 0));
  const uint32_t id = CallIdOf(ValueAt(values, 1));
  if (id == 1) {
    HandleConnectReply(name.c_str(), values);
  } else if (name == "_result" || name == "_error") {
    HandleReply(name.c_str(), id, values);
  } else if (name == "onStatus") {
    ScriptValue info = StatusInfoOf(values);
    DeliverStatus(player_, scriptObject_, nullptr, nullptr, nullptr, &info);
  } else {
    HandleServerCall(ValueAt(values, 0), id, values);
  }
}

void NetConnection::HandleConnectReply(const char* name, ValueStack& values) {
  if (scriptObject_ == nullptr || scriptObject_->GetPropertyByName(player_, "isConnected") == nullptr) return;
  const bool accepted = !StrEqualNoCase(name, "_error");
  PutReadOnly("isConnected", ScriptValue::Bool(accepted));
  if (accepted) {
    if (connection_ != nullptr) PutProxyInfo();
    wasConnected_ = true;
    if (connection_ != nullptr) connection_->OpenGate();
  }
  if (notifying_) return;
  notifying_ = true;
  ScriptValue info = StatusInfoOf(values);
  DeliverStatus(player_, scriptObject_, nullptr, nullptr, nullptr, &info);
  notifying_ = false;
}

void NetConnection::PutProxyInfo() {
  std::unique_ptr<ProxyInfo> proxy = connection_->proxy();
  if (proxy == nullptr) return;
  ScriptValue v = ScriptValue::Undefined();
  if (!v.AssignNewObject(player_)) return;
  ScriptObject* info = v.Object();
  info->PutStringByName(player_, "ip", proxy->host.c_str());
  info->PutNumberByName(player_, "port", proxy->port);
  for (const ProxyInfoField& field : proxy->fields) info->PutStringByName(player_, field.key.c_str(), field.value.c_str());
  scriptObject_->PutByName(player_, "vpadInfo", v, 0);
  v.Clear();
}

void NetConnection::HandleReply(const char* name, uint32_t id, ValueStack& values) {
  PendingCall* call = TakePendingCall(id);
  if (call == nullptr) return;
  const bool isResult = std::strcmp(name, "_result") == 0;
  ScriptValue value = ValueAt(values, 3);
  bool ran = false;
  if (call->responder.IsObject()) {
    ran = CallScriptMethod(player_, call->responder.Object(), isResult ? "onResult" : "onStatus", &value, 1, nullptr);
  }
  if (!ran && !isResult) DeliverStatus(player_, scriptObject_, nullptr, nullptr, nullptr, &value);
  delete call;
}

void NetConnection::HandleServerCall(ScriptValue name, uint32_t id, ValueStack& values) {
  const std::string method = ScriptValueText(player_, name);
  const uint32_t count = values.count();
  ScriptValue args[kValuesPerCommand];
  int argc = 0;
  for (uint32_t i = 3; i < count && argc < kValuesPerCommand; ++i) args[argc++] = ValueAt(values, i);
  ScriptValue result = ScriptValue::Undefined();
  // The server reaches only the connection object's own methods: a path
  // ("a/b/m", "/m") would let it call any function of the movie.
  const bool ran = method.find('/') == std::string::npos && !method.empty() &&
                   CallScriptMethod(player_, scriptObject_, method.c_str(), args, argc, &result);
  if (id != 0) {
    ValueStack* reply = new ValueStack(player_.collector());
    if (reply != nullptr) {
      PushCallReply(player_, ran, id, result, reply);
      SendValues(reply->slots(), static_cast<int>(reply->count()));
      delete reply;
    }
  }
  result.Clear();
}

// ---- streams

void NetConnection::AddStream(ConnectionStream* stream) {
  std::lock_guard<std::mutex> hold(streamListLock_);
  streams_.insert(streams_.begin(), stream);
}

void NetConnection::UnlinkStream(ConnectionStream* stream) {
  std::lock_guard<std::mutex> hold(streamListLock_);
  for (auto it = streams_.begin(); it != streams_.end(); ++it) {
    if (*it == stream) {
      streams_.erase(it);
      return;
    }
  }
}

ConnectionStream* NetConnection::FindStream(const ScriptObject* object) {
  std::lock_guard<std::mutex> hold(streamListLock_);
  for (ConnectionStream* stream : streams_) {
    if (object != nullptr && stream->scriptObject() == object) return stream;
  }
  return nullptr;
}

void NetConnection::DeleteStreams() {
  for (;;) {
    ConnectionStream* stream;
    {
      std::lock_guard<std::mutex> hold(streamListLock_);
      if (streams_.empty()) return;
      stream = streams_.front();
      streams_.erase(streams_.begin());
    }
    delete stream;
  }
}

bool NetConnection::ServiceStreams() {
  std::vector<ConnectionStream*> serviced;
  {
    std::lock_guard<std::mutex> hold(streamListLock_);
    serviced = streams_;
  }
  if (serviced.empty()) return false;
  // The streams' objects stay alive while their handlers run.
  ValueStack* held = new ValueStack(player_.collector());
  if (held != nullptr) {
    for (ConnectionStream* stream : serviced) held->Push(ObjectValue(stream->scriptObject()));
  }
  bool shown = false;
  for (ConnectionStream* stream : serviced) {
    // A script run by an earlier stream may have deleted this one.
    bool present;
    {
      std::lock_guard<std::mutex> hold(streamListLock_);
      present = std::find(streams_.begin(), streams_.end(), stream) != streams_.end();
    }
    if (present && stream->Service()) shown = true;
  }
  delete held;
  return shown;
}

bool NetConnection::RouteStreamMessage(StreamMessage* message) {
  std::lock_guard<std::mutex> hold(streamListLock_);
  const uint32_t id = message->StreamId();
  for (ConnectionStream* stream : streams_) {
    if (stream->streamId() != 0 && (stream->streamId() & 0xFFFFFF) == id) {
      stream->OnReceived(message);
      return true;
    }
  }
  return false;
}

void NetConnection::OnStreamControl(int eventType, uint32_t streamId) {
  std::lock_guard<std::mutex> hold(streamListLock_);
  for (ConnectionStream* stream : streams_) {
    if (stream->streamId() == streamId && streamId != 0) stream->OnStreamControl(eventType);
  }
}

}  // namespace vxm
