// A real player for interpreter tests: runs assembled action blocks and reads
// back the operand stack, registers and variables.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/conversions.h"
#include "player/interpreter/interpreter_state.h"
#include "core/memory/mem_alloc.h"
#include "core/script/value_stack.h"
#include "player/display/display_list.h"
#include "player/interpreter/action_interpreter.h"
#include "player/movie/sprite.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "tools/lib/action_assembler.h"

namespace vxm::test {

// Queues the blocks as frame actions of level 0 and runs them; with
// keepStack the operand stack is kept (as for a nested run) so that the test
// can read it. The blocks must outlive the run: the queue holds their bytes.
inline void RunFrameBlocks(Player& player, const std::vector<tools::Bytes>& blocks, bool keepStack = true) {
  Sprite* root = player.levelZero();
  for (const tools::Bytes& b : blocks) {
    ASSERT_TRUE(player.displayList().queues[kQueueFrame]->Add(&player, b.data(), 0, root, -1, &root->security,
                                                              static_cast<int32_t>(b.size())));
  }
  ActionInterpreter::DoActions(player, keepStack);
}

class PlayerScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    state_ = GetInterpreterState(*player_);
    ASSERT_NE(state_, nullptr);
  }
  void TearDown() override { delete player_; }

  Player& player() { return *player_; }
  ValueStack& stack() { return *state_->stack(); }
  std::string Text(ScriptValue v) {
    char* text = ValueToCString(*player_, v);
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return s;
  }
  // The stack from the bottom, as text, joined by commas.
  std::string StackText() {
    std::string out;
    for (uint32_t i = stack().count(); i > 0; --i) {
      if (!out.empty()) out += ",";
      out += Text(stack().At(i - 1));
    }
    return out;
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
  InterpreterState* state_ = nullptr;
};

}  // namespace vxm::test
