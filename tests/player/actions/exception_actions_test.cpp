// try / catch / finally, throw, return and with, run as bytecode.
#include "core/bytecode/action_codes.h"
#include "player/actions/try_records.h"
#include "core/script/script_object.h"
#include "tests/player/interpreter/block_runner.h"
#include "tests/player/interpreter/player_script_fixture.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// Assembles small bytecode blocks, runs them on one ScriptContext and judges where control went by
// what is left behind. Registers serve as trace marks: code that ran has stored a text in one,
// code that was skipped leaves it undefined. The other evidence is the operand stack, the exit
// code, the pending unwind state in state_ and the length of the scope chain. SetUp builds the
// context, its one-link scope chain and the registers that the blocks of a test share, and
// TearDown takes them apart before the base fixture does its own part.
class ExceptionActionsTest : public PlayerScriptTest {
 protected:
  void SetUp() override {
    PlayerScriptTest::SetUp();
    pins_ = new TestPins(player().collector());
    // Gives the collector the address range of registers_, which lies in the fixture, so that an
    // object held only by a register is still found.
    registerRoot_ = new GcRoot(player().collector(), registers_, sizeof(registers_));
    context_ = pins_->Keep(new (player().collector()) ScriptContext(&player()));
    global_ = pins_->Keep(NewScriptObject(player(), 4));
    ScopeLink* chain = PushScope(player(), global_, nullptr, 0, 0);
    // The count for the context's hold on the chain is taken by hand before the pointer is stored.
    chain->AddRef();
    context_->scopeChain = chain;
    for (ScriptValue& r : registers_) r.SetUndefined();
  }
  void TearDown() override {
    // Registers and try records are emptied while the context, the root and the collector still
    // exist; the base TearDown has to come last because the others use the player's collector.
    for (ScriptValue& r : registers_) r.Clear();
    ClearTryRecords(context_);
    delete context_;
    delete registerRoot_;
    delete pins_;
    PlayerScriptTest::TearDown();
  }
  BlockRun Run(const Bytes& block) {
    // Only a view on registers_ is handed over, so what a block stored can still be read through
    // Reg() after the run.
    RegisterFile regs{registers_, kFrameRegisterCount, nullptr};
    return RunBlock(player(), *state_, context_, block, nullptr, regs);
  }
  std::string Reg(int i) { return Text(registers_[i]); }
  // Stores a marker text into register r without touching the stack.
  static ActionAssembler& Mark(ActionAssembler& a, uint8_t r, const char* text) {
    // CopyToRegister leaves its operand on the stack, hence the drop behind it.
    return a.Push(PushItem::String(text)).CopyToRegister(r).Op(kOpDrop);
  }

  TestPins* pins_ = nullptr;
  GcRoot* registerRoot_ = nullptr;
  ScriptContext* context_ = nullptr;
  ScriptObject* global_ = nullptr;
  ScriptValue registers_[kFrameRegisterCount];
};

TEST_F(ExceptionActionsTest, CatchSeesTheValueThenFinallyRunsOnce) {
  // try { throw 1 } catch (r1) { r2 = "c" } finally { r3 = "f" + r3 }
  ActionAssembler a;
  a.BeginTryRegister(true, true, 1).Push(PushItem::Integer(1)).Op(kOpThrow).Catch();
  Mark(a, 2, "c").Finally();
  // Register 3 starts undefined, so one pass gives "f" + undefined = "fundefined"; a second pass
  // would give "ffundefined".
  a.Push({PushItem::String("f"), PushItem::Register(3)}).Op(kOpAdd).CopyToRegister(3).Op(kOpDrop).EndTry();
  Mark(a, 0, "after").End();
  BlockRun run = Run(a.Finish());
  EXPECT_EQ(run.exit, ActionExit::kContinue);
  EXPECT_EQ(Reg(1), "1");
  EXPECT_EQ(Reg(2), "c");
  EXPECT_EQ(Reg(3), "fundefined") << "the finally ran exactly once";
  EXPECT_EQ(Reg(0), "after");
  EXPECT_EQ(state_->throwing.unwind, kUnwindNone);
  EXPECT_EQ(stack().count(), 0u);
  EXPECT_EQ(InnermostTry(context_), nullptr);
}

TEST_F(ExceptionActionsTest, CatchIntoANamePutsAScopeForTheCatchBody) {
  ActionAssembler a;
  a.BeginTry(true, false, "e").Push(PushItem::String("boom")).Op(kOpThrow).Catch();
  Mark(a, 1, "in catch").EndTry();
  Mark(a, 2, "after").End();
  // Measured before the run, so that a catch scope left on the chain would show as a greater
  // length afterwards.
  int linksBefore = ScopeLink::Length(context_->scopeChain);
  Run(a.Finish());
  EXPECT_EQ(Reg(1), "in catch");
  EXPECT_EQ(Reg(2), "after");
  EXPECT_EQ(ScopeLink::Length(context_->scopeChain), linksBefore) << "the catch scope left with its body";
}

TEST_F(ExceptionActionsTest, ReturnRunsTheFinallyAndEndsWithItsValue) {
  // try { return 5 } finally { r1 = "f" }  r2 = "not reached"
  ActionAssembler a;
  // The 5 has to survive the finally body, which pushes and drops a text of its own before the
  // return completes.
  a.BeginTry(false, true, "").Push(PushItem::Integer(5)).Op(kOpReturn).Finally();
  Mark(a, 1, "f").EndTry();
  Mark(a, 2, "not reached").End();
  BlockRun run = Run(a.Finish());
  EXPECT_EQ(run.exit, ActionExit::kReturn);
  EXPECT_EQ(Reg(1), "f");
  EXPECT_EQ(Reg(2), "undefined");
  EXPECT_EQ(StackText(), "5");
  EXPECT_EQ(state_->throwing.unwind, kUnwindNone);
}

TEST_F(ExceptionActionsTest, ThrowInsideFinallyReplacesTheFirstThrow) {
  ActionAssembler a;
  a.BeginTryRegister(true, false, 1);                        // outer catch into r1
  // The throw of 1 is still pending when the finally body throws 2. The outer catch must receive
  // 2, and the empty unwind stack at the end shows that the pending 1 was discarded with it.
  a.BeginTry(false, true, "").Push(PushItem::Integer(1)).Op(kOpThrow).Finally();
  a.Push(PushItem::Integer(2)).Op(kOpThrow).EndTry();
  a.Catch();
  Mark(a, 2, "caught").EndTry().End();
  Run(a.Finish());
  EXPECT_EQ(Reg(1), "2");
  EXPECT_EQ(Reg(2), "caught");
  EXPECT_EQ(state_->unwindStack()->count(), 0u);
}

TEST_F(ExceptionActionsTest, ReturnInsideFinallyCancelsTheThrow) {
  ActionAssembler a;
  a.BeginTry(false, true, "").Push(PushItem::Integer(1)).Op(kOpThrow).Finally();
  // The return of 7 takes the place of the pending throw of 1: the block exits with kReturn, and
  // no unwind state or saved entry stays behind.
  a.Push(PushItem::Integer(7)).Op(kOpReturn).EndTry().End();
  BlockRun run = Run(a.Finish());
  EXPECT_EQ(run.exit, ActionExit::kReturn);
  EXPECT_EQ(StackText(), "7");
  EXPECT_EQ(state_->throwing.unwind, kUnwindNone);
  EXPECT_EQ(state_->unwindStack()->count(), 0u);
}

TEST_F(ExceptionActionsTest, UncaughtThrowEndsTheBlockAtTheThrow) {
  ActionAssembler a;
  a.Push(PushItem::Integer(3)).Op(kOpThrow);
  Mark(a, 1, "not reached").End();
  BlockRun run = Run(a.Finish());
  EXPECT_EQ(run.exit, ActionExit::kEndBlock);
  EXPECT_EQ(Reg(1), "undefined");
  EXPECT_EQ(state_->throwing.unwind, kUnwindThrow) << "the loop clears it at the end of the record";
}

TEST_F(ExceptionActionsTest, WithScopeCoversItsBodyAndTheNextInstruction) {
  // with (obj) { } over a body of size 0, then two instructions.
  ScriptObject* object = pins_->Keep(NewScriptObject(player(), 4));
  ScriptValue v;
  v.SetObject(player(), object);
  ASSERT_TRUE(stack().Push(v));
  ActionAssembler a;
  a.BeginWith().EndWith();
  Mark(a, 1, "first").End();
  int before = ScopeLink::Length(context_->scopeChain);
  Bytes withBlock = a.Finish();
  RegisterFile regs{registers_, kFrameRegisterCount, nullptr};
  // The context is filled in by hand so that the with handler can be called alone and the chain
  // inspected right after it, before any further instruction can take the scope off again.
  ActionContext cx{player(), *state_, stack(), *state_->unwindStack(), context_, nullptr, regs,
                   withBlock.data(), static_cast<uint32_t>(withBlock.size()), {}, 0, nullptr, 8, false};
  ASSERT_TRUE(DecodeActionRecord(withBlock.data(), cx.blockLength, 0, &cx.action));
  // The handler is entered with next already behind its own record.
  cx.next = cx.action.next;
  GetActionDispatch().handlers[kOpWith](cx);
  EXPECT_EQ(ScopeLink::Length(context_->scopeChain), before + 1);
  EXPECT_EQ(context_->scopeChain->GetObject(player()), object);
  // The instruction right behind the empty body still sees the scope; the
  // one after it does not.
  ScopeLink* kept = ScopeLink::PopToPosition(context_->scopeChain, cx.action.next);
  // With a body of size 0 the scope ends at cx.action.next itself. A position equal to the end
  // still keeps the scope; only a position beyond it, such as next.next below, drops it.
  EXPECT_EQ(kept, context_->scopeChain);
  DecodedAction next;
  ASSERT_TRUE(DecodeActionRecord(withBlock.data(), cx.blockLength, cx.action.next, &next));
  EXPECT_NE(ScopeLink::PopToPosition(context_->scopeChain, next.next), context_->scopeChain);
}

TEST_F(ExceptionActionsTest, WithOnANonObjectSkipsItsBody) {
  ActionAssembler a;
  a.Push(PushItem::Undefined()).BeginWith();
  // The mark in the body must stay unset, while the one behind EndWith shows that the skip lands
  // on the first instruction after the body.
  Mark(a, 1, "body").EndWith();
  Mark(a, 2, "after").End();
  Run(a.Finish());
  EXPECT_EQ(Reg(1), "undefined");
  EXPECT_EQ(Reg(2), "after");
}

}  // namespace
}  // namespace vxm::test
