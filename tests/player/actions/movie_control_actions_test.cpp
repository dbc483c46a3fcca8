// Frame navigation, frame-loaded skips, quality and trace, run as bytecode
// against a loaded level-0 movie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/script/conversions.h"
#include "core/memory/mem_alloc.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/player_settings.h"
#include "core/script/script_object.h"
#include "tests/player/interpreter/block_runner.h"
#include "player/movie/sprite.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// Copies each trace text into a std::string, so a test can compare the whole sequence after the
// run, whatever happens to the char pointer passed in.
class TracePlayer : public Player {
 public:
  explicit TracePlayer(PlayerGlobals* g) : Player(g) {}
  void TraceOutput(const char* text) override { traces.push_back(text); }
  std::vector<std::string> traces;
};

class MovieControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new TracePlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    state_ = GetInterpreterState(*player_);
    ASSERT_NE(state_, nullptr);
    tools::MovieBuilder b(8);
    // Five FrameEnd tags give frames 0 to 4. The label stands after two of them, so it names frame
    // 2.
    b.tags().FrameEnd().FrameEnd().Tag(tools::EncodeFrameLabel("Middle")).FrameEnd().FrameEnd().FrameEnd();
    Bytes file = b.Build();
    movie_ = player_->levelZero();
    ASSERT_TRUE(movie_->PushMovieBytes(file.data(), file.size()));
    ASSERT_EQ(movie_->GotoFrame(0, false), 0);
    pins_ = new TestPins(player_->collector());
    // The array is a member of the fixture and not memory from the collector, so its address range
    // is registered as a root while scripts store values in it.
    registerRoot_ = new GcRoot(player_->collector(), registers_, sizeof(registers_));
    context_ = pins_->Keep(new (player_->collector()) ScriptContext(player_));
    for (ScriptValue& r : registers_) r.SetUndefined();
  }
  // The context, root and pins were all created with the player's collector, so the player is
  // deleted last.
  void TearDown() override {
    for (ScriptValue& r : registers_) r.Clear();
    delete context_;
    delete registerRoot_;
    delete pins_;
    delete player_;
  }
  // Each call makes a new RegisterFile, but over the same registers_ and state_, so register
  // values and operands left by one block are still there for the next.
  BlockRun Run(const Bytes& block, TimelineThread* target) {
    RegisterFile regs{registers_, kFrameRegisterCount, nullptr};
    return RunBlock(*player_, *state_, context_, block, target, regs);
  }
  std::string Reg(int i) {
    // The caller owns the returned text, so it is copied before MemFree releases it. A null result
    // reads as an empty string.
    char* text = ValueToCString(*player_, registers_[i]);
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    return s;
  }

  PlayerGlobals globals_;
  TracePlayer* player_ = nullptr;
  InterpreterState* state_ = nullptr;
  Sprite* movie_ = nullptr;
  TestPins* pins_ = nullptr;
  GcRoot* registerRoot_ = nullptr;
  ScriptContext* context_ = nullptr;
  ScriptValue registers_[kFrameRegisterCount];
};

TEST_F(MovieControlTest, GotoNextPrevAndLabels) {
  // The rows share one movie and run in order, several of them starting where the row before
  // ended: "next" moves from 3 to 4 and "prev twice" from 4 to 2. Moving or removing a row can
  // change what its neighbours should expect.
  struct Case {
    Bytes block;
    int32_t expected;
    const char* label;
  } cases[] = {
      {ActionAssembler().GotoFrame(3).End().Finish(), 3, "goto 3"},
      {ActionAssembler().Op(kOpNextFrame).End().Finish(), 4, "next"},
      {ActionAssembler().Op(kOpPrevFrame).Op(kOpPrevFrame).End().Finish(), 2, "prev twice"},
      {ActionAssembler().GotoNamedFrame("middle").End().Finish(), 2, "label ignoring case"},
      {ActionAssembler().GotoFrame(0).GotoNamedFrame("nowhere").End().Finish(), 0, "unknown label"},
      {ActionAssembler().GotoFrame(0).Op(kOpPrevFrame).End().Finish(), 0, "no frame below 0"},
  };
  for (const Case& c : cases) {
    // Starts the movie again for each row. Otherwise the flag would still be clear from the
    // previous row and the stop check would prove nothing.
    movie_->Play(false);
    Run(c.block, movie_);
    EXPECT_EQ(movie_->currentFrame, c.expected) << c.label;
    EXPECT_EQ(movie_->flags & kTlPlaying, 0) << c.label << ": goto stops";
  }
}

TEST_F(MovieControlTest, PlayRewindsAtTheEndAndStopStops) {
  // Looping is off, so frame 4, the last one, is a real end from which the play opcode has to go
  // back to frame 0.
  movie_->flags &= ~kTlLoop;
  Run(ActionAssembler().GotoFrame(4).Op(kOpPlay).End().Finish(), movie_);
  EXPECT_NE(movie_->flags & kTlPlaying, 0);
  EXPECT_EQ(movie_->currentFrame, 0) << "a clip stopped at its last frame starts again";
  Run(ActionAssembler().Op(kOpStop).End().Finish(), movie_);
  EXPECT_EQ(movie_->flags & kTlPlaying, 0);
}

TEST_F(MovieControlTest, WithoutATargetNothingMoves) {
  Run(ActionAssembler().GotoFrame(3).Op(kOpPlay).End().Finish(), nullptr);
  EXPECT_EQ(movie_->currentFrame, 0);
}

TEST_F(MovieControlTest, IfFrameLoadedSkipsWhileFramesAreMissing) {
  // Register 1 shows whether the guarded push and copy ran, register 2 that execution resumed
  // behind them. When they are skipped, the first drop runs without a value to remove.
  auto block = [](uint16_t frame) {
    ActionAssembler a;
    a.IfFrameLoaded(frame, 2);
    a.Push(PushItem::String("s1")).CopyToRegister(1).Op(kOpDrop);  // three records: the first two are skipped
    a.Push(PushItem::String("s2")).CopyToRegister(2).Op(kOpDrop);
    return a.End().Finish();
  };
  movie_->framesLoaded = 3;  // frames 0 to 2 complete
  Run(block(5), movie_);
  EXPECT_EQ(Reg(1), "undefined") << "push and copy skipped";
  EXPECT_EQ(Reg(2), "s2");
  EXPECT_EQ(player_->displayList().contextTop, nullptr);
  // Clears what the first run left, so that "s2" in register 2 can only come from the second
  // block.
  for (ScriptValue& r : registers_) r.Clear();
  state_->stack()->Truncate(0);
  // Frame 2 is the highest index below framesLoaded, so this is the edge at which nothing is
  // skipped.
  Run(block(2), movie_);
  EXPECT_EQ(Reg(1), "s1");
  EXPECT_EQ(Reg(2), "s2");
}

TEST_F(MovieControlTest, SwitchQualityToggles) {
  // Only quality 2 switches down to 0; both 0 and the middle value 1 go to 2.
  struct Case {
    int32_t before;
    int32_t after;
  } cases[] = {{2, 0}, {0, 2}, {1, 2}};
  for (const Case& c : cases) {
    SetPlayerQuality(*player_, c.before, false);
    // Set after SetPlayerQuality, so that only the opcode can be what clears it.
    player_->autoQuality = true;
    Run(ActionAssembler().Op(kOpSwitchQuality).End().Finish(), movie_);
    EXPECT_EQ(player_->quality, c.after);
    EXPECT_FALSE(player_->autoQuality);
  }
}

// Undefined produces no trace text, yet its operand is popped like the others, as the empty stack
// at the end confirms.
TEST_F(MovieControlTest, TraceConvertsOnceAndIgnoresUndefined) {
  Run(ActionAssembler()
          .Push(PushItem::String("hello"))
          .Op(kOpTrace)
          .Push(PushItem::Undefined())
          .Op(kOpTrace)
          .Push(PushItem::Integer(42))
          .Op(kOpTrace)
          .End()
          .Finish(),
      movie_);
  EXPECT_EQ(player_->traces, (std::vector<std::string>{"hello", "42"}));
  EXPECT_EQ(state_->stack()->count(), 0u);
}

}  // namespace
}  // namespace vxm::test
