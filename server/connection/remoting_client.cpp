#include "server/connection/remoting_client.h"

#include <atomic>
#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/script/value_stack.h"
#include "player/actions/url_requests.h"
#include "player/loading/url_request_queue.h"
#include "player/player.h"
#include "server/amf/amf_serializer.h"
#include "server/connection/net_connection.h"
#include "server/amf/player_amf_classes.h"
#include "server/connection/remoting_reply.h"
#include "server/amf/script_method_call.h"

namespace vxm {

namespace {

std::atomic<uint32_t> gNextSerial{1};

// POST (2), a data load under the access decision (0x80), an AMF body (0x200).
constexpr uint32_t kRemotingRequestFlags = 0x282;

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
// A u16-counted text; longer texts are cut at 65535 bytes.
void PutShortText(std::vector<uint8_t>& out, const std::string& text) {
  const size_t n = text.size() < 0xFFFF ? text.size() : 0xFFFF;
  PutU16(out, static_cast<uint32_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

bool IsErrorLevel(Player& player, ScriptValue value) {
  if (!value.IsObject()) return false;
  ScriptValue level = ScriptValue::Undefined();
  if (GetMemberByCName(player, value.Object(), "level", &level, 0, nullptr) == 0) return false;
  return level.IsStringOrName() && ScriptValueText(player, level) == "error";
}

}  // namespace

RemotingClient::RemotingClient(Player& player, NetConnection* connection, const std::string& url)
    : GcRoot(player.collector()), player_(player), connection_(connection), url_(url), serial_(gNextSerial.fetch_add(1)) {
  if (ScriptObject* object = connection->scriptObject()) object_.Assign(ScriptValue::Tagged(object, kTagObject));
}

RemotingClient::~RemotingClient() { object_.Clear(); }

void RemotingClient::AddBody(const std::string& target, const std::string& response, const uint8_t* value,
                             uint32_t length) {
  if (closed_ || target.empty()) return;
  std::vector<uint8_t> body;
  PutShortText(body, target);
  PutShortText(body, response);
  PutU32(body, length);
  body.insert(body.end(), value, value + length);
  bodies_.push_back(std::move(body));
}

void RemotingClient::SetHeader(const std::string& name, bool mustUnderstand, const uint8_t* value, uint32_t length) {
  std::vector<uint8_t> block;
  block.push_back(mustUnderstand ? 1 : 0);
  PutU32(block, length);
  block.insert(block.end(), value, value + length);
  for (Header& h : headers_) {
    if (StrEqualNoCase(h.name.c_str(), name.c_str())) {
      h.block = std::move(block);
      return;
    }
  }
  headers_.push_back({name, std::move(block)});
}

void RemotingClient::RemoveHeader(const std::string& name) {
  for (auto it = headers_.begin(); it != headers_.end(); ++it) {
    if (StrEqualNoCase(it->name.c_str(), name.c_str())) {
      headers_.erase(it);
      return;
    }
  }
}

std::vector<uint8_t> RemotingClient::BuildPacket() const {
  std::vector<uint8_t> packet;
  PutU16(packet, 0);  // version
  PutU16(packet, static_cast<uint32_t>(headers_.size()));
  for (const Header& h : headers_) {
    PutShortText(packet, h.name);
    packet.insert(packet.end(), h.block.begin(), h.block.end());
  }
  PutU16(packet, static_cast<uint32_t>(bodies_.size()));
  for (const std::vector<uint8_t>& body : bodies_) packet.insert(packet.end(), body.begin(), body.end());
  return packet;
}

bool RemotingClient::SendPacket() {
  if (bodies_.empty()) return false;  // headers alone are never sent
  ScriptObject* object = scriptObject();
  if (object == nullptr) return false;
  const std::vector<uint8_t> packet = BuildPacket();
  UrlRequest* request = NewUrlRequest(url_.c_str(), "");
  if (request == nullptr) return false;
  request->postData = static_cast<char*>(MemAlloc(packet.size() + 1));
  if (request->postData == nullptr) {
    FreeUrlRequest(request);
    return false;
  }
  std::memcpy(request->postData, packet.data(), packet.size());
  request->postData[packet.size()] = 0;
  request->postLength = static_cast<int32_t>(packet.size());
  request->flags = kRemotingRequestFlags;
  request->security = object->GetSecurityOwner();
  // The reply reaches this client through a target object that names it.
  // The object is the connection's movie's: the data-access decision on the
  // gateway is made for that movie before anything is posted.
  SecurityScope scope(player_, object->GetSecurityOwner());
  ScriptValue target = ScriptValue::Undefined();
  if (!target.AssignNewObject(player_)) {
    FreeUrlRequest(request);
    return false;
  }
  target.Object()->setClassCode(kRemotingTargetClassCode);
  target.Object()->SetNativeData(serial_);
  const bool linked = SetUrlRequestObjects(player_, request, target.Object(), nullptr);
  target.Clear();
  if (!linked) {
    FreeUrlRequest(request);
    return false;
  }
  if (!EnqueueUrlRequest(player_, request)) return false;
  bodies_.clear();
  ++outstanding_;
  return true;
}

void RemotingClient::Close() {
  if (closed_) return;
  SendPacket();
  NotifyStatus("status", "", "", "");
  closed_ = true;
}

void RemotingClient::NotifyStatus(const char* level, const char* code, const char* description,
                                  const char* details) {
  ScriptObject* object = scriptObject();
  if (object == nullptr) return;
  // The event object belongs to the movie that made the connection.
  SecurityScope scope(player_, object->GetSecurityOwner());
  ScriptValue info = ScriptValue::Undefined();
  if (!info.AssignNewObject(player_)) return;
  info.Object()->PutStringByName(player_, "level", level);
  info.Object()->PutStringByName(player_, "code", code);
  info.Object()->PutStringByName(player_, "description", description);
  info.Object()->PutStringByName(player_, "details", details);
  Dispatch("onStatus", info, true, nullptr);
  info.Clear();
}

void RemotingClient::OnReply(const uint8_t* bytes, size_t count, bool succeeded, int32_t httpStatus) {
  ScriptObject* object = scriptObject();
  if (!succeeded) {
    if (outstanding_ > 0) --outstanding_;
    const std::string description =
        httpStatus > 0 ? "HTTP: Status " + std::to_string(httpStatus) : std::string("HTTP: Failed");
    std::string uri;
    if (object != nullptr) {
      ScriptValue v = ScriptValue::Undefined();
      if (GetMemberByCName(player_, object, "uri", &v, 0, nullptr) != 0 && v.IsStringOrName()) uri = ScriptValueText(player_, v);
    }
    NotifyStatus("error", "NetConnection.Call.Failed", description.c_str(), uri.c_str());
    return;
  }
  ParseReply(bytes, count);
}

void RemotingClient::OnRefused() {
  if (outstanding_ > 0) --outstanding_;
  ScriptObject* object = scriptObject();
  const SecurityContext* context = object != nullptr ? object->GetSecurityOwner() : nullptr;
  if (context == nullptr || context->version < 7) return;  // older movies hear nothing
  NotifyStatus("error", "NetConnection.Call.Prohibited", "", "");
}

void RemotingClient::ParseReply(const uint8_t* bytes, size_t count) {
  // A reply too short to hold a packet (an empty one among them) is no
  // answer: it is ignored.
  if (bytes == nullptr || count < RemotingReplyReader::kShortestPacket) return;
  if (outstanding_ > 0) --outstanding_;
  if (player_.abortFlag) return;
  ScriptObject* object = scriptObject();
  if (object == nullptr) return;
  SecurityScope scope(player_, object->GetSecurityOwner());
  PlayerAmfClasses classes(player_);
  RemotingReplyReader reader(player_, &classes, bytes, count);
  if (!reader.ReadStart()) return;
  if (reader.version() > 0) {
    NotifyStatus("error", "NetConnection.Call.BadVersion", "", "");
    return;
  }
  ValueStack* held = new ValueStack(player_.collector());
  if (held == nullptr) return;
  std::vector<uint32_t> responseIds;
  bool truncated = false;
  RemotingReplyReader::Entry entry;
  for (uint32_t i = 0; i < reader.headerCount(); ++i) {
    if (!reader.ReadHeader(&entry, held)) {
      truncated = true;
      break;
    }
    const bool ran = Dispatch(entry.target, held->Peek(), false, nullptr);
    held->Drop();
    if (!ran && entry.mustUnderstand) {
      NotifyStatus("error", "Client.Header.MustUnderstand", entry.target.c_str(), "");
      delete held;
      return;
    }
  }
  if (!truncated && reader.ReadBodyCount()) {
    for (uint32_t i = 0; i < reader.bodyCount(); ++i) {
      if (!reader.ReadBody(&entry, held)) {
        truncated = true;
        break;
      }
      Dispatch(entry.target, held->Peek(), true, &responseIds);
      held->Drop();
      if (scriptObject() == nullptr) break;
    }
  }
  delete held;
  for (uint32_t id : responseIds) connection_->DropPendingCall(id);
  if (truncated) NotifyStatus("error", "NetConnection.Call.Failed", "Reply: Truncated", "");
}

bool RemotingClient::Dispatch(const std::string& target, ScriptValue value, bool fromBody,
                              std::vector<uint32_t>* responseIds) {
  if (target.empty()) return false;
  ScriptObject* connectionObject = scriptObject();
  if (connectionObject == nullptr) return false;
  std::string path, method;
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) {
    method = target;
  } else {
    path = slash == 0 ? std::string("/") : target.substr(0, slash);
    method = target.substr(slash + 1);
  }
  enum Kind { kResult, kStatus, kError, kCall } kind = kCall;
  if (method == "onResult") kind = kResult;
  else if (method == "onStatus") kind = IsErrorLevel(player_, value) ? kError : kStatus;
  else if (method == "onError") kind = kError;

  // The gateway reaches the connection object and the responders of the
  // movie's own calls; other paths of the movie stay out of its reach.
  ScriptValue responder = ScriptValue::Undefined();
  ScriptObject* handler = connectionObject;
  if (!path.empty()) {
    const size_t last = path.rfind('/');
    const int32_t id = ParseDecimalInt(path.c_str() + (last == std::string::npos ? 0 : last + 1));
    if (id == 0) return false;
    if (responseIds != nullptr) responseIds->push_back(static_cast<uint32_t>(id));
    responder = connection_->ResponderOf(static_cast<uint32_t>(id));
    if (!responder.IsObject()) return false;
    handler = responder.Object();
  }

  std::vector<ScriptValue> args;
  if (fromBody && kind == kCall) {
    if (value.IsObject()) {
      ScriptObject* array = value.Object();
      const int32_t length = array->GetLength(player_);
      for (int32_t i = 0; i < length && i < 64; ++i) {
        ScriptValue element = ScriptValue::Undefined();
        const std::string index = std::to_string(i);
        if (GetMemberByCName(player_, array, index.c_str(), &element, 0, nullptr) == 0) element = ScriptValue::Undefined();
        args.push_back(element);
      }
    }
  } else {
    args.push_back(value);
  }
  SecurityScope scope(player_, connectionObject->GetSecurityOwner());
  bool ran = CallScriptMethod(player_, handler, method.c_str(), args.data(), static_cast<int>(args.size()), nullptr);
  if (!ran && kind == kError) {
    ran = CallScriptMethod(player_, connectionObject, "onStatus", &value, 1, nullptr) ||
          CallSystemOnStatus(player_, value);
  }
  return ran;
}

}  // namespace vxm
