// Table 5 (Mouse): show and hide the pointer; each gives 1 when it was
// visible before the call, else 0.
#include "builtins/language/native_dispatchers.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"

namespace vxm {

void MouseNatives(NativeCall* call) {
  Player& player = *call->player;
  if (call->methodIndex != 0 && call->methodIndex != 1) return;
  const bool wasShown = player.ShowMouseCursor(call->methodIndex == 0);
  call->result.SetInt(player, wasShown ? 1 : 0);
}

}  // namespace vxm
