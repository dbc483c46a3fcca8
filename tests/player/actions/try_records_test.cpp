/*
 * Checks how throws and returns travel through nested try records by stepping over made-up
 * instruction positions, with no bytecode run. A test opens records with Try, outermost first,
 * starts a throw or return, and asks Next what the loop would do at a position: go on, jump, leave
 * the block or return. The body sizes are laid end to end from the record's start, so expected
 * jump targets follow by addition. Thrown values wait in thrown_, apart from the operand stack,
 * while state_.unwind tells what is pending; tests check both between steps.
 */
#include "player/actions/try_records.h"

#include "core/bytecode/action_format.h"
#include "core/script/register_file.h"
#include "core/script/scope_link.h"
#include "tests/player/interpreter/opcode_test_support.h"
#include "tests/player/interpreter/script_context_support.h"

namespace vxm::test {
namespace {

// Drives the try machinery as the loop does: upkeep and unwinding before
// each instruction position, throws and returns where the bytecode has them.
class TryMachineTest : public OpcodeTest {
 protected:
  void SetUp() override {
    OpcodeTest::SetUp();
    thrown_ = new ValueStack(gc());
    context_ = NewBareContext(gc());
    Pin(ScriptValue::Tagged(context_, kTagObject));
    state_.operands = &stack();
    state_.thrown = thrown_;
    for (ScriptValue& r : frameRegisters_) r.SetUndefined();
    registers_.values = frameRegisters_;
    registers_.count = kFrameRegisterCount;
    // Fixture members live on the heap: the collector sees them through roots.
    chainRoot_ = new GcRoot(gc(), &chain_, sizeof(chain_));
    registerRoot_ = new GcRoot(gc(), frameRegisters_, sizeof(frameRegisters_));
    contextRoot_ = new GcRoot(gc(), &context_, sizeof(context_));
  }
  // Values and try records are let go while the roots still stand. The roots point at members of
  // this fixture, so they are deleted before the base class tears down.
  void TearDown() override {
    if (chain_ != nullptr) chain_->Release();
    for (ScriptValue& r : frameRegisters_) r.Clear();
    ClearTryRecords(context_);
    delete chainRoot_;
    delete registerRoot_;
    delete contextRoot_;
    delete thrown_;
    OpcodeTest::TearDown();
  }

  // OpTry ending at next with the three body sizes (0 = none).
  bool Try(uint32_t next, uint16_t trySize, int catchSize, int finallySize, int catchRegister = -1) {
    TryDefinition def;
    def.trySize = trySize;
    // A negative size leaves the flag clear. A size of 0 still sets it, which lets a test declare
    // a body that is present but empty.
    if (catchSize >= 0) {
      def.flags |= kTryHasCatch;
      def.catchSize = static_cast<uint16_t>(catchSize);
    }
    if (finallySize >= 0) {
      def.flags |= kTryHasFinally;
      def.finallySize = static_cast<uint16_t>(finallySize);
    }
    // Without a register the catch binds by name, and that name is "e" for each record, which is
    // what Caught looks up.
    if (catchRegister >= 0) {
      def.flags |= kTryCatchInRegister;
      def.catchRegister = static_cast<uint8_t>(catchRegister);
    }
    return BeginTry(rt(), context_, def, next, Name("e"), state_);
  }
  // The value takes the bytecode's route: onto the operand stack, from where ExecuteThrow moves it
  // to thrown_. A test can therefore count the operand stack afterwards without the thrown value
  // in it.
  void Throw(ScriptValue v) {
    ASSERT_TRUE(stack().Push(v));
    ExecuteThrow(state_, context_);
  }
  // True means the block ends at once with the value on the stack; false means a finally has to
  // run first and the return stays pending.
  bool Return(ScriptValue v) {
    EXPECT_TRUE(stack().Push(v));
    return ExecuteReturn(state_, context_);
  }
  // The loop's steps before the instruction at position.
  UnwindStep At(uint32_t position) {
    // Upkeep goes first so that Unwind works with records already brought in line with this
    // position, such as one whose body has just ended.
    UpkeepTryRecords(state_, context_, position);
    return Unwind(rt(), state_, context_, &chain_, registers_);
  }
  static std::string Describe(const UnwindStep& s) {
    switch (s.kind) {
      case UnwindStep::kContinue: return "continue";
      case UnwindStep::kJump: return "jump " + std::to_string(s.target);
      case UnwindStep::kLeaveBlock: return "leave";
      default: return "return";
    }
  }
  std::string Next(uint32_t position) { return Describe(At(position)); }
  // The value of the catch variable in the innermost catch scope.
  std::string Caught() {
    // The two texts keep apart a chain that was never set and a scope that lacks the variable.
    if (chain_ == nullptr) return "<no scope>";
    ScriptObject* scope = chain_->GetObject(rt());
    if (scope == nullptr || !Has(scope, "e")) return "<no e>";
    return TypeAndText(Get(scope, "e"));
  }
  int Records() {
    int n = 0;
    // Walks from the innermost record outwards, so the count covers all nesting levels of the
    // context.
    for (TryRecord* r = InnermostTry(context_); r != nullptr; r = r->next) ++n;
    return n;
  }

  ThrowState state_;
  ValueStack* thrown_ = nullptr;
  ScriptContext* context_ = nullptr;
  ScriptValue frameRegisters_[kFrameRegisterCount];
  RegisterFile registers_;
  // Starts null. Unwind gets its address and leaves the scope of an entered catch here; TearDown
  // releases it.
  ScopeLink* chain_ = nullptr;
  GcRoot* chainRoot_ = nullptr;
  GcRoot* registerRoot_ = nullptr;
  GcRoot* contextRoot_ = nullptr;
};

TEST_F(TryMachineTest, CatchThenFinallyRunOnceAndLeaveNothingPending) {
  // try [10,20) { throw 1 } catch [20,30) (e) {} finally [30,40) {}
  ASSERT_TRUE(Try(10, 10, 10, 10));
  EXPECT_EQ(Next(10), "continue");
  stack().Push(Int(99));  // left on the stack by the try body
  Throw(Int(1));
  EXPECT_EQ(state_.unwind, kUnwindThrow);
  // The try body starts at 10 and is 10 long, so the catch starts at 10 + 10 = 20 and the finally
  // at 30.
  EXPECT_EQ(Next(15), "jump 20");
  EXPECT_EQ(Caught(), "number:1");
  // Entering the catch moves the value out of thrown_ and into the variable e.
  EXPECT_EQ(thrown_->count(), 0u);
  EXPECT_EQ(stack().count(), 1u) << "the catch keeps the stack while a finally follows";
  EXPECT_EQ(Next(20), "continue");
  EXPECT_EQ(Next(29), "continue");
  EXPECT_EQ(Records(), 1) << "the record guards the catch body now";
  EXPECT_EQ(Next(30), "continue") << "the finally runs as ordinary code";
  EXPECT_EQ(Records(), 0);
  EXPECT_EQ(Next(40), "continue");
  EXPECT_EQ(state_.unwind, kUnwindNone);
}

// With no finally to guard, entering the catch uses up the record at once and both values left by
// the try body are dropped.
TEST_F(TryMachineTest, CatchWithoutFinallyCutsTheStack) {
  ASSERT_TRUE(Try(10, 10, 10, -1));
  stack().Push(Int(5));
  stack().Push(Int(6));
  Throw(Str("boom"));
  EXPECT_EQ(Next(14), "jump 20");
  EXPECT_EQ(stack().count(), 0u);
  EXPECT_EQ(Records(), 0);
  EXPECT_EQ(Caught(), "string:boom");
}

TEST_F(TryMachineTest, ReturnRunsTheFinallyAndKeepsItsValue) {
  // function { try [10,20) { return 5 } finally [20,30) { y = 1 } }
  ASSERT_TRUE(Try(10, 10, -1, 10));
  EXPECT_FALSE(Return(Int(5))) << "the finally runs first";
  EXPECT_EQ(state_.unwind, kUnwindReturn);
  EXPECT_EQ(Next(12), "jump 20");
  // Nothing is pending while the finally body runs, otherwise its own instructions would be
  // unwound. The return comes back when position 30, the end of the finally, is reached.
  EXPECT_EQ(state_.unwind, kUnwindNone);
  EXPECT_EQ(Next(25), "continue");
  EXPECT_EQ(Next(30), "return");
  EXPECT_EQ(state_.unwind, kUnwindNone);
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_EQ(TypeAndText(Top()), "number:5");
}

// The value 8 has to survive two finally bodies: 13 jumps to 16, the end of the inner one at 20
// jumps to 45, and the end of the outer one at 55 returns.
TEST_F(TryMachineTest, ReturnPassesEveryFinallyOutwards) {
  ASSERT_TRUE(Try(5, 40, -1, 10));   // outer: try [5,45) finally [45,55)
  ASSERT_TRUE(Try(10, 10, 5, -1));   // middle: try [10,20) catch [20,25), no finally
  ASSERT_TRUE(Try(12, 4, -1, 4));    // inner: try [12,16) finally [16,20)
  EXPECT_FALSE(Return(Int(8)));
  EXPECT_EQ(Next(13), "jump 16");
  // Position 20 is both the end of the inner finally and the start of the middle catch. A return
  // must not enter that catch, so it goes on to the outer record.
  EXPECT_EQ(Next(20), "jump 45") << "the record without a finally is passed";
  EXPECT_EQ(Next(50), "continue");
  EXPECT_EQ(Next(55), "return");
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_EQ(TypeAndText(Top()), "number:8");
}

TEST_F(TryMachineTest, ThrowInsideAFinallyReplacesTheEarlierThrow) {
  ASSERT_TRUE(Try(5, 35, 10, -1));   // outer: try [5,40) catch [40,50)
  ASSERT_TRUE(Try(10, 10, -1, 10));  // inner: try [10,20) finally [20,30)
  Throw(Int(1));
  EXPECT_EQ(Next(12), "jump 20");
  EXPECT_EQ(thrown_->count(), 1u) << "the first value waits for the end of the finally";
  Throw(Int(2));
  // Position 22 lies inside the inner finally, so the inner record cannot take the second throw.
  // The outer try covers up to 40 and its catch gets the 2, while the waiting 1 is discarded.
  EXPECT_EQ(Next(22), "jump 40");
  EXPECT_EQ(Caught(), "number:2");
  EXPECT_EQ(thrown_->count(), 0u);
  EXPECT_EQ(state_.unwind, kUnwindNone);
}

TEST_F(TryMachineTest, FinallyEndingResumesTheThrowOutwards) {
  ASSERT_TRUE(Try(5, 35, 10, -1));
  ASSERT_TRUE(Try(10, 10, -1, 10));
  Throw(Int(3));
  EXPECT_EQ(Next(12), "jump 20");
  EXPECT_EQ(Next(25), "continue");
  // The inner finally ends at 20 + 10 = 30, which the outer try [5,40) still covers, so its catch
  // is the next stop.
  EXPECT_EQ(Next(30), "jump 40") << "the saved throw reaches the outer catch";
  EXPECT_EQ(Caught(), "number:3");
}

TEST_F(TryMachineTest, ReturnInsideAFinallyCancelsThePendingThrow) {
  ASSERT_TRUE(Try(10, 10, -1, 10));
  Throw(Int(1));
  EXPECT_EQ(Next(12), "jump 20");
  // The record's finally is already running, so nothing is left to run before the return and the
  // result is true.
  EXPECT_TRUE(Return(Int(7))) << "the block ends at once";
  EXPECT_EQ(state_.unwind, kUnwindNone);
  EXPECT_EQ(thrown_->count(), 0u);
  EXPECT_EQ(Records(), 0);
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_EQ(TypeAndText(Top()), "number:7");
}

TEST_F(TryMachineTest, ThrowInsideAFinallyRunForAReturnDropsTheReturnValue) {
  ASSERT_TRUE(Try(10, 10, -1, 10));
  EXPECT_FALSE(Return(Int(5)));
  EXPECT_EQ(Next(12), "jump 20");
  Throw(Int(6));
  EXPECT_EQ(stack().count(), 0u) << "the abandoned return value goes";
  EXPECT_EQ(Next(22), "leave");
  // What remains is the 6, kept for whoever handles the throw outside this block, since no outer
  // record exists here.
  EXPECT_EQ(thrown_->count(), 1u);
}

TEST_F(TryMachineTest, NestedCallThrowingFromAFinallyAbandonsIt) {
  ASSERT_TRUE(Try(5, 35, 10, -1));   // outer catch [40,50)
  ASSERT_TRUE(Try(10, 10, -1, 10));  // inner finally [20,30)
  Throw(Int(1));
  EXPECT_EQ(Next(12), "jump 20");
  // A function called from the finally throws; its context ended, and the
  // caller continues unwinding at its next instruction.
  thrown_->Push(Int(9));
  // Set by hand instead of through Throw, so nothing announces a throw at this level. The next
  // step has to notice by itself that the finally being run is abandoned, and drop the value saved
  // for it.
  state_.unwind = kUnwindThrow;
  EXPECT_EQ(Next(24), "jump 40");
  EXPECT_EQ(Caught(), "number:9");
  EXPECT_EQ(thrown_->count(), 0u) << "the first throw went with the abandoned finally";
}

TEST_F(TryMachineTest, UncaughtThrowLeavesTheBlock) {
  Throw(Int(1));
  EXPECT_EQ(Next(3), "leave");
  // Leaving the block does not settle the throw: the state stays pending.
  EXPECT_EQ(state_.unwind, kUnwindThrow) << "the loop clears it at the end of the record";
}

TEST_F(TryMachineTest, CatchIntoARegister) {
  struct Case {
    int reg;
    const char* expected[4];
  } cases[] = {
      {1, {"undefined:", "number:4", "undefined:", "undefined:"}},
      {5, {"undefined:", "undefined:", "undefined:", "undefined:"}},  // frame code has 4
  };
  for (const Case& c : cases) {
    // Wipes the 4 that the first case leaves in register 1, which would otherwise show up in the
    // second case.
    for (ScriptValue& r : frameRegisters_) r.Clear();
    ASSERT_TRUE(Try(10, 10, 10, -1, c.reg));
    Throw(Int(4));
    // Register 5 is outside the four of frame code. The catch is still entered, and the value is
    // dropped without touching any register.
    EXPECT_EQ(Next(12), "jump 20");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TypeAndText(frameRegisters_[i]), c.expected[i]) << "register " << i;
    EXPECT_EQ(Caught(), "<no e>") << "a register catch puts no name";
  }
}

TEST_F(TryMachineTest, CompletedBodiesRemoveTheirRecords) {
  ASSERT_TRUE(Try(10, 10, -1, 10));
  EXPECT_EQ(Next(19), "continue");
  EXPECT_EQ(Records(), 1);
  EXPECT_EQ(Next(20), "continue") << "the finally follows as plain code";
  EXPECT_EQ(Records(), 0);
  EXPECT_FALSE(Try(30, 5, -1, -1)) << "neither catch nor finally";
  // The finally flag is set here, but with size 0 and no catch there is nothing to guard, so no
  // record is made.
  EXPECT_FALSE(Try(30, 5, -1, 0)) << "an empty finally is none";
  EXPECT_EQ(Records(), 0);
}

}  // namespace
}  // namespace vxm::test
