// InterpreterState: the per-player state of the bytecode interpreter — the
// operand and unwind stacks, the unwind state, the action counter and the
// clock of the outermost run. The player holds one (PlayerCore::interpreter).
#pragma once

#include <cstdint>

namespace vxm {

class PlayerCore;
class ValueStack;

enum UnwindState : uint8_t {
  kUnwindNone = 0,
  kUnwindThrow = 1,   // a thrown value waits on the unwind stack
  kUnwindReturn = 2,  // a return runs through finally bodies
};

struct InterpreterState {
  ValueStack* stack = nullptr;        // operand stack
  ValueStack* unwindStack = nullptr;  // thrown values on their way to a catch
  uint8_t unwind = kUnwindNone;
  uint16_t actionCounter = 0;         // wraps every 65536 actions
  uint32_t entryClock = 0;            // 31-bit ms of the outermost entry
  bool scriptsEnabled = true;
};

// The player's interpreter state, made on first use; null when it cannot be
// made (the player then runs no script).
InterpreterState* GetInterpreterState(PlayerCore& player);
// Frees the state (PlayerCore's destructor calls it).
void DeleteInterpreterState(InterpreterState* state);

}  // namespace vxm
