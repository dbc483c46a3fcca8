// InterpreterState: the per-player state of the bytecode interpreter — the
// operand and unwind stacks with the unwind state, the action counter, the
// clock of the outermost run and the current movie. The player holds one
// (PlayerCore::interpreter).
#pragma once

#include <cstdint>

#include "player/interpreter/script_time_limit.h"
#include "player/actions/try_records.h"
#include "player/player_core.h"

namespace vxm {

class CallContextPool;
class PlayerCore;
class Sprite;
struct StretchCache;
class TimelineThread;
class ValueStack;

struct InterpreterState {
  // The operand stack, the unwind stack and the unwind state.
  ThrowState throwing;
  uint16_t actionCounter = 0;     // wraps every 65536 actions
  uint32_t entryClock = 0;        // 31-bit ms of the outermost entry
  ScriptTimeLimit timeLimit;      // checked every 65536 actions
  bool scriptsEnabled = true;
  Sprite* currentMovie = nullptr;  // whose version rules script operations apply
  TimelineThread* currentTarget = nullptr;  // target of the running instruction
  bool argumentsAccessorsMade = false;      // the runtime holds the `arguments` accessors
  CallContextPool* callPool = nullptr;      // spare contexts of finished calls
  StretchCache* stretchCache = nullptr;     // pre-decoded simple stretches (stretch_code.h)
  bool fastPathsOff = false;                // tests only: no stretches, no remembered lookups
  bool scriptFpuHeld = false;               // a run has script's floating-point environment in force

  ValueStack* stack() const { return throwing.operands; }
  ValueStack* unwindStack() const { return throwing.thrown; }
};

// The player's interpreter state, made on first use; null when it cannot be
// made (the player then runs no script).
InterpreterState* MakeInterpreterState(PlayerCore& player);
inline InterpreterState* GetInterpreterState(PlayerCore& player) {
  return player.interpreter != nullptr ? player.interpreter : MakeInterpreterState(player);
}
// Frees the state (PlayerCore's destructor calls it).
void DeleteInterpreterState(InterpreterState* state);

}  // namespace vxm
