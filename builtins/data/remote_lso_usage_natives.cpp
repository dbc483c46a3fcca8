// RemoteLSOUsage.getURLPageSupport: whether the player can name the page that
// embeds the movie. Only the player's own settings code gets an answer;
// other callers see undefined.
#include "builtins/language/native_dispatchers.h"
#include "core/script/security_context.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"

namespace vxm {

namespace {
enum RemoteLsoUsageMethod { kGetUrlPageSupport = 101 };
}  // namespace

void RemoteLSOUsageNatives(NativeCall* call) {
  if (call->methodIndex != kGetUrlPageSupport) return;
  Player& player = *call->player;
  const SecurityContext* context = player.currentContext;
  if (context == nullptr || !context->system) return;
  int none = 1;
  player.GetHostSecurityDomain(&none, false);
  call->result.SetBool(none == 0);
}

}  // namespace vxm
