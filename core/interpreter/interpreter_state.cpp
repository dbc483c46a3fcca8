/*
 * Builds and tears down the interpreter state of a player. The state lives in raw memory with the
 * object constructed in place, so teardown runs the destructor by hand before giving the memory
 * back. A half-built state goes through the same teardown, which works because deleting a null
 * member does nothing.
 */
#include "core/interpreter/interpreter_state.h"

#include <new>

#include "core/interpreter/call_context_pool.h"
#include "core/interpreter/stretch_code.h"
#include "core/mem_alloc.h"
#include "core/value_stack.h"
#include "player/player_core.h"

namespace vxm {

InterpreterState* MakeInterpreterState(PlayerCore& player) {
  void* memory = MemAlloc(sizeof(InterpreterState));
  if (memory == nullptr) return nullptr;
  auto* state = new (memory) InterpreterState();
  state->throwing.operands = new ValueStack(player.collector());
  state->throwing.thrown = new ValueStack(player.collector());
  // The pool is given the address of a flag inside the state, so it must be deleted before the
  // state's memory goes.
  state->callPool = new CallContextPool(player.collector(), &state->fastPathsOff);
  if (state->throwing.operands == nullptr || state->throwing.thrown == nullptr || state->callPool == nullptr) {
    DeleteInterpreterState(state);
    return nullptr;
  }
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
