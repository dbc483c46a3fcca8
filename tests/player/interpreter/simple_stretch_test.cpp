// The interpreter loop runs simple instructions (pushes, register copies,
// drops, branches, arithmetic and comparisons of numbers) on a quicker road
// than the handlers. Each program here runs twice: through the loop, and
// instruction by instruction through the handlers alone; both must leave
// the same values, of the same kinds, on the operand stack.
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "block_runner.h"
#include "core/bytecode/action_codes.h"
#include "player/interpreter/action_interpreter.h"
#include "player/actions/comparison_actions.h"
#include "player/interpreter/stretch_code.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/sprite.h"
#include "player_script_fixture.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

class SimpleStretchTest : public PlayerScriptTest {
 protected:
  void SetUp() override {
    PlayerScriptTest::SetUp();
    pins_ = new TestPins(player_->collector());
    context_ = pins_->Keep(new (player_->collector()) ScriptContext(player_));
    registerRoot_ = new GcRoot(player_->collector(), registers_, sizeof(registers_));
  }
  void TearDown() override {
    for (ScriptValue& r : registers_) r.Clear();
    stack().Truncate(0);
    delete registerRoot_;
    delete context_;
    delete pins_;
    PlayerScriptTest::TearDown();
  }

  // Each value as its kind and text, from the bottom of the stack.
  std::string Values() {
    std::string out;
    for (uint32_t i = stack().count(); i > 0; --i) {
      ScriptValue v = stack().At(i - 1);
      uint32_t type = v.TypeCode();
      const char* kind = type == kTypeInt      ? "i:"
                         : type == kTypeDouble ? "d:"
                         : type == kTypeBool   ? "b:"
                         : v.IsStringOrName()  ? "s:"
                         : v.IsUndefined()     ? "u:"
                         : v.IsNull()          ? "n:"
                                               : "o:";
      if (!out.empty()) out += ",";
      // An object by its kind only (its text is the class library's).
      out += v.IsObject() ? std::string("o:") : kind + Text(v);
    }
    stack().Truncate(0);
    return out;
  }
  // Through the interpreter loop, as a frame record of level 0 (a copy of
  // exactly the block's size, so that ASan sees any over-read).
  std::string ThroughLoop(const Bytes& block, int version) {
    player_->levelZero()->version = version;
    auto* exact = static_cast<uint8_t*>(MemAlloc(block.size()));
    std::copy(block.begin(), block.end(), exact);
    Sprite* root = player_->levelZero();
    EXPECT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, exact, 0, root, -1, &root->security,
                                                                static_cast<int32_t>(block.size())));
    ActionInterpreter::DoActions(*player_, true);
    MemFree(exact);
    EXPECT_FALSE(player_->abortFlag);
    return Values();
  }
  // Instruction by instruction through the handlers, each comparison
  // pushing its result (no fusion with the records after it).
  std::string ThroughHandlers(const Bytes& block, int version) {
    for (ScriptValue& r : registers_) r.Clear();
    player_->runningVersion = version;
    player_->oldMovieMode = version < 5;
    player_->setTargetVersion(version);
    player_->setCurrentVersion(version);
    const ActionDispatch& dispatch = GetActionDispatch();
    const auto length = static_cast<uint32_t>(block.size());
    uint32_t pc = 0;
    for (int guard = 0; guard < 100000; ++guard) {
      ActionContext cx{*player_, *state_, stack(), *state_->unwindStack(), context_, nullptr,
                       RegisterFile{registers_, kFrameRegisterCount, nullptr}, block.data(), length, {}, pc,
                       player_->levelZero(), version, version < 5};
      if (!DecodeActionRecord(block.data(), length, pc, &cx.action) || cx.action.truncated || cx.action.code == 0) {
        break;
      }
      cx.next = cx.action.next;
      if (IsComparisonAction(cx.action.code)) {
        PushComparisonResult(*player_, stack(), EvaluateComparison(*player_, stack(), cx.action.code));
      } else if (ActionHandler h = dispatch.handlers[cx.action.code]) {
        h(cx);
      }
      if (cx.exit != ActionExit::kContinue) break;
      pc = cx.next;
    }
    player_->runningVersion = 0;
    player_->oldMovieMode = false;
    return Values();
  }

  TestPins* pins_ = nullptr;
  ScriptContext* context_ = nullptr;
  GcRoot* registerRoot_ = nullptr;
  ScriptValue registers_[kFrameRegisterCount] = {ScriptValue::Undefined(), ScriptValue::Undefined(),
                                                 ScriptValue::Undefined(), ScriptValue::Undefined()};
};

PushItem I(int32_t n) { return PushItem::Integer(n); }
PushItem D(double d) { return PushItem::Double(d); }
PushItem S(const char* s) { return PushItem::String(s); }

Bytes Op(std::vector<PushItem> operands, uint8_t code) {
  return ActionAssembler().Push(operands).Op(code).End().Finish();
}

// The comparison, then OpLogicalNot `nots` times and an OpJumpIf when
// `branch`: pushes "taken" or "fell" after a branch.
Bytes Compare(std::vector<PushItem> operands, uint8_t code, int nots, bool branch) {
  ActionAssembler a;
  a.Push(operands);
  if (code != 0) a.Op(code);
  for (int i = 0; i < nots; ++i) a.Op(kOpLogicalNot);
  if (branch) {
    auto taken = a.NewLabel();
    auto end = a.NewLabel();
    a.JumpIf(taken).Push(S("fell")).Jump(end).Place(taken).Push(S("taken")).Place(end);
  }
  return a.End().Finish();
}

// Pushes "taken" or "fell" after an OpJumpIf on the condition.
Bytes Branch(std::vector<PushItem> condition) { return Compare(condition, 0, 0, true); }

// r1 = start; while (r1 < limit) r1 = r1 * factor + step; push r1
Bytes Loop(std::vector<PushItem> start, PushItem limit, PushItem factor, PushItem step, uint8_t less) {
  ActionAssembler a;
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.Push(start).CopyToRegister(1).Op(kOpDrop);
  a.Place(top).Push({PushItem::Register(1), limit}).Op(less).Op(kOpLogicalNot).JumpIf(done);
  a.Push({PushItem::Register(1), factor}).Op(kOpNumMultiply).Push(step).Op(kOpAdd).CopyToRegister(1).Op(kOpDrop)
      .Jump(top);
  a.Place(done).Push(PushItem::Register(1));
  return a.End().Finish();
}

struct Program {
  std::string name;
  Bytes block;
};

std::vector<Program> Programs() {
  const double nan = 0.0 / 0.0;
  std::vector<Program> p = {
      {"integer sum past the inline range", Op({I(268435455), I(1)}, kOpAdd)},
      {"integer difference past the inline range", Op({I(-268435456), I(1)}, kOpNumSubtract)},
      {"product past 32 bits", Op({I(268435455), I(268435455)}, kOpNumMultiply)},
      {"negative remainder", Op({I(-7), I(3)}, kOpModulo)},
      {"remainder by zero", Op({I(7), I(0)}, kOpModulo)},
      {"remainder of doubles", Op({D(7.5), I(2)}, kOpModulo)},
      {"remainder of a large double", Op({D(1e17), D(3)}, kOpModulo)},
      {"remainder of a negative double", Op({D(-7.5), D(2)}, kOpModulo)},
      {"remainder by a double zero", Op({D(7.5), D(0)}, kOpModulo)},
      {"double sum back to an integer", Op({D(1.5), D(2.5)}, kOpAdd)},
      {"mixed typed sum", Op({I(1), D(0.25)}, kOpNumAdd)},
      {"mixed difference", Op({D(0.5), I(3)}, kOpNumSubtract)},
      {"double product past the inline range", Op({D(1e6), D(1e6)}, kOpNumMultiply)},
      {"negative zero product", Op({D(-0.0), I(5)}, kOpNumMultiply)},
      {"quotient of integers", Op({I(7), I(2)}, kOpNumDivide)},
      {"exact quotient", Op({I(8), I(-2)}, kOpNumDivide)},
      {"quotient by zero", Op({I(1), I(0)}, kOpNumDivide)},
      {"zero by zero", Op({I(0), I(0)}, kOpNumDivide)},
      {"NaN sum", Op({D(nan), I(1)}, kOpAdd)},
      {"increment of a double", Op({D(1.5)}, kOpIncrement)},
      {"decrement of a double", Op({D(0.5)}, kOpDecrement)},
      {"decrement of a double into the inline range", Op({D(268435456.0)}, kOpDecrement)},
      {"decrement of a double twice", ActionAssembler().Push(D(268435457.0)).Op(kOpDecrement).Op(kOpDecrement)
                                          .End().Finish()},
      {"increment past the inline range", Op({I(268435455)}, kOpIncrement)},
      {"increment of a string", Op({S("41")}, kOpIncrement)},
      {"string concatenation", Op({S("ab"), I(3)}, kOpAdd)},
      {"number and string", Op({D(0.5), S("x")}, kOpAdd)},
      {"typed sum of strings", Op({S("3"), S(" 4")}, kOpNumAdd)},
      {"sum of booleans and null", ActionAssembler().Push({PushItem::Boolean(true), PushItem::Null()}).Op(kOpAdd)
                                       .End().Finish()},
      {"sum with an empty stack", ActionAssembler().Op(kOpAdd).End().Finish()},
      {"less of doubles", Compare({D(0.5), D(0.75)}, kOpLess, 0, false)},
      {"less with NaN", Compare({D(nan), I(1)}, kOpLess, 0, false)},
      {"greater with NaN and a branch", Compare({I(1), D(nan)}, kOpGreater, 1, true)},
      {"typed less with NaN and a branch", Compare({D(nan), I(1)}, kOpNumLess, 1, true)},
      {"typed equality of NaN", Compare({D(nan), D(nan)}, kOpNumEquals, 0, false)},
      {"equality of an integer and a double", Compare({I(2), D(2.0)}, kOpEquals, 2, true)},
      {"strict equality of a double and an integer", Compare({D(3.0), I(3)}, kOpIdentical, 1, false)},
      {"greater of mixed numbers", Compare({D(2.5), I(2)}, kOpGreater, 0, true)},
      {"less of strings", Compare({S("b"), S("a")}, kOpLess, 0, true)},
      {"equality of a string and a number", Compare({S("2"), I(2)}, kOpEquals, 0, false)},
      {"a string condition", Branch({S("0")})},
      {"an empty string condition", Branch({S("")})},
      {"a double condition", Branch({D(0.5)})},
      {"a NaN condition", Branch({D(nan)})},
      {"a null condition", Branch({PushItem::Null()})},
      {"an integer loop", Loop({I(1)}, I(1000000), I(3), I(1), kOpLess)},
      {"a double loop", Loop({D(0.5)}, D(1e12), D(2.5), D(0.25), kOpNumLess)},
      {"a loop that overflows into doubles", Loop({I(1)}, D(1e15), I(7), I(1), kOpLess)},
      {"a string into a register and back",
       ActionAssembler().Push(S("s")).CopyToRegister(2).Op(kOpDrop).Push({PushItem::Register(2), I(1)}).Op(kOpAdd)
           .End().Finish()},
      {"a copy into an invalid register",
       ActionAssembler().Push({I(1), I(2)}).CopyToRegister(9).Op(kOpDrop).Push(PushItem::Register(9)).End().Finish()},
      {"constants without a pool", ActionAssembler().Push({PushItem::Constant(0), I(1), PushItem::Constant16(3)})
                                       .End().Finish()},
      {"mixed push entries", ActionAssembler().Push({I(1), S("two"), D(3.5), PushItem::Float(4.5f), I(1 << 30),
                                                     PushItem::Undefined(), PushItem::Boolean(false)})
                                 .End().Finish()},
      {"strings in a push", ActionAssembler().Push({S(""), S("caf\xc3\xa9"), I(2), S("x"), PushItem::Register(1)})
                                .End().Finish()},
      {"a string without its end in a push",
       ActionAssembler().Push({S("a"), I(1)}).Raw({kOpPush, 0x08, 0x00, 0x07, 0x02, 0x00, 0x00, 0x00, 0x00, 'b', 'c'})
           .Push(I(9)).End().Finish()},
      {"a push entry cut by its record", ActionAssembler().Push(I(9)).Raw({kOpPush, 0x04, 0x00, 0x07, 0x01, 0x00, 0x00})
                                             .End().Finish()},
      {"a jump past the block", ActionAssembler().Push(I(1)).Raw({kOpJump, 0x02, 0x00, 0x40, 0x00}).Push(I(2))
                                    .End().Finish()},
      {"a branch before the block", ActionAssembler().Push({I(5), PushItem::Boolean(true)})
                                        .Raw({kOpJumpIf, 0x02, 0x00, 0x00, 0x80}).Push(I(2)).End().Finish()},
      {"a fused branch past the block",
       ActionAssembler().Push({I(0), I(1), I(2)}).Op(kOpLess).Raw({kOpJumpIf, 0x02, 0x00, 0x00, 0x10}).Push(I(3))
           .End().Finish()},
      {"a record cut by the block's end", ActionAssembler().Push(I(4)).Raw({kOpPush, 0x05, 0x00, 0x07}).Finish()},
  };
  // A register, then an integer, then an operation: each with register 1
  // holding an integer, the largest inline integer, a double and a string,
  // and with an invalid register; for the steps also an object in the
  // register stored into (values 4, 5: register 2 holds an object).
  const std::vector<PushItem> values[] = {{I(7)}, {I(268435455)}, {D(2.5)}, {S("s")}, {I(7)}, {D(0.5)}};
  for (size_t v = 0; v < std::size(values); ++v) {
    auto set = [&](ActionAssembler& a) {
      a.Push(values[v]).CopyToRegister(1).Op(kOpDrop);
      if (v >= 4) a.Push(I(0)).Op(kOpMakeObject).CopyToRegister(2).Op(kOpDrop);
      return std::ref(a);
    };
    for (uint8_t reg : {uint8_t{1}, uint8_t{9}}) {
      const PushItem r = PushItem::Register(reg);
      for (uint8_t code : {kOpAdd, kOpNumSubtract, kOpNumMultiply, kOpModulo, kOpNumDivide}) {
        if (v >= 4) break;
        for (int k : {0, 3}) {
          ActionAssembler a;
          set(a).get().Push({r, I(k)}).Op(code).Push({I(5), r}).Op(code).Push(I(k)).Op(code);
          p.push_back({"a register and an integer, value " + std::to_string(v) + " register " + std::to_string(reg) +
                           " opcode " + std::to_string(code) + " integer " + std::to_string(k),
                       a.End().Finish()});
        }
      }
      // ... each result stored into a register (and dropped).
      for (uint8_t into : {uint8_t{1}, uint8_t{2}, uint8_t{9}}) {
        for (uint8_t code : {kOpAdd, kOpNumMultiply, kOpModulo}) {
          for (int k : {0, 3}) {
            ActionAssembler a;
            set(a).get().Push({r, I(k)}).Op(code).CopyToRegister(into).Op(kOpDrop);
            a.Push({I(5), r}).Op(code).CopyToRegister(into).Op(kOpDrop);
            a.Push({PushItem::Register(1), I(k)}).Op(code).CopyToRegister(into).Op(kOpDrop);
            a.Push({PushItem::Register(1), PushItem::Register(2)});
            p.push_back({"a result stored, value " + std::to_string(v) + " register " + std::to_string(reg) +
                             " into " + std::to_string(into) + " opcode " + std::to_string(code) + " integer " +
                             std::to_string(k),
                         a.End().Finish()});
          }
        }
      }
      for (uint8_t code : {kOpLess, kOpGreater, kOpEquals, kOpNumLess}) {
        if (v >= 4) break;
        ActionAssembler a;
        set(a).get().Push({r, I(7)}).Op(code);
        auto skip = a.NewLabel();
        a.Push({r, I(3)}).Op(code).Op(kOpLogicalNot).JumpIf(skip).Push(S("fell")).Place(skip);
        // At the boundary, with and without the inverting OpLogicalNot.
        auto over = a.NewLabel();
        auto past = a.NewLabel();
        a.Push({r, I(7)}).Op(code).JumpIf(over).Push(S("fell at 7")).Place(over);
        a.Push({r, I(7)}).Op(code).Op(kOpLogicalNot).JumpIf(past).Push(S("fell not at 7")).Place(past);
        p.push_back({"a register compared with an integer, value " + std::to_string(v) + " register " +
                         std::to_string(reg) + " opcode " + std::to_string(code),
                     a.End().Finish()});
      }
      for (uint8_t into : {uint8_t{1}, uint8_t{2}, uint8_t{9}}) {
        for (uint8_t step : {kOpIncrement, kOpDecrement}) {
          ActionAssembler a;
          set(a).get().Push(r).Op(step).CopyToRegister(into).Op(kOpDrop).Push({PushItem::Register(1), PushItem::Register(2)});
          p.push_back({"a register stepped into a register, value " + std::to_string(v) + " register " +
                           std::to_string(reg) + " into " + std::to_string(into) + " opcode " + std::to_string(step),
                       a.End().Finish()});
        }
      }
    }
  }
  return p;
}

TEST_F(SimpleStretchTest, TheLoopGivesTheHandlersResultsByVersion) {
  for (int version : {4, 6, 7, 8}) {
    for (const Program& program : Programs()) {
      SCOPED_TRACE(program.name + " in version " + std::to_string(version));
      std::string loop = ThroughLoop(program.block, version);
      std::string handlers = ThroughHandlers(program.block, version);
      EXPECT_EQ(loop, handlers);
      EXPECT_NE(loop, "");  // every program leaves a value
    }
  }
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

// A player whose clock counts its reads (the time-limit check reads it) and
// whose stop question is answered by the test.
class ClockPlayer : public Player {
 public:
  explicit ClockPlayer(PlayerGlobals* g) : Player(g) {}
  uint32_t ClockNow() override {
    ++reads;
    now += advancePerRead;
    return now;
  }
  uint32_t ScriptClockNow() override { return ClockNow(); }
  bool AskYesNo() override {
    ++asked;
    return stop;
  }
  uint32_t now = 1000;
  uint32_t advancePerRead = 0;
  int reads = 0;
  int asked = 0;
  bool stop = false;
};

class StretchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new ClockPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    state_ = GetInterpreterState(*player_);
    ASSERT_NE(state_, nullptr);
  }
  void TearDown() override { delete player_; }

  // Runs the bytes at `block` (kept by the caller) as a frame record of level 0.
  std::string Run(const uint8_t* block, size_t size) {
    Sprite* root = player_->levelZero();
    EXPECT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, block, 0, root, -1, &root->security,
                                                                static_cast<int32_t>(size)));
    ActionInterpreter::DoActions(*player_, true);
    std::string out;
    ValueStack& s = *state_->stack();
    for (uint32_t i = s.count(); i > 0; --i) {
      char* text = ValueToCString(*player_, s.At(i - 1));
      if (!out.empty()) out += ",";
      out += text != nullptr ? text : "<null>";
      MemFree(text);
    }
    s.Truncate(0);
    return out;
  }
  std::string Run(const Bytes& block) { return Run(block.data(), block.size()); }

  PlayerGlobals globals_;
  ClockPlayer* player_ = nullptr;
  InterpreterState* state_ = nullptr;
};

// r0 = 0; while (r0 < rounds) r0++;  then r0 on the stack.
Bytes CountTo(int rounds) {
  ActionAssembler a;
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.Push(I(0)).CopyToRegister(0).Op(kOpDrop);
  a.Place(top).Push({PushItem::Register(0), I(rounds)}).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
  a.Push(PushItem::Register(0)).Op(kOpIncrement).CopyToRegister(0).Op(kOpDrop).Jump(top);
  a.Place(done).Push(PushItem::Register(0));
  return a.End().Finish();
}

// Blocks are read where they lie: the same buffer rewritten in place runs its
// new instructions, whatever ran there before.
TEST_F(StretchRunTest, ARewrittenBlockRunsItsNewInstructions) {
  Bytes first = ActionAssembler().Push({I(3), I(4)}).Op(kOpAdd).End().Finish();
  Bytes second = ActionAssembler().Push({I(3), I(4)}).Op(kOpNumSubtract).End().Finish();
  Bytes third = ActionAssembler().Push({I(3), I(9)}).Op(kOpNumSubtract).End().Finish();
  ASSERT_EQ(first.size(), second.size());
  ASSERT_EQ(first.size(), third.size());
  Bytes loopA = CountTo(5);
  Bytes loopB = CountTo(7);  // the same shape, another bound
  ASSERT_EQ(loopA.size(), loopB.size());
  struct Step {
    const Bytes* bytes;
    const char* result;
  };
  const Step steps[] = {{&first, "7"}, {&first, "7"}, {&second, "-1"}, {&third, "-6"}, {&first, "7"}};
  std::vector<uint8_t> buffer(first.size());
  for (const Step& step : steps) {
    std::copy(step.bytes->begin(), step.bytes->end(), buffer.begin());
    EXPECT_EQ(Run(buffer.data(), buffer.size()), step.result);
  }
  std::vector<uint8_t> loop(loopA.size());
  for (const auto& [bytes, result] : {std::pair{&loopA, "5"}, std::pair{&loopB, "7"}, std::pair{&loopA, "5"}}) {
    std::copy(bytes->begin(), bytes->end(), loop.begin());
    EXPECT_EQ(Run(loop.data(), loop.size()), result);
  }
}

// Each record counts once: a copy into a register with the drop behind it
// once, a comparison with its OpLogicalNot and OpJumpIf once; the check runs
// when the counter wraps, in the middle of a loop as anywhere.
TEST_F(StretchRunTest, TheActionCounterCountsRecordsAndWrapsIntoTheTimeCheck) {
  // What a run of an empty block counts and reads by itself (after the
  // first run of the player, which runs set-up code of its own).
  Run(ActionAssembler().End().Finish());
  state_->actionCounter = 0;
  player_->reads = 0;
  Run(ActionAssembler().End().Finish());
  const int baseActions = state_->actionCounter;
  const int baseReads = player_->reads;
  // 2 to start, 6 per round, 2 for the last test and 1 for the final push.
  const int rounds = 40;
  const int actions = 2 + 6 * rounds + 2 + 1;
  // Starts that put the wrap on every action of the run.
  std::vector<int> starts = {0, 0xFF00};
  for (int k = 1; k <= actions; ++k) starts.push_back(0x10000 - baseActions - k);
  for (int start : starts) {
    SCOPED_TRACE(start);
    state_->actionCounter = static_cast<uint16_t>(start);
    player_->reads = 0;
    EXPECT_EQ(Run(CountTo(rounds)), std::to_string(rounds));
    EXPECT_EQ(state_->actionCounter, static_cast<uint16_t>(start + baseActions + actions));
    bool wrapped = start + baseActions + actions > 0xFFFF;
    EXPECT_EQ(player_->reads, baseReads + (wrapped ? 1 : 0));
    EXPECT_FALSE(player_->abortFlag);
  }
}

// Endless loops of simple instructions meet the time limit and stop.
TEST_F(StretchRunTest, EndlessLoopsOfSimpleInstructionsStopAtTheTimeLimit) {
  auto endless = [](void (*body)(ActionAssembler&)) {
    ActionAssembler a;
    auto top = a.NewLabel();
    a.Push(I(0)).CopyToRegister(1).Op(kOpDrop);
    a.Place(top);
    body(a);
    a.Jump(top);
    return a.End().Finish();
  };
  const Bytes loops[] = {
      endless([](ActionAssembler& a) { a.Push(I(1)).Op(kOpDrop); }),
      endless([](ActionAssembler& a) {
        a.Push({PushItem::Register(1), D(0.5)}).Op(kOpAdd).CopyToRegister(1).Op(kOpDrop);
      }),
      endless([](ActionAssembler& a) {
        auto skip = a.NewLabel();
        a.Push({PushItem::Register(1), I(-1)}).Op(kOpGreater).JumpIf(skip).Place(skip);
      }),
      endless([](ActionAssembler& a) { a.Push(S("x")).Push(S("y")).Op(kOpAdd).Op(kOpDrop); }),
  };
  for (const Bytes& loop : loops) {
    player_->abortFlag = false;
    for (int q = 0; q < kQueueCount; ++q) player_->displayList().queues[q]->SetClosed(false);
    player_->asked = 0;
    player_->stop = true;
    player_->scriptTimeLimitMs = 1;
    player_->advancePerRead = 1;
    Sprite* root = player_->levelZero();
    ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, loop.data(), 0, root, -1, &root->security,
                                                                static_cast<int32_t>(loop.size())));
    ActionInterpreter::DoActions(*player_, false);
    EXPECT_EQ(player_->asked, 1);
    EXPECT_TRUE(player_->abortFlag);
    EXPECT_EQ(player_->displayList().contextTop, nullptr);
  }
}

// Many different blocks: the translations kept stay within a fixed budget.
TEST_F(StretchRunTest, TheTranslationsKeptStayWithinTheirBudget) {
  std::vector<Bytes> blocks;
  for (int i = 0; i < 600; ++i) blocks.push_back(CountTo(i % 7));
  size_t most = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(Run(blocks[i]), std::to_string(i % 7));
    most = std::max(most, StretchCacheEntries(state_->stretchCache));
  }
  EXPECT_GT(most, 16u);    // the blocks were translated and kept
  EXPECT_LE(most, 128u);   // but never more than the cache's slots
  EXPECT_LT(StretchCacheBytes(state_->stretchCache), size_t{1} << 20);
}

// A frame keeps the translations of its block by start: two entry points of
// one loop whose starts share a set both stay kept (the loop 36..66 of a
// frame script has two), a third of the set lets the older go, and every
// translation let go or cleared has its hold dropped.
TEST(StretchMemoTest, TwoStartsOfOneSetStayKeptAndAThirdLetsTheOlderGo) {
  std::vector<uint32_t> starts;
  for (uint32_t start = 0; starts.size() < 3 && start < 10000; ++start) {
    if (starts.empty() || StretchMemo::SetOf(start) == StretchMemo::SetOf(starts[0])) starts.push_back(start);
  }
  ASSERT_EQ(starts.size(), 3u);
  StretchCode codes[3];
  StretchMemo memo;
  for (int i = 0; i < 3; ++i) {
    codes[i].start = starts[i];
    codes[i].busy = 2;  // one for a running stretch, one for the memo
  }
  memo.Put(starts[0], &codes[0]);
  memo.Put(starts[1], &codes[1]);
  for (int turn = 0; turn < 3; ++turn) {
    EXPECT_EQ(memo.Find(starts[0]), &codes[0]);
    EXPECT_EQ(memo.Find(starts[1]), &codes[1]);
  }
  EXPECT_EQ(memo.Find(starts[2]), nullptr);
  memo.Put(starts[2], &codes[2]);
  EXPECT_EQ(memo.Find(starts[0]), nullptr);
  EXPECT_EQ(codes[0].busy, 1u);
  EXPECT_EQ(memo.Find(starts[1]), &codes[1]);
  EXPECT_EQ(memo.Find(starts[2]), &codes[2]);
  memo.Clear();
  EXPECT_EQ(memo.Find(starts[1]), nullptr);
  EXPECT_EQ(codes[1].busy, 1u);
  EXPECT_EQ(codes[2].busy, 1u);
}

// A clear lets go of the translations of every set that was put into, and
// only of those; the memo then holds nothing and takes translations again.
TEST(StretchMemoTest, AClearLetsGoOfEverySetPutInto) {
  // One start in each set, and a second one in the last.
  std::vector<uint32_t> starts(StretchMemo::kSets + 1, 0);
  std::vector<bool> found(StretchMemo::kSets, false);
  size_t n = 0;
  for (uint32_t start = 0; n < StretchMemo::kSets && start < 100000; ++start) {
    uint32_t set = StretchMemo::SetOf(start);
    if (!found[set]) {
      found[set] = true;
      starts[n++] = start;
    } else if (set == StretchMemo::SetOf(starts[0]) && starts[StretchMemo::kSets] == 0 && start != starts[0]) {
      starts[StretchMemo::kSets] = start;
    }
  }
  ASSERT_EQ(n, size_t{StretchMemo::kSets});
  ASSERT_NE(starts[StretchMemo::kSets], 0u);
  std::vector<StretchCode> codes(starts.size());
  StretchMemo memo;
  for (int round = 0; round < 2; ++round) {
    // Every other set in the first round, all of them in the second.
    for (size_t i = 0; i < codes.size(); ++i) {
      codes[i].start = starts[i];
      codes[i].busy = 1;
      if (round == 1 || i % 2 == 0) {
        ++codes[i].busy;
        memo.Put(starts[i], &codes[i]);
      }
    }
    memo.Clear();
    for (size_t i = 0; i < codes.size(); ++i) {
      EXPECT_EQ(memo.Find(starts[i]), nullptr) << "round " << round << ", start " << starts[i];
      EXPECT_EQ(codes[i].busy, 1u) << "round " << round << ", start " << starts[i];
    }
  }
}

}  // namespace
}  // namespace vxm::test
