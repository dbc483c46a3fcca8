// Table 400: XMLSocket's connect, send and close. The connection and its
// events are net's XmlSocket.
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/base/code_pages.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "player/actions/use_codepage.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/security/movie_security.h"
#include "net/request_filter.h"
#include "net/security_domains.h"
#include "player/security/security_registry.h"
#include "player/loading/url_stream.h"
#include "player/loading/xml_socket.h"
#include "player/player.h"
#include "core/script/security_context.h"

namespace vxm {

namespace {

enum XmlSocketMethod : int32_t { kConnect = 0, kSend = 1, kClose = 2 };

std::string TextOf(Player& player, ScriptValue value) {
  char* text = ValueToCString(player, value);
  std::string out = text != nullptr ? text : "";
  MemFree(text);
  return out;
}

// connect(host, port): true when the attempt (the access decision first)
// was started.
void ConnectNative(NativeCall* call, ScriptObject* object) {
  Player& player = *call->player;
  if (call->argc != 2) return;
  if (XmlSocket* old = XmlSocket::Of(object)) old->Detach();
  call->result.SetBool(false);
  const int32_t port = ValueToInt32(player, call->argv[1]);
  // Negative ports would wrap to another port; above 65535 there is none.
  if (port < 0 || port > 65535) return;
  SecurityContext* context = object->GetSecurityOwner();
  const SecurityContextRecord* record = RecordOf(context);
  if (context == nullptr || record == nullptr || record->url.text.Data() == nullptr) return;
  const ScriptValue first = call->argv[0].LookThrough();
  std::string host = first.IsUndefined() || first.IsNull() ? std::string() : TextOf(player, first);
  if (host.empty()) {
    StringBuffer own(record->url.text.Data());
    SchemeList schemes;
    GetSecurityDomainOfUrl(schemes, &own, true);
    host = own.Data() != nullptr ? own.Data() : "";
  }
  const std::string url = "http://" + host;
  UrlString resolved;
  resolved.text.SetText(url.c_str());
  resolved.Parse();
  if (!IsUrlRequestAllowed(url.c_str(), resolved, context->sandboxType, false, kRequestVariables).allowed) return;
  XmlSocket::Connect(player, object, host, port, 0);
  call->result.SetBool(true);
}

// send(values...): the texts of all arguments as one message.
void SendNative(NativeCall* call, ScriptObject* object) {
  Player& player = *call->player;
  XmlSocket* connection = XmlSocket::Of(object);
  if (connection == nullptr) return;
  bool codePage = false;
  if (player.GetCurrentVersion() > 5) {
    SecurityScope scope(player, object->GetSecurityOwner());
    codePage = IsUseCodepage(player);
  }
  std::string message;
  for (int32_t i = 0; i < call->argc; ++i) {
    char* text = ValueToCString(player, call->argv[i]);
    if (text == nullptr) continue;
    if (codePage) {
      char* narrow = Utf8ToMultiByte(text);
      message += narrow != nullptr ? narrow : "";
      MemFree(narrow);
    } else {
      message += text;
    }
    MemFree(text);
  }
  connection->SendMessage(message);
}

}  // namespace

void XmlSocketNatives(NativeCall* call) {
  const ScriptValue self = call->thisValue.LookThrough();
  if (!self.IsObject()) return;
  ScriptObject* object = self.Object();
  switch (call->methodIndex) {
    case kConnect:
      ConnectNative(call, object);
      return;
    case kSend:
      SendNative(call, object);
      return;
    case kClose:
      if (XmlSocket* connection = XmlSocket::Of(object)) connection->CloseByScript();
      return;
    default:
      return;
  }
}

}  // namespace vxm
