// The fast road of the instruction loop: runs of simple instructions (pushes,
// register copies, drops, branches, integer arithmetic and comparisons) that
// need none of the checks the full loop makes before each instruction.
#pragma once

#include <cstdint>

namespace vxm {

class Player;
struct ActionContext;
struct InterpreterState;

enum class StretchEnd : uint8_t {
  kLeft,      // the instruction at cx.next needs the full loop
  kFinished,  // the block ended (a branch left it)
  kAborted,   // the abort flag is set
};

// Runs simple instructions from cx.next while nothing that the full loop
// checks before an instruction can change: the caller made sure there are no
// try records, no unwinding, no with-scopes, no records to skip and the this
// clip in place, and none of these instructions runs script or changes any of
// it. cx.next is where execution continues.
StretchEnd RunSimpleStretch(ActionContext& cx);

// Asks whether the script ran past its time limit (the host may stop it): run
// each time the action counter wraps.
void CheckTimeLimit(Player& player, InterpreterState& state);

}  // namespace vxm
