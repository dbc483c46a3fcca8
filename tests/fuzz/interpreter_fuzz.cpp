// fuzz-links: vxm_builtins
// Arbitrary action blocks run by the interpreter loop as frame actions of
// level 0, each in an exact-size copy so that any read past the block is
// caught. Endless loops end at the script time limit (the clock moves one ms
// per read and the host answers "stop").
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/interpreter_state.h"
#include "core/memory/mem_alloc.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace {

class FuzzPlayer : public vxm::Player {
 public:
  FuzzPlayer() : vxm::Player(nullptr) {}
  uint32_t ClockNow() override { return ++now_ & kClockMask; }
  uint32_t ScriptClockNow() override { return ClockNow(); }
  bool AskYesNo() override { return true; }

 private:
  uint32_t now_ = 0;
};

FuzzPlayer& GetPlayer() {
  static FuzzPlayer* player = [] {
    auto* p = new FuzzPlayer;
    if (!p->Init()) __builtin_trap();
    p->scriptTimeLimitMs = 0;
    return p;
  }();
  return *player;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FuzzPlayer& player = GetPlayer();
  auto* block = static_cast<uint8_t*>(vxm::MemAlloc(size == 0 ? 1 : size));
  if (block == nullptr) return 0;
  if (size > 0) std::memcpy(block, data, size);
  vxm::Sprite* root = player.levelZero();
  vxm::DisplayList& list = player.displayList();
  list.queues[vxm::kQueueFrame]->Add(&player, block, 0, root, -1, &root->security, static_cast<int32_t>(size));
  vxm::ActionInterpreter::DoActions(player, false);
  // The run leaves nothing behind, also when it was stopped.
  if (list.contextTop != nullptr || player.scriptNesting != 0) __builtin_trap();
  vxm::InterpreterState* state = vxm::GetInterpreterState(player);
  if (state == nullptr || state->stack()->count() != 0 || state->unwindStack()->count() != 0) __builtin_trap();
  player.abortFlag = false;
  for (int q = 0; q < vxm::kQueueCount; ++q) {
    list.queues[q]->Clear();
    list.queues[q]->SetClosed(false);
  }
  vxm::MemFree(block);
  return 0;
}
