/*
 * Builds an interpreter state inside MemAlloc memory and takes it apart again, parts first and the
 * struct last; the same teardown serves a state that was only partly built.
 */
#include "player/interpreter/interpreter_state.h"

#include <new>

#include "player/interpreter/call_context_pool.h"
#include "player/interpreter/stretch_code.h"
#include "core/memory/mem_alloc.h"
#include "core/script/value_stack.h"
#include "player/player_core.h"

namespace vxm {

InterpreterState* MakeInterpreterState(PlayerCore& player) {
  void* memory = MemAlloc(sizeof(InterpreterState));
  if (memory == nullptr) return nullptr;
  auto* state = new (memory) InterpreterState();
  state->throwing.operands = new ValueStack(player.collector());
  state->throwing.thrown = new ValueStack(player.collector());
  // The pool is given the address of a flag inside the state, so it must not outlive it.
  state->callPool = new CallContextPool(player.collector(), &state->fastPathsOff);
  if (state->throwing.operands == nullptr || state->throwing.thrown == nullptr || state->callPool == nullptr) {
    DeleteInterpreterState(state);
    return nullptr;
  }
  // Set only once the state is complete; after a failure GetInterpreterState tries again.
  player.interpreter = state;
  return state;
}

void DeleteInterpreterState(InterpreterState* state) {
  if (state == nullptr) return;
  delete state->throwing.operands;
  delete state->throwing.thrown;
  delete state->callPool;
  DeleteStretchCache(state->stretchCache);
  state->~InterpreterState();
  MemFree(state);
}

}  // namespace vxm
