// fuzz-links: vxm_builtins vxm_tools
// Arbitrary action blocks run side by side in two players with the same
// history: one with the interpreter's fast paths (pre-decoded stretches,
// remembered variable lookups), one with every instruction through the full
// loop and every name looked up afresh. After each block both must have
// traced the same text and hold the same operand stack and variables of
// level 0. The first byte picks the movie version (4 .. 10), the rest is the
// block, run from an exact-size copy. Endless loops stop at the script time
// limit (the clock moves one ms per read and the host answers "stop"); both
// players draw the same random numbers. Blocks that read the real clock
// (an OpElapsedTime that control may reach) are left out.
// A first byte from 0x80 on asks for a call-heavy program instead: the rest
// of the input drives the choices of the call program writer
// (call_program.h), for a level 0 of version 5 .. 10 and maybe a movie of
// another version on level 1; the scenario runs in two fresh players.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/bytecode/action_format.h"
#include "core/bytecode/action_codes.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/interpreter_state.h"
#include "core/memory/mem_alloc.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/player/interpreter/call_program.h"
#include "tests/player/interpreter/differential_runner.h"
#include "tools/lib/movie_builder.h"

namespace {

struct Side {
  vxm::PlayerGlobals globals;
  vxm::test::DifferentialPlayer* player = nullptr;
};

Side* MakeSide(bool fastPathsOff) {
  auto* side = new Side;
  side->player = new vxm::test::DifferentialPlayer(&side->globals);
  if (!side->player->Init()) __builtin_trap();
  side->player->scriptTimeLimitMs = 0;
  vxm::tools::MovieBuilder movie(10);
  movie.tags().FrameEnd();
  vxm::tools::Bytes bytes = movie.Build();
  if (!side->player->PlayRootMovieBytes(bytes.data(), bytes.size())) __builtin_trap();
  side->player->currentContext = &side->player->levelZero()->security;
  vxm::InterpreterState* state = vxm::GetInterpreterState(*side->player);
  if (state == nullptr) __builtin_trap();
  state->fastPathsOff = fastPathsOff;
  return side;
}

// Whether a record that control may reach reads the real clock: a walk over
// the records from the start, from every branch target, from the catch and
// finally bodies and from behind every function, try and with body.
bool ReadsTheClock(const uint8_t* data, size_t size) {
  const auto length = static_cast<uint32_t>(size);
  std::vector<bool> seen(size + 1, false);
  std::vector<uint32_t> starts{0};
  auto le16 = [](const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); };
  while (!starts.empty()) {
    uint32_t pc = starts.back();
    starts.pop_back();
    vxm::DecodedAction action;
    while (pc < length && !seen[pc]) {
      seen[pc] = true;
      if (!vxm::DecodeActionRecord(data, length, pc, &action) || action.truncated) break;
      if (action.code == vxm::kOpElapsedTime) return true;
      if (action.code == vxm::kActionEnd) break;
      const uint8_t* op = action.operands;
      uint32_t n = action.operandLength;
      uint32_t after = 0;
      if ((action.code == vxm::kOpJump || action.code == vxm::kOpJumpIf) && n >= 2) {
        after = action.next + static_cast<uint32_t>(static_cast<int16_t>(le16(op)));
      } else if (action.code == vxm::kOpDefineFunction || action.code == vxm::kOpDefineFunctionEx) {
        vxm::FunctionDefinition definition;
        if (vxm::DecodeFunctionDefinition(action, action.code == vxm::kOpDefineFunctionEx, &definition) &&
            definition.complete) {
          after = action.next + definition.bodySize;
        }
      } else if (action.code == vxm::kOpWith && n >= 2) {
        after = action.next + le16(op);
      } else if (action.code == vxm::kOpTry && n >= 7) {
        // The catch and finally bodies run after a throw, past any end inside the try body.
        starts.push_back(action.next + le16(op + 1));
        starts.push_back(action.next + le16(op + 1) + le16(op + 3));
        after = action.next + le16(op + 1) + le16(op + 3) + le16(op + 5);
      }
      if (after != 0 && after < length) starts.push_back(after);
      if (action.next <= pc) break;
      pc = action.next;
    }
  }
  return false;
}

std::string RunOn(Side& side, const uint8_t* data, size_t size, int version) {
  vxm::Player& player = *side.player;
  side.player->trace.clear();
  side.globals.random = vxm::RandomState{0x2545F491u, vxm::kRandomTaps};
  vxm::Sprite* root = player.levelZero();
  root->version = version;
  auto* block = static_cast<uint8_t*>(vxm::MemAlloc(size == 0 ? 1 : size));
  if (block == nullptr) __builtin_trap();
  if (size > 0) std::memcpy(block, data, size);
  vxm::DisplayList& list = player.displayList();
  list.queues[vxm::kQueueFrame]->Add(&player, block, 0, root, -1, &root->security, static_cast<int32_t>(size));
  vxm::ActionInterpreter::DoActions(player, true);
  std::string out = vxm::test::DescribeRun(player, side.player->trace);
  player.abortFlag = false;
  for (int q = 0; q < vxm::kQueueCount; ++q) {
    list.queues[q]->Clear();
    list.queues[q]->SetClosed(false);
  }
  vxm::MemFree(block);
  return out;
}

// A call-heavy scenario written from the input's choices, in fresh players.
void RunCallScenario(const uint8_t* data, size_t size) {
  const int version = 5 + (data[0] & 0x7F) % 6;
  vxm::test::CallScenario scenario =
      vxm::test::MakeCallScenario(vxm::test::ProgramRandom(data + 1, size - 1), version);
  std::string a = vxm::test::RunScenario(scenario, false);
  std::string b = vxm::test::RunScenario(scenario, true);
  if (a != b) {
    std::fprintf(stderr, "fast and full roads differ (call scenario)\n%s--- fast\n%s\n--- full\n%s\nlevel 0 hex:\n%s\n"
                 "later level 0 hex:\n%s\nlevel 1 hex:\n%s\n",
                 scenario.listing.c_str(), a.c_str(), b.c_str(), vxm::test::HexDump(scenario.level0).c_str(),
                 vxm::test::HexDump(scenario.level0Later).c_str(), vxm::test::HexDump(scenario.level1).c_str());
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  if (data[0] >= 0x80) {
    // Only the first choices come from the input; more bytes change nothing.
    if (size <= 4096) RunCallScenario(data, size);
    return 0;
  }
  // One pair of players for the versions that look names up ignoring case
  // and one for the others: a level 0 that both wrote could hold two
  // variables told apart only by case, and which of them a later lookup
  // ignoring case finds is not the fast roads' concern.
  static Side* pairs[2][2] = {{MakeSide(false), MakeSide(true)}, {MakeSide(false), MakeSide(true)}};
  const int version = 4 + data[0] % 7;
  Side* fast = pairs[version >= 7][0];
  Side* full = pairs[version >= 7][1];
  ++data;
  --size;
  if (ReadsTheClock(data, size)) return 0;
  // The players carry what every block left: with VXM_DIFF_HISTORY set, each
  // block run is appended there (version byte, 32-bit length, bytes), so that
  // a difference can be replayed with its history.
  static std::FILE* history = std::getenv("VXM_DIFF_HISTORY") != nullptr ? std::fopen(std::getenv("VXM_DIFF_HISTORY"), "wb") : nullptr;
  if (history != nullptr) {
    const uint8_t head[5] = {static_cast<uint8_t>(version), static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    std::fwrite(head, 1, sizeof head, history);
    std::fwrite(data, 1, size, history);
    std::fflush(history);
  }
  std::string a = RunOn(*fast, data, size, version);
  std::string b = RunOn(*full, data, size, version);
  if (a != b) {
    std::fprintf(stderr, "fast and full roads differ (version %d)\n--- fast\n%s\n--- full\n%s\nhex:\n%s\n", version,
                 a.c_str(), b.c_str(), vxm::test::HexDump(vxm::tools::Bytes(data, data + size)).c_str());
    __builtin_trap();
  }
  // A text field bound to a variable keeps the quick roads shut in its player
  // for good: the pair that made one starts afresh, so that the inputs after
  // it still run them.
  if (fast->player->boundVariableCount != 0 || full->player->boundVariableCount != 0) {
    for (Side*& side : pairs[version >= 7]) {
      bool off = side == full;
      delete side->player;
      delete side;
      side = MakeSide(off);
    }
  }
  return 0;
}
