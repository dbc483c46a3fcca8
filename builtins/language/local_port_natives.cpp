// Table 2341: connections to loopback ports. No library name binds this
// table, and any movie could reach it through XSnative; so no port is ever
// opened here (open answers false), which keeps movies away from local
// peers and the window thread from blocking on them. Close and exchange
// work on whatever the player's port list holds.
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/value_helpers.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"

namespace vxm {

void LocalPortNatives(NativeCall* call) {
  if (call->argc < 1) return;
  Player& player = *call->player;
  int32_t port = ValueToInt32(player, call->argv[0]);
  switch (call->methodIndex) {
    case 5:
      call->result.SetBool(false);
      return;
    case 1:
      call->result.SetBool(player.CloseLoopbackPort(port));
      return;
    case 19:
      if (call->argc < 2) return;
      // No connection can exist: the reply is empty.
      call->result.SetStringCopy(player, "", player.GetCurrentVersion());
      return;
    default:
      return;
  }
}

}  // namespace vxm
