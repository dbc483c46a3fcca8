// Table 2341: request-and-reply connections to helpers on loopback ports.
// No library name binds this table, and any movie could reach it through
// XSnative; so only trusted local movies open ports (a remote or sandboxed
// movie would otherwise reach every local service), and every call is
// bounded in time (see LocalPortConnection).
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "builtins/language/value_helpers.h"
#include "core/memory/mem_alloc.h"
#include "core/script/security_context.h"
#include "player/actions/url_requests.h"
#include "player/interpreter/native_call.h"
#include "player/loading/local_port_connection.h"
#include "player/player.h"

namespace vxm {

namespace {

enum LocalPortMethod : int32_t { kClosePort = 1, kOpenPort = 5, kExchange = 19 };

bool MayOpenPorts(Player& player) {
  const SecurityContext* context = player.effectiveContext != nullptr ? player.effectiveContext : player.currentContext;
  return context != nullptr && context->sandboxType == kSandboxLocalTrusted;
}

bool OpenPort(Player& player, int32_t port) {
  if (player.FindLoopbackPort(port) != nullptr || !MayOpenPorts(player)) return false;
  auto* connection = new LocalPortConnection;
  if (!connection->Open(port)) {
    delete connection;
    return false;
  }
  return player.loopbackPorts.Add(port, connection);
}

}  // namespace

void LocalPortNatives(NativeCall* call) {
  if (call->argc < 1) return;
  Player& player = *call->player;
  const int32_t port = TruncateToInt32(ValueToNumber(player, call->argv[0]));
  switch (call->methodIndex) {
    case kOpenPort:
      call->result.SetBool(OpenPort(player, port));
      return;
    case kClosePort:
      call->result.SetBool(player.CloseLoopbackPort(port));
      return;
    case kExchange: {
      if (call->argc < 2) return;
      std::string reply;
      auto* connection = static_cast<LocalPortConnection*>(player.FindLoopbackPort(port));
      char* text = connection != nullptr ? ValueToCString(player, call->argv[1]) : nullptr;
      if (text != nullptr && !connection->Exchange(text, &reply)) player.CloseLoopbackPort(port);
      MemFree(text);
      call->result.SetStringCopy(player, reply.c_str(), player.GetCurrentVersion());
      return;
    }
    default:
      return;
  }
}

}  // namespace vxm
