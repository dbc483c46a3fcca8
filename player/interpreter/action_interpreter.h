// The bytecode interpreter loop: drains the display list's action queues
// through the stack of script contexts, running each queued record's block
// instruction by instruction. Script function calls push a context and the
// loop continues with it; it never recurses for them.
#pragma once

#include <cstdint>

namespace vxm {

class Player;
class Sprite;
struct ActionRecord;

class ActionInterpreter {
 public:
  // Runs until the contexts above the one that was below the top at entry are
  // done. allowNested is 1 for natives that just pushed a context to run.
  static void DoActions(Player& player, bool allowNested);
};

// Nested runs deeper than this set the abort flag.
constexpr int kMaxScriptNesting = 256;

struct ActionCursor {
  // Moves a record's resume point by n bytes: forward past the instruction
  // that called out, or back when a loop has returned to code before the
  // point the record last resumed at.
  static void Skip(ActionRecord* record, int64_t n);
};

// Makes a movie the player's current movie (its version and case rules apply
// to script operations) until Leave or the end of the guard's life.
class TargetGuard {
 public:
  TargetGuard() = default;
  ~TargetGuard() { Leave(); }
  TargetGuard(const TargetGuard&) = delete;
  TargetGuard& operator=(const TargetGuard&) = delete;

  // Does nothing when the guard is already active.
  void Enter(Player& player, Sprite* movie);
  void Leave();

 private:
  Player* player_ = nullptr;
  Sprite* saved_ = nullptr;
  int savedTargetVersion_ = 0;
  int savedCurrentVersion_ = 0;
  bool active_ = false;
};

}  // namespace vxm
