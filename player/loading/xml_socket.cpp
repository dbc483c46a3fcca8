/*
 * Connects a script object to a socket that carries messages ended by a zero byte. Connect first
 * asks for access; OnAccessDecided then replaces the object's old connection and starts a new one,
 * by address if one is known, else by name. Received bytes gather in receive_ until a zero byte,
 * when Deliver passes the text to onData. The object and its connection point at each other, and
 * Unlink cuts both links, after which Reporting keeps events from the script.
 */
#include "player/loading/xml_socket.h"

#include <cstring>

#include "core/base/code_pages.h"
#include "core/memory/gc_root.h"
#include "player/actions/use_codepage.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/base/text_conversion.h"
#include "player/security/access_request.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/loading/clip_loading.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "core/script/security_context.h"

namespace vxm {

namespace {

StreamRegistry* RegistryOf(Player& player) {
  return player.globals() != nullptr ? player.globals()->streams : nullptr;
}

const char* MovieUrlOf(const SecurityContext* context) {
  const SecurityContextRecord* record = RecordOf(context);
  return record != nullptr && record->url.text.Data() != nullptr ? record->url.text.Data() : "";
}

// The context's record decides when there is one; the context's own flag is only the fallback, and
// a null context gives false.
bool UsesExactDomain(const SecurityContext* context) {
  const SecurityContextRecord* record = RecordOf(context);
  return record != nullptr ? record->UsesExactDomain() : (context != nullptr && context->exactDomains);
}

}  // namespace

XmlSocket::XmlSocket(Player& player, ScriptObject* object, int32_t addressState)
    : AsyncConnection(RegistryOf(player), &player), player_(&player), object_(object), addressState_(addressState) {
  // Linked to the object from the start; at most one connection per object.
  object_->SetNativeData(reinterpret_cast<uintptr_t>(this));
  object_->setClassCode(kXmlSocketClassCode);
  object_->SetFinalizer(&XmlSocket::Finalize);
}

XmlSocket::~XmlSocket() { Unlink(); }

// The class code is checked before the cast, because native data on an object of another class
// need not be an XmlSocket. Null also comes back after Unlink has cleared the data.
XmlSocket* XmlSocket::Of(ScriptObject* object) {
  if (object == nullptr || object->classCode() != kXmlSocketClassCode) return nullptr;
  return reinterpret_cast<XmlSocket*>(object->rare().nativeData);
}

void XmlSocket::Unlink() {
  if (object_ == nullptr) return;
  // The object may already belong to a newer connection, whose link must stay.
  if (Of(object_) == this) object_->SetNativeData(0);
  object_ = nullptr;
}

void XmlSocket::Detach() {
  Unlink();
  MarkFinished();
}

void XmlSocket::Finalize(ScriptObject* object, uintptr_t data) {
  auto* connection = reinterpret_cast<XmlSocket*>(data);
  if (connection == nullptr || object->classCode() != kXmlSocketClassCode) return;
  // Held because closing and finishing may give up other references while this function still uses
  // the connection.
  connection->AddRef();
  connection->object_ = nullptr;  // the object is going: nothing touches it
  connection->Close();
  connection->MarkFinished();
  connection->Release();
}

void XmlSocket::Abort() {
  // The player goes away: no event, no script.
  AddRef();
  // Unlinked before Close, so a close event raised there finds no object and runs no script.
  Unlink();
  Close();
  MarkFinished();
  Release();
}

bool XmlSocket::Reporting() const { return object_ != nullptr && !player_->resetting; }

void XmlSocket::Connect(Player& player, ScriptObject* object, const std::string& host, int32_t port,
                        int32_t addressState) {
  SecurityContext* context = object->GetSecurityOwner();
  const std::string target = "xmlsocket://" + host + ":" + std::to_string(port);
  // Ports below 1024 need the exact domain whatever the context says: port 843 is exact, while
  // 5000 follows the context's setting.
  const int32_t mode = (UsesExactDomain(context) || port < 1024) ? kAccessExact : kAccessExactLegacy;
  // The request holds the object weakly: it may die while a policy loads.
  auto* weak = new GcWeakRef(player.collector(), object);
  auto* request = new AccessRequest(
      &player, context,
      [weak](AccessRequest& r, bool allowed) {
        auto* target = weak != nullptr ? static_cast<ScriptObject*>(weak->target()) : nullptr;
        if (target != nullptr) OnAccessDecided(r, allowed, target);
      },
      MovieUrlOf(context), target.c_str(), mode, true, false);
  // The weak reference must last as long as the callback may run, so its deletion is left to the
  // request.
  request->releaseOwned = [weak] { delete weak; };
  request->reportText1 = MovieUrlOf(context);
  request->reportText2 = host + ":" + std::to_string(port);
  request->addressState = addressState;
  request->port = port;
  request->socket = true;
  // The host and port travel in the target URL.
  CheckDataAccess(request, player.policyLoader());
}

void XmlSocket::OnAccessDecided(AccessRequest& request, bool allowed, ScriptObject* object) {
  Player& player = *request.player();
  // Handlers called from here run under the security context that asked for the connection.
  SecurityScope scope(player, const_cast<SecurityContext*>(request.context()));
  if (!allowed) {
    CallObjectHandler(player, object, "onConnect", ScriptValue::Bool(false));
    return;
  }
  std::string host;
  int32_t port = request.port;
  const char* target = request.targetUrl() + std::strlen("xmlsocket://");
  if (std::strncmp(request.targetUrl(), "xmlsocket://", 12) == 0) {
    const char* colon = std::strrchr(target, ':');
    host.assign(target, colon != nullptr ? size_t(colon - target) : std::strlen(target));
  }
  // The old connection goes only once access is granted; a refused Connect leaves it running.
  if (XmlSocket* old = Of(object)) old->Detach();
  SocketAddress address;
  const bool known = address.Parse(request.address.c_str(), uint16_t(port));
  auto* connection = new XmlSocket(player, object, known ? request.addressState : 3);
  // Keeps the connection alive across a start that fails at once and the Detach that follows.
  connection->AddRef();
  const bool started = known ? connection->ConnectByAddress(address, host, port) : connection->ConnectByName(host, port);
  if (!started) connection->Detach();  // no event
  connection->Release();
}

void XmlSocket::OnConnected(bool failed) {
  if (Reporting()) {
    SecurityScope scope(*player_, object_->GetSecurityOwner());
    CallObjectHandler(*player_, object_, "onConnect", ScriptValue::Bool(!failed));
  }
  // object_ is tested again because the handler just called may have closed the connection. The
  // retry asks with state 1, while this branch needs 2.
  if (failed && addressState_ == 2 && object_ != nullptr) {
    // The domain record's address failed: once more by name.
    ScriptObject* object = object_;
    const std::string host = this->host();
    const int32_t port = this->port();
    Detach();
    Connect(*player_, object, host, port, 1);
  }
}

void XmlSocket::OnClosed() {
  if (!Reporting()) return;
  SecurityScope scope(*player_, object_->GetSecurityOwner());
  CallObjectHandlerWith(*player_, object_, "onClose", nullptr, 0);
}

void XmlSocket::SendMessage(const std::string& text) {
  if (state() != kConnecting && state() != kConnected) return;
  std::string message = text;
  // The zero byte ends the message for the peer: "hi" goes out as 3 bytes. Text sent while still
  // connecting is accepted too.
  message.push_back('\0');
  // Bytes that cannot be queued close the connection, so the peer does not get later messages with
  // one missing between them.
  if (!AppendBytes(reinterpret_cast<const uint8_t*>(message.data()), message.size())) {
    SetState(kClosed);
    return;
  }
  Flush();
}

void XmlSocket::CloseByScript() {
  // Detach may give up the last other reference, so the connection holds itself until the end.
  AddRef();
  SetState(kClosed, true);
  Detach();
  Release();
}

void XmlSocket::Deliver() {
  const int version = player_->GetCurrentVersion();
  const auto* bytes = reinterpret_cast<const uint8_t*>(receive_.data());
  const size_t length = receive_.size();
  char* converted = nullptr;
  SecurityScope scope(*player_, object_->GetSecurityOwner());
  // From version 6 on, text with a UTF-16 mark is converted without its 2 mark bytes, and other
  // text is converted from the system code page only if the movie asks for it. Older versions get
  // the bytes as they came.
  if (version >= 6) {
    const int order = DetectByteOrderMark(bytes, length);
    if (length >= 2 && (order == kEncodingUtf16BigEndian || order == kEncodingUtf16LittleEndian)) {
      converted = ConvertTextToUtf8(bytes + 2, length - 2, order);
    } else if (IsUseCodepage(*player_)) {
      converted = MultiByteToUtf8N(receive_.data(), length, kEncodingSystem);
    }
  }
  ScriptValue text = ScriptValue::Undefined();
  text.SetStringCopy(*player_, converted != nullptr ? converted : receive_.c_str(), version);
  MemFree(converted);
  // Emptied before the script runs, so whatever the handler does, the next message starts with an
  // empty buffer.
  receive_.clear();
  CallObjectHandler(*player_, object_, "onData", text);
}

void XmlSocket::OnReceive(bool error, const uint8_t* bytes, size_t count) {
  if (!Reporting() || error || bytes == nullptr || count == 0) return;
  AddRef();
  size_t at = 0;
  // Each onData handler may close or replace the connection, so both conditions are tested again
  // before the next message; the rest of the block is then dropped.
  while (at < count && Reporting() && state() == kConnected) {
    const void* zero = std::memchr(bytes + at, 0, count - at);
    // For "ab", a zero byte and "cd", the first pass delivers "ab" and moves to index 3; the
    // second finds no zero, keeps "cd" in receive_ and waits for the next block. A zero byte with
    // nothing before it delivers an empty text.
    const size_t end = zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - bytes) : count;
    if (receive_.size() + (end - at) > kMaxMessage) {
      // A peer that never ends its message cannot fill the player's memory.
      receive_.clear();
      SetState(kClosed);
      break;
    }
    receive_.append(reinterpret_cast<const char*>(bytes + at), end - at);
    if (zero == nullptr) break;
    at = end + 1;
    Deliver();
  }
  Release();
}

}  // namespace vxm
