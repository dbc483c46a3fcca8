// The fast road of the instruction loop: runs of simple instructions (pushes,
// register copies, drops, branches, integer arithmetic and comparisons) that
// need none of the checks the full loop makes before each instruction.
#pragma once

#include <cstdint>

namespace vxm {

class FrameRun;
class Player;
struct InterpreterState;

enum class StretchEnd : uint8_t {
  kLeft,     // the instruction at run.cx.next (of the frame now running) needs the full loop
  kRunEnds,  // the run ends with run.ending
};

// Runs simple instructions of the running frame of run from run.cx.next
// while nothing that the full loop checks before an instruction can change:
// the caller made sure there are no try records, no unwinding, no
// with-scopes, no records to skip and the this clip in place (see
// FrameRun::StretchMayRun), and none of these instructions changes any of
// it. Calls and returns run here too: a call that the run enters goes on in
// the callee's block, a return in the caller's behind its call; after any
// other call the checks are made again.
StretchEnd RunSimpleStretch(FrameRun& run);

// Asks whether the script ran past its time limit (the host may stop it): run
// each time the action counter wraps.
void CheckTimeLimit(Player& player, InterpreterState& state);

}  // namespace vxm
