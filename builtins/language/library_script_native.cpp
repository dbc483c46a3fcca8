// Table 2: whether the running script is the class library's own block
// (a context of kind 2).
#include "builtins/language/native_dispatchers.h"
#include "player/interpreter/native_call.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"

namespace vxm {

void LibraryScriptNative(NativeCall* call) {
  ScriptContext* running = call->player->displayList().contextTop;
  call->result.SetBool(running != nullptr && running->kind == 2);
}

}  // namespace vxm
