// The interpreter loop on real queued records: registers across a run,
// comparisons fused with branches, returns and throws in frame code, the
// nesting limit, the time-limit check, malformed blocks, and script function
// calls that the loop runs without recursing.
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/scope_chain.h"
#include "core/script/scope_link.h"
#include "core/script/member_lookup.h"
#include "core/script/script_function.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/base/cstring_utils.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/timeline/action_queue.h"
#include "player/movie/sprite.h"
#include "player_script_fixture.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// A player whose stop question is answered by the test, on a clock it sets.
class CountingPlayer : public Player {
 public:
  explicit CountingPlayer(PlayerGlobals* g) : Player(g) {}
  // Counting the questions lets a test tell a run that was stopped once from one that kept asking
  // or never reached the check.
  bool AskYesNo() override {
    ++asked;
    return stop;
  }
  uint32_t ClockNow() override {
    // The clock moves before it is read. With a step of 1 the first read gives 1001, so a limit of
    // 1 ms is passed after a few reads and no test depends on real time. With a step of 0 time
    // stands still.
    now += advancePerRead;
    return now;
  }
  // Script time shares the same counter, so reads of either clock advance both.
  uint32_t ScriptClockNow() override { return ClockNow(); }
  uint32_t advancePerRead = 0;
  int asked = 0;
  bool stop = false;
  uint32_t now = 1000;
};

// Gives each test a fresh player, so an abort flag, a closed queue or a changed limit left by one
// test cannot reach the next.
class InterpreterLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new CountingPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    state_ = GetInterpreterState(*player_);
    ASSERT_NE(state_, nullptr);
  }
  // The player was built on globals_, so it is deleted here, while that member is still alive.
  void TearDown() override { delete player_; }

  // Queues blocks as frame actions of level 0 and runs them; the operand
  // stack is kept (as for a nested run) so the test can read it.
  void Run(const std::vector<Bytes>& blocks, bool keepStack = true) {
    // The bytes are kept in a member and so stay valid until the next Run, even where a block
    // defines functions whose bodies lie inside it.
    blocks_ = blocks;
    RunFrameBlocks(*player_, blocks_, keepStack);
  }
  std::string Text(ScriptValue v) {
    char* text = ValueToCString(*player_, v);
    std::string s = text != nullptr ? text : "<null>";
    // The text belongs to the caller and must be given back with MemFree, not delete. It is copied
    // into the string first.
    MemFree(text);
    return s;
  }
  std::string StackText() {
    std::string out;
    ValueStack& s = *state_->stack();
    // At counts from the top, so index count - 1 is the oldest value. Pushing 1 and then 4 reads
    // "1,4", bottom first.
    for (uint32_t i = s.count(); i > 0; --i) {
      if (!out.empty()) out += ",";
      out += Text(s.At(i - 1));
    }
    return out;
  }

  PlayerGlobals globals_;
  CountingPlayer* player_ = nullptr;
  InterpreterState* state_ = nullptr;
  std::vector<Bytes> blocks_;
};

// sum = 0; for (i = 0; i < 10; i++) sum += i; in frame registers 0 and 1.
Bytes SumLoop(int limit) {
  ActionAssembler a;
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  // CopyToRegister leaves the value on the stack, which is why a drop follows each one. A missing
  // drop would show up as extra values beside the result.
  a.Push({PushItem::Integer(0)}).CopyToRegister(0).Op(kOpDrop).Push({PushItem::Integer(0)}).CopyToRegister(1)
      .Op(kOpDrop);
  // The loop leaves when "register 0 is less than limit" is false, so the comparison is negated
  // before the branch. A limit of 0 leaves at once with a sum of 0.
  a.Place(top).Push({PushItem::Register(0), PushItem::Integer(limit)}).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
  a.Push({PushItem::Register(1), PushItem::Register(0)}).Op(kOpAdd).CopyToRegister(1).Op(kOpDrop);
  a.Push({PushItem::Register(0)}).Op(kOpIncrement).CopyToRegister(0).Op(kOpDrop).Jump(top);
  a.Place(done).Push({PushItem::Register(1)});
  return a.End().Finish();
}

TEST_F(InterpreterLoopTest, ALoopOnFrameRegistersRunsToItsResult) {
  Run({SumLoop(10)});
  // The numbers 0 to 9 add up to 45. That it is the sole value also proves that the loop body left
  // the stack balanced on each pass.
  EXPECT_EQ(StackText(), "45");
  EXPECT_EQ(player_->displayList().contextTop, nullptr);  // the base context was popped
}

TEST_F(InterpreterLoopTest, FrameRegistersAreSharedByTheRecordsOfOneRun) {
  // The store drops its value, so the 7 that the second block pushes can only have come through
  // the register.
  Bytes store = ActionAssembler().Push({PushItem::Integer(7)}).CopyToRegister(2).Op(kOpDrop).End().Finish();
  Bytes read = ActionAssembler().Push({PushItem::Register(2)}).End().Finish();
  Run({store, read});
  EXPECT_EQ(StackText(), "7");
}

TEST_F(InterpreterLoopTest, ComparisonsFeedLogicalNotsAndBranchesWithoutPushing) {
  struct Case {
    int a, b;             // a < b is the comparison
    int nots;             // OpLogicalNot records after it
    bool branch;          // then an OpJumpIf
    const char* result;   // what the stack holds at the end
  } cases[] = {
      {1, 2, 0, false, "true"},  {2, 1, 0, false, "false"}, {1, 2, 1, false, "false"},
      {1, 2, 2, false, "true"},  {1, 2, 0, true, "taken"},  {2, 1, 0, true, "fell"},
      {1, 2, 1, true, "fell"},   {2, 1, 1, true, "taken"},  {1, 2, 2, true, "taken"},
      {2, 1, 2, true, "fell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "<" << c.b << " nots " << c.nots << " branch " << c.branch);
    // Run keeps the operand stack, so the previous case's result has to be removed by hand.
    state_->stack()->Truncate(0);
    ActionAssembler a;
    auto taken = a.NewLabel();
    auto end = a.NewLabel();
    a.Push({PushItem::Integer(c.a), PushItem::Integer(c.b)}).Op(kOpLess);
    // Each negation flips the outcome that the branch sees. For 1 < 2, no negation takes the
    // branch, one falls through and two take it again.
    for (int i = 0; i < c.nots; ++i) a.Op(kOpLogicalNot);
    if (c.branch) {
      a.JumpIf(taken).Push({PushItem::String("fell")}).Jump(end).Place(taken).Push({PushItem::String("taken")});
    }
    a.Place(end);
    Run({a.End().Finish()});
    EXPECT_EQ(StackText(), c.result);
  }
}

TEST_F(InterpreterLoopTest, AnUndefinedComparisonIsPushedAndNotFused) {
  // The result is neither true nor false, so it cannot be folded into a following branch or
  // negation and has to exist as a value.
  Run({ActionAssembler().Push({PushItem::Undefined(), PushItem::Integer(1)}).Op(kOpLess).End().Finish()});
  EXPECT_EQ(StackText(), "undefined");
}

TEST_F(InterpreterLoopTest, ReturnInFrameCodeEndsTheBlockAndDiscardsItsValue) {
  // The return takes the 2 with it and the push of 3 is not reached. The 1 pushed earlier stays,
  // because ending a frame block does not clear what lies below.
  Bytes first = ActionAssembler().Push({PushItem::Integer(1)}).Push({PushItem::Integer(2)}).Op(kOpReturn)
                    .Push({PushItem::Integer(3)}).End().Finish();
  Bytes second = ActionAssembler().Push({PushItem::Integer(4)}).End().Finish();
  Run({first, second});
  EXPECT_EQ(StackText(), "1,4");
}

TEST_F(InterpreterLoopTest, AnUncaughtThrowEndsItsRecordAndTheNextRecordRuns) {
  Bytes thrower = ActionAssembler().Push({PushItem::Integer(5)}).Op(kOpThrow).Push({PushItem::Integer(6)})
                      .End().Finish();
  Bytes next = ActionAssembler().Push({PushItem::Integer(7)}).End().Finish();
  Run({thrower, next});
  EXPECT_EQ(StackText(), "7");
  // The throw must be fully settled by the time the next record runs. A pending unwind left here
  // would make later code look as if it were still throwing.
  EXPECT_EQ(state_->throwing.unwind, kUnwindNone);
  EXPECT_EQ(state_->unwindStack()->count(), 0u);
}

TEST_F(InterpreterLoopTest, AnOutermostFrameRunEmptiesTheOperandStack) {
  // Both values are left over on purpose. With keepStack false the run counts as an outermost one,
  // which cleans up after its blocks.
  Run({ActionAssembler().Push({PushItem::Integer(1), PushItem::Integer(2)}).End().Finish()}, false);
  EXPECT_EQ(state_->stack()->count(), 0u);
}

TEST_F(InterpreterLoopTest, OneMoreNestedRunAtDepth255AbortsAndRunsNothing) {
  // The counter is put one below the limit, so the single run started here is the one that reaches
  // it. The push in the block must not happen.
  player_->scriptNesting = kMaxScriptNesting - 1;
  Run({ActionAssembler().Push({PushItem::Integer(1)}).End().Finish()});
  // The test set the counter by hand and no run will count it back down, so it is reset before the
  // player is torn down.
  player_->scriptNesting = 0;
  EXPECT_TRUE(player_->abortFlag);
  EXPECT_EQ(state_->stack()->count(), 0u);
}

TEST_F(InterpreterLoopTest, TheTimeLimitIsCheckedEvery65536ActionsAndAStopAbortsAndClosesTheQueues) {
  player_->stop = true;
  player_->scriptTimeLimitMs = 1;
  player_->now = 1000;
  // An endless loop; the clock stands past the limit once the run started.
  ActionAssembler a;
  auto top = a.NewLabel();
  a.Place(top).Push({PushItem::Integer(1)}).Op(kOpDrop).Jump(top);
  // The queue is given a raw pointer into these bytes, so the block is a named local that lives
  // until after DoActions.
  Bytes block = a.End().Finish();
  Sprite* root = player_->levelZero();
  ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, block.data(), 0, root, -1, &root->security,
                                                              static_cast<int32_t>(block.size())));
  // The clock starts to move just before the run, so reads made while the record was being queued
  // do not use up the limit.
  player_->advancePerRead = 1;  // every clock read is 1 ms later
  ActionInterpreter::DoActions(*player_, false);
  // One question is enough: the answer to stop ends the run, and the loop does not come back to
  // ask again.
  EXPECT_EQ(player_->asked, 1);
  EXPECT_TRUE(player_->abortFlag);
  // Closing all queues keeps further script from being queued after the stop, and emptying them
  // drops what was already waiting.
  for (int q = 0; q < kQueueCount; ++q) {
    EXPECT_TRUE(player_->displayList().queues[q]->closed());
    EXPECT_TRUE(player_->displayList().queues[q]->empty());
  }
  EXPECT_EQ(player_->displayList().contextTop, nullptr);
}

TEST_F(InterpreterLoopTest, MalformedBlocksEndWithoutReadingPastTheirExtent) {
  const std::vector<Bytes> blocks = {
      {0x96, 0x09, 0x00, 0x07, 0x01},                   // operands past the extent
      {0x96, 0x03, 0x00, 0x00, 'a', 'b'},               // an unterminated string
      {0x99, 0x02, 0x00, 0x00, 0x80},                   // a jump before the block
      {0x99, 0x02, 0x00, 0xFF, 0x7F},                   // a jump past the block
      {0x96, 0x05, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00},  // no terminator
      {0x88, 0xFF, 0xFF, 0xFF, 0xFF},                   // a huge pool count
  };
  for (const Bytes& b : blocks) {
    // Copies of exactly the block's size so ASan sees any over-read.
    auto* exact = static_cast<uint8_t*>(MemAlloc(b.size()));
    std::copy(b.begin(), b.end(), exact);
    Sprite* root = player_->levelZero();
    ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, exact, 0, root, -1, &root->security,
                                                                static_cast<int32_t>(b.size())));
    ActionInterpreter::DoActions(*player_, false);
    // The copy is freed only after DoActions has returned, because the queued record points into
    // it while the block runs.
    MemFree(exact);
    // A malformed block just ends. It does not count as an abort, so the later blocks in this list
    // still get to run on the same player.
    EXPECT_FALSE(player_->abortFlag);
  }
  EXPECT_EQ(player_->displayList().contextTop, nullptr);
}

// A function record's operands and body, as OpDefineFunctionEx writes them.
Bytes FunctionCodeEx(uint8_t registers, uint16_t flags, const std::vector<std::pair<uint8_t, std::string>>& params,
                     const Bytes& body) {
  // The layout is the name "f" with its zero, the parameter count, the register count and the
  // flags, with 16-bit values low byte first. The count's high byte is fixed at 0, so the helper
  // holds up to 255 parameters.
  Bytes code = {'f', 0, uint8_t(params.size()), 0, registers, uint8_t(flags), uint8_t(flags >> 8)};
  for (const auto& [reg, name] : params) {
    // A parameter is its register number followed by its zero-terminated name, so {1, "a"} becomes
    // the three bytes 1, 'a', 0.
    code.push_back(reg);
    code.insert(code.end(), name.begin(), name.end());
    code.push_back(0);
  }
  // The length covers the body alone and not the header before it. A body of 300 bytes is written
  // as 0x2C, 0x01.
  code.push_back(uint8_t(body.size()));
  code.push_back(uint8_t(body.size() >> 8));
  code.insert(code.end(), body.begin(), body.end());
  return code;
}

class FunctionCallTest : public InterpreterLoopTest {
 protected:
  ScriptFunction* MakeFunction(const Bytes& code) {
    // The function is given a pointer into this member, so the code must outlive it. A second call
    // would replace the bytes under the first function, which is why tests with two functions keep
    // their own buffers.
    code_ = code;
    ScriptFunction* f = NewScriptFunction(*player_);
    EXPECT_NE(f, nullptr);
    f->SetCode(*player_, 0, code_.data(), 0, static_cast<uint32_t>(code_.size()), nullptr, nullptr, nullptr, 1);
    return f;
  }
  // Pushes args (last first, so the first argument ends on top) and calls.
  void Call(ScriptFunction* f, const std::vector<int>& args, bool construct = false) {
    for (size_t i = args.size(); i > 0; --i) state_->stack()->Push(ScriptValue::InlineInt(args[i - 1]));
    // A result of 1 means the call is prepared but has not run yet. DoActions then runs the body,
    // and the true argument keeps the operand stack so that the return value can be read.
    int prepared = CallFunction(*player_, nullptr, player_->levelZero(), ScriptValue::Undefined(),
                                static_cast<int>(args.size()), construct, f, 0, false);
    EXPECT_EQ(prepared, 1);
    ActionInterpreter::DoActions(*player_, true);
  }
  Bytes code_;
};

TEST_F(FunctionCallTest, ParametersInRegistersAndTheReturnValueReachTheCaller) {
  // function f(r1 a, r2 b) { return a - b; }
  Bytes body = ActionAssembler().Push({PushItem::Register(1), PushItem::Register(2)}).Op(kOpNumSubtract)
                   .Op(kOpReturn).Finish();
  // Three registers cover numbers 0 to 2, enough for parameters in 1 and 2. The suppress flags
  // leave out this, arguments and super, which the body does not use.
  ScriptFunction* f = MakeFunction(FunctionCodeEx(3, kSuppressThis | kSuppressArguments | kSuppressSuper,
                                                  {{1, "a"}, {2, "b"}}, body));
  Call(f, {10, 4});
  EXPECT_EQ(StackText(), "6");
  EXPECT_EQ(player_->displayList().contextTop, nullptr);
}

TEST_F(FunctionCallTest, ABodyWithoutReturnGivesUndefinedAndMissingArgumentsAreUndefined) {
  // Reading register 2 touches the parameter for which no argument was passed. The drop then
  // leaves the stack empty, so the one value seen afterwards is the call's own result.
  Bytes body = ActionAssembler().Push({PushItem::Register(2)}).Op(kOpDrop).Finish();
  ScriptFunction* f = MakeFunction(FunctionCodeEx(3, kSuppressThis, {{1, "a"}, {2, "b"}}, body));
  Call(f, {1});
  EXPECT_EQ(StackText(), "undefined");
}

TEST_F(FunctionCallTest, AConstructionKeepsTheNewObjectAsItsResult) {
  // The 99 is there to be ignored. A construction that passed on the returned value would leave a
  // number where the test expects an object.
  Bytes body = ActionAssembler().Push({PushItem::Integer(99)}).Op(kOpReturn).Finish();
  ScriptFunction* f = MakeFunction(FunctionCodeEx(1, 0, {}, body));
  ScriptObject* holder = NewScriptObject(*player_, 4);
  ScriptValue fv;
  fv.SetObject(*player_, f);
  ScriptValue name = player_->InternCString("Maker");
  holder->PutProperty(*player_, name, fv, 0);
  // No function is passed, so it has to be found under the name "Maker" on the holder. This is the
  // path of a "new" on a member.
  ASSERT_EQ(CallFunction(*player_, holder, player_->levelZero(), name, 0, true, nullptr, 0, false), 1);
  ActionInterpreter::DoActions(*player_, true);
  ASSERT_EQ(state_->stack()->count(), 1u);  // the 99 was dropped
  ScriptValue made = state_->stack()->Peek();
  ASSERT_TRUE(made.IsObject());
  ScriptValue ctor;
  ASSERT_EQ(GetMemberByCName(*player_, made.Object(), "__constructor__", &ctor, 0, nullptr), 1);
  // The made object must lead back to the function that built it, which shows that it was set up
  // by this call and is not just some empty object.
  EXPECT_EQ(ctor.Object(), f);
}

TEST_F(FunctionCallTest, AScriptFunctionWithNoSecurityContextOrTargetFailsTheCall) {
  ScriptFunction* f = MakeFunction(FunctionCodeEx(1, 0, {}, {0}));
  // Even a refused call pushes undefined. The calling code expects exactly one result and would
  // otherwise take a value that is not its own.
  EXPECT_EQ(CallFunction(*player_, nullptr, nullptr, ScriptValue::Undefined(), 0, false, f, 0, false), 0);
  EXPECT_EQ(StackText(), "undefined");
  EXPECT_EQ(player_->displayList().contextTop, nullptr);
}

TEST_F(FunctionCallTest, ACallThatWouldExceedTheRecursionLimitAborts) {
  ScriptFunction* f = MakeFunction(FunctionCodeEx(1, 0, {}, {0}));
  // A limit of 0 makes the very first call one too many, so no deep recursion has to be built up.
  player_->maxRecursion = 0;
  state_->stack()->Push(ScriptValue::InlineInt(3));
  EXPECT_EQ(CallFunction(*player_, nullptr, nullptr, ScriptValue::Undefined(), 1, false, f, 0, false), 0);
  EXPECT_TRUE(player_->abortFlag);
  EXPECT_EQ(StackText(), "undefined");  // the argument was consumed, undefined pushed
}

TEST_F(FunctionCallTest, AnArgumentCountAboveTheStackDepthIsClamped) {
  Bytes body = ActionAssembler().Push({PushItem::Register(1)}).Op(kOpReturn).Finish();
  ScriptFunction* f = MakeFunction(FunctionCodeEx(2, kSuppressThis, {{1, "a"}}, body));
  state_->stack()->Push(ScriptValue::InlineInt(8));
  // The count claims a million arguments while one value is on the stack. After clamping, that 8
  // is the first argument and reaches register 1. Trusting the count would read below the stack.
  ASSERT_EQ(CallFunction(*player_, nullptr, player_->levelZero(), ScriptValue::Undefined(), 1000000, false, f, 0,
                         false),
            1);
  ActionInterpreter::DoActions(*player_, true);
  EXPECT_EQ(StackText(), "8");
}

// A finished call hands its context, queue and registers on to the next
// call: every call starts with undefined registers, its own argument count
// and an activation of its own.
TEST_F(FunctionCallTest, EveryCallStartsCleanOnTheContextOfAFinishedOne) {
  // Made and called under the movie's context, as its own script would: an
  // object of no context is out of reach of running script.
  player_->currentContext = &player_->levelZero()->security;
  // function f(r1 a) { var t = typeof r2; r2 = a; return t + a; }
  Bytes fBody = ActionAssembler().Push(PushItem::Register(2)).Op(kOpTypeName).Push(PushItem::Register(1))
                    .Op(kOpAdd).Push(PushItem::Register(1)).CopyToRegister(2).Op(kOpDrop).Op(kOpReturn).Finish();
  // function g() { var t = typeof x + arguments.length; var x = 1; return t; }
  Bytes gBody = ActionAssembler().Push(PushItem::String("x")).Op(kOpReadVariable).Op(kOpTypeName)
                    .Push(PushItem::String("arguments")).Op(kOpReadVariable).Push(PushItem::String("length"))
                    .Op(kOpReadMember).Op(kOpAdd).Push({PushItem::String("x"), PushItem::Integer(1)})
                    .Op(kOpDeclareLocalValue).Op(kOpReturn).Finish();
  // Both functions are alive at the same time, so their code sits in two local buffers and not in
  // the fixture's single one.
  Bytes fCode = FunctionCodeEx(3, kSuppressThis | kSuppressArguments | kSuppressSuper, {{1, "a"}}, fBody);
  Bytes gCode = FunctionCodeEx(1, 0, {}, gBody);
  // Made as the movie's script makes them: under its context, which their
  // calls (and activations) then run under.
  ScriptFunction* f = nullptr;
  ScriptFunction* g = nullptr;
  {
    SecurityScope movie(*player_, player_->levelZero()->scriptObject->securityContext());
    f = NewScriptFunction(*player_);
    g = NewScriptFunction(*player_);
  }
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  f->SetCode(*player_, 0, fCode.data(), 0, static_cast<uint32_t>(fCode.size()), nullptr, nullptr, nullptr, 1);
  g->SetCode(*player_, 0, gCode.data(), 0, static_cast<uint32_t>(gCode.size()), nullptr, nullptr, nullptr, 1);
  // The steps alternate between functions with different register and argument counts, so a reused
  // context is taken over by a call of another shape. In the fifth step the missing argument adds
  // its own "undefined" to the type name.
  struct Step {
    ScriptFunction* function;
    std::vector<int> args;
    const char* result;
  } steps[] = {
      {f, {5}, "undefined5"}, {f, {7}, "undefined7"}, {g, {1, 2}, "undefined2"},
      {g, {}, "undefined0"},  {f, {}, "undefinedundefined"}, {g, {3}, "undefined1"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.result);
    state_->stack()->Truncate(0);
    Call(step.function, step.args);
    EXPECT_EQ(StackText(), step.result);
    // Each call must have given its context back before the next starts. Otherwise there would be
    // no finished one to reuse.
    EXPECT_EQ(player_->displayList().contextTop, nullptr);
  }
}


// The arguments object is read through accessors the player makes once;
// functions of movies of two domains both see their own arguments.
TEST_F(FunctionCallTest, FunctionsOfTwoDomainsBothReadTheirArguments) {
  // function g() { return typeof x + arguments.length; }
  Bytes body = ActionAssembler().Push(PushItem::String("x")).Op(kOpReadVariable).Op(kOpTypeName)
                   .Push(PushItem::String("arguments")).Op(kOpReadVariable).Push(PushItem::String("length"))
                   .Op(kOpReadMember).Op(kOpAdd).Op(kOpReturn).Finish();
  Bytes code = FunctionCodeEx(1, 0, {}, body);
  Sprite* a = player_->levelZero();
  Sprite* b = player_->GetOrCreateLevel(1, true, false);
  ASSERT_NE(b, nullptr);
  const char* urls[] = {"http://a.example/a.vxm", "http://b.example/b.vxm"};
  Sprite* movies[] = {a, b};
  ScriptFunction* functions[2] = {};
  for (int i = 0; i < 2; ++i) {
    // The url is heap memory owned by the movie, so the old string is freed before a duplicate
    // takes its place. A literal could not be stored here.
    MemFree(movies[i]->url);
    movies[i]->url = StrDup(urls[i]);
    movies[i]->version = 8;
    // The url and version are set before binding, so that the movie's security is built from the
    // new values.
    ASSERT_NE(BindMovieSecurity(*player_, movies[i], kLocalFileAccess), nullptr);
    movies[i]->scriptObject->SetSecurityContext(&movies[i]->security);
    SecurityScope movie(*player_, &movies[i]->security);
    functions[i] = NewScriptFunction(*player_);
    ASSERT_NE(functions[i], nullptr);
    functions[i]->SetCode(*player_, 0, code.data(), 0, static_cast<uint32_t>(code.size()), nullptr, nullptr, nullptr, 1);
  }
  // This is the premise of the test. With one shared domain the steps below would pass without
  // showing anything about access across domains.
  ASSERT_NE(a->security.domain, b->security.domain);
  struct Step {
    int movie;
    std::vector<int> args;
    // The movies take turns, so whichever function runs first and causes the accessors to be made,
    // the other one has to get through them as well.
    const char* result;
  } steps[] = {{0, {1, 2}, "undefined2"}, {1, {7}, "undefined1"}, {0, {}, "undefined0"}, {1, {1, 2, 3}, "undefined3"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.result);
    state_->stack()->Truncate(0);
    for (size_t i = step.args.size(); i > 0; --i) state_->stack()->Push(ScriptValue::InlineInt(step.args[i - 1]));
    // The fixture's Call helper uses level 0 as the target, so the call is written out here to run
    // each function for its own movie.
    ASSERT_EQ(CallFunction(*player_, nullptr, movies[step.movie], ScriptValue::Undefined(),
                           static_cast<int>(step.args.size()), false, functions[step.movie], 0, false),
              1);
    ActionInterpreter::DoActions(*player_, true);
    EXPECT_EQ(StackText(), step.result);
  }
}

TEST_F(FunctionCallTest, CallingANonFunctionConsumesTheArgumentsAndPushesUndefined) {
  ScriptObject* plain = NewScriptObject(*player_, 4);
  for (int i = 0; i < 3; ++i) state_->stack()->Push(ScriptValue::InlineInt(i));
  EXPECT_EQ(CallFunction(*player_, plain, nullptr, ScriptValue::Undefined(), 2, false, nullptr, 0, false), 0);
  // The values pushed are 0, 1 and 2. Two arguments take away 2 and 1, the 0 below is left alone,
  // and undefined stands in for the result.
  EXPECT_EQ(StackText(), "0,undefined");
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(InterpreterLoopTest, RecursiveScriptCallsRunWithoutMachineRecursion) {
  // function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }  fib(n)
  struct Case {
    int n;
    bool pool;  // the name from the constant pool of the definition
    const char* result;
  } cases[] = {{0, false, "0"}, {1, false, "1"}, {2, false, "1"}, {10, false, "55"}, {15, false, "610"},
               {10, true, "55"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << (c.pool ? " pool" : ""));
    state_->stack()->Truncate(0);
    ActionAssembler a;
    // The name comes either as a string in the push itself or as entry 0 of the pool. In the
    // second form the body needs the pool of its defining block each time it is called.
    PushItem fib = c.pool ? PushItem::Constant(0) : PushItem::String("fib");
    if (c.pool) a.ConstantPool({"fib"});
    auto recurse = a.NewLabel();
    a.BeginFunctionEx("fib", 2, kSuppressThis | kSuppressArguments | kSuppressSuper, {tools::FunctionParam{"n", 1}});
    // The test is negated, so the branch to the recursive part is taken for n of 2 or more. For 0
    // and 1 it falls through and returns n itself.
    a.Push({PushItem::Register(1), PushItem::Integer(2)}).Op(kOpLess).Op(kOpLogicalNot).JumpIf(recurse);
    a.Push(PushItem::Register(1)).Op(kOpReturn);
    a.Place(recurse);
    a.Push({PushItem::Register(1), PushItem::Integer(1)}).Op(kOpNumSubtract);
    // A call by name wants the arguments, then their count, then the name on top. The value n - 1
    // is already on the stack when the 1 and the name are added.
    a.Push({PushItem::Integer(1), fib}).Op(kOpCallNamed);
    // The first call's result stays on the operand stack while the second call is prepared and
    // run. The final addition works only if the nested calls leave it untouched.
    a.Push({PushItem::Register(1), PushItem::Integer(2)}).Op(kOpNumSubtract);
    a.Push({PushItem::Integer(1), fib}).Op(kOpCallNamed);
    a.Op(kOpAdd).Op(kOpReturn).EndFunction();
    a.Push({PushItem::Integer(c.n), PushItem::Integer(1), fib}).Op(kOpCallNamed);
    Run({a.End().Finish()});
    EXPECT_EQ(StackText(), c.result);
    EXPECT_FALSE(player_->abortFlag);
  }
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(FunctionCallTest, AHandlerRecordCallsTheClipsMethodAndLeavesTheStackAsItWas) {
  // onEnterFrame = function () { this.seen = 1; return 1 } on the level's object.
  Sprite* root = player_->levelZero();
  ASSERT_NE(root->scriptObject, nullptr);
  // The preload flag puts "this" into register 1, the first one, so two registers are enough. The
  // body writes through that register to mark the object it was called on.
  Bytes code = FunctionCodeEx(2, kPreloadThis | kSuppressArguments | kSuppressSuper, {},
                              ActionAssembler().Push({PushItem::Register(1), PushItem::String("seen"),
                                                      PushItem::Integer(1)})
                                  .Op(kOpWriteMember).Push(PushItem::Integer(1)).Op(kOpReturn).Finish());
  ScriptFunction* f = MakeFunction(code);
  ScriptValue fv;
  fv.SetObject(*player_, f);
  root->scriptObject->PutProperty(*player_, player_->wellKnownName(Player::kNameOnEnterFrame), fv, 0);
  // The 42 is a marker. The handler returns 1, which nobody asked for, and the stack must come
  // back with the marker alone.
  state_->stack()->Push(ScriptValue::InlineInt(42));
  // Handler records name their method by its distance from onLoad in the table of well-known
  // names. Code blocks pass -1 in the same place, and this record has no code pointer.
  int enterFrame = Player::kNameOnEnterFrame - Player::kNameOnLoad;
  ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, nullptr, 0, root, enterFrame, &root->security));
  ActionInterpreter::DoActions(*player_, true);
  EXPECT_EQ(StackText(), "42");
  ScriptValue seen;
  ASSERT_EQ(GetMemberByCName(*player_, root->scriptObject, "seen", &seen, 0, nullptr), 1);
  // The unchanged stack would also fit a handler that did not run at all. The property on the
  // level's object shows that it did, and with the right "this".
  EXPECT_EQ(Text(seen), "1");
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(InterpreterLoopTest, AFunctionRunningForAnotherTargetSeesThatTargetsVariablesInPlaceOfItsTimeline) {
  auto object = [&] { return NewScriptObject(*player_, 4); };
  ScriptObject* activation = object();
  ScriptObject* timeline = object();
  ScriptObject* global = object();
  Sprite* root = player_->levelZero();
  ScriptObject* own = root->scriptObject;
  ASSERT_NE(own, nullptr);
  auto put = [&](ScriptObject* o, const char* name) {
    o->PutProperty(*player_, player_->InternCString(name), ScriptValue::InlineInt(1), 0);
  };
  put(activation, "local");
  put(timeline, "definers");
  put(global, "everyone");
  put(own, "targets");
  auto* context = new (player_->collector()) ScriptContext(player_);
  Player& p = *player_;
  // The innermost call builds the tail, so the chain reads activation, timeline, global from its
  // head. That is the order in which names are looked up.
  ScopeLink* chain = PushScope(p, activation, PushScope(p, timeline, PushScope(p, global, nullptr, 0, 0), 0, 0), 0, 0);
  // The context keeps a pointer to the chain, so a reference is taken on its behalf.
  chain->AddRef();
  context->scopeChain = chain;
  context->kind = 1;
  player_->displayList().PushScriptContext(context);
  // The current target is the level, while the chain's timeline object is a different one. This
  // mismatch is what makes the function run for another target.
  state_->currentTarget = root;
  struct Case {
    const char* name;
    bool found;
  } cases[] = {{"local", true}, {"everyone", true}, {"targets", true}, {"definers", false}};
  // The timeline's link gives way to the target's own object, so "targets" is found and "definers"
  // is not. The links before and after it, activation and global, still count.
  for (const Case& c : cases) {
    ScriptValue v;
    ScriptObject* holder = nullptr;
    EXPECT_EQ(LookupScopeVariable(*player_, player_->InternCString(c.name), &v, &holder) == 1, c.found) << c.name;
  }
  player_->oldMovieMode = true;  // old movies see the target's own variables only
  ScriptValue v;
  EXPECT_EQ(LookupScopeVariable(*player_, player_->InternCString("local"), &v, nullptr), 0);
  EXPECT_EQ(LookupScopeVariable(*player_, player_->InternCString("targets"), &v, nullptr), 1);
  // Mode, target and context were all set by hand, so they are put back before the player is
  // deleted.
  player_->oldMovieMode = false;
  state_->currentTarget = nullptr;
  player_->displayList().PopScriptContext();
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(InterpreterLoopTest, FrameCodeReachesTheGlobalObjectAtTheEndOfItsScopeChain) {
  Sprite* root = player_->levelZero();
  SecurityContext* saved = player_->currentContext;
  // The global object is fetched under the level's security context, so that the property lands on
  // the object that the level's frame code reaches. The former context is restored right after.
  player_->currentContext = &root->security;
  ScriptObject* global = player_->GetGlobalObject(true);
  player_->currentContext = saved;
  ASSERT_NE(global, nullptr);
  global->PutProperty(*player_, player_->InternCString("shared"), ScriptValue::InlineInt(3), 0);
  Run({ActionAssembler().Push(PushItem::String("shared")).Op(kOpReadVariable).End().Finish()});
  // The name is on no object nearer than the global one, so finding 3 means that the lookup went
  // to the end of the chain.
  EXPECT_EQ(StackText(), "3");
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(InterpreterLoopTest, AConcatenationLongerThan65535UnitsRunsTheTimeCheckAfterTheNextAction) {
  player_->stop = true;
  player_->scriptTimeLimitMs = 0;
  player_->advancePerRead = 1;
  state_->actionCounter = 1;  // far from a wrap of its own
  // Either half is below 65535 units and triggers nothing by itself. Joined they make 66000, which
  // is over the line.
  std::string half(33000, 'a');
  Bytes block = ActionAssembler().Push(PushItem::String(half)).Push(PushItem::String(half)).Op(kOpAdd)
                    .Push(PushItem::Integer(1)).Push(PushItem::Integer(2)).End().Finish();
  Run({block});
  EXPECT_EQ(player_->asked, 1);  // without the rule no check would come for 65530 more actions
  // The stop comes while the block still has actions left, so it is the early check and not the
  // end of the block that ends the run.
  EXPECT_TRUE(player_->abortFlag);
  EXPECT_EQ(state_->actionCounter, 0);  // the check came with the wrap right after the addition
}

// Runs of simple instructions take a quicker road than the handlers; their
// edges (results past the inline integers, no remainder of 0, invalid
// registers, conditions that are not booleans, cut branch records) give what
// the handlers give.
TEST_F(InterpreterLoopTest, RunsOfSimpleInstructionsGiveTheHandlersResultsAtTheirEdges) {
  auto ints = [](std::initializer_list<int> values) {
    std::vector<PushItem> items;
    for (int v : values) items.push_back(PushItem::Integer(v));
    return items;
  };
  struct Case {
    const char* name;
    Bytes block;
    const char* stack;
  };
  // Pushes the values in the order given, so the last one is on top as the right operand. {5, 8}
  // with a subtraction is 5 - 8.
  auto op = [&](std::initializer_list<int> values, uint8_t code) {
    return ActionAssembler().Push(ints(values)).Op(code).End().Finish();
  };
  // The two strings tell which way the branch went, and the jump to the end keeps "fell" from
  // being followed by "taken".
  auto jumpIf = [&](std::vector<PushItem> condition) {
    ActionAssembler a;
    auto taken = a.NewLabel();
    auto end = a.NewLabel();
    a.Push(condition).JumpIf(taken).Push(PushItem::String("fell")).Jump(end).Place(taken)
        .Push(PushItem::String("taken")).Place(end);
    return a.End().Finish();
  };
  // Inline integers reach from -268435456 to 268435455, so adding or taking 1 at either end must
  // move to another number form without wrapping. Frame code has registers 0 to 3: a copy into 4
  // stores nothing, the drop still removes the 2, and reading 4 gives undefined.
  const Case cases[] = {
      {"sum past the inline range", op({268435455, 1}, kOpAdd), "268435456"},
      {"typed sum", op({-5, 3}, kOpNumAdd), "-2"},
      {"difference", op({5, 8}, kOpNumSubtract), "-3"},
      {"product past the inline range", op({268435455, 2}, kOpNumMultiply), "536870910"},
      {"product of negatives", op({-4, -6}, kOpNumMultiply), "24"},
      {"remainder keeps the dividend's sign", op({-7, 3}, kOpModulo), "-1"},
      {"remainder of a negative divisor", op({7, -3}, kOpModulo), "1"},
      {"remainder by zero", op({7, 0}, kOpModulo), "NaN"},
      {"increment past the inline range", op({268435455}, kOpIncrement), "268435456"},
      {"decrement past the inline range", op({-268435456}, kOpDecrement), "-268435457"},
      {"increment of an empty stack", ActionAssembler().Op(kOpIncrement).End().Finish(), "NaN"},
      {"sum with one operand", op({4}, kOpAdd), "NaN"},
      {"greater", op({3, 2}, kOpGreater), "true"},
      {"typed equality", op({3, 3}, kOpNumEquals), "true"},
      {"strict equality", op({3, 4}, kOpIdentical), "false"},
      {"a copy into an invalid register leaves the drop to run",
       ActionAssembler().Push(ints({1, 2})).CopyToRegister(4).Op(kOpDrop).Push(PushItem::Register(4)).End().Finish(),
       "1,undefined"},
      {"a copy without a drop keeps the value",
       ActionAssembler().Push(ints({9})).CopyToRegister(3).Push(PushItem::Register(3)).End().Finish(), "9,9"},
      {"a string into a register",
       ActionAssembler().Push(PushItem::String("s")).CopyToRegister(1).Op(kOpDrop).Push(PushItem::Register(1))
           .End().Finish(),
       "s"},
      {"an integer over a string in a register",
       ActionAssembler().Push(PushItem::String("s")).CopyToRegister(1).Op(kOpDrop).Push(ints({5})).CopyToRegister(1)
           .Op(kOpDrop).Push(PushItem::Register(1)).End().Finish(),
       "5"},
      {"a zero condition", jumpIf(ints({0})), "fell"},
      {"a non-zero condition", jumpIf(ints({2})), "taken"},
      {"an undefined condition", jumpIf({PushItem::Undefined()}), "fell"},
      {"a null and a constant-free push", ActionAssembler().Push({PushItem::Null(), PushItem::Integer(1)}).End().Finish(),
       "null,1"},
      // OpLess, then an OpJumpIf whose operands are cut by the block's end:
      // the comparison is pushed and the cut record ends the block.
      {"a cut branch after a comparison",
       ActionAssembler().Push(ints({1, 2})).Op(kOpLess).Raw({kOpJumpIf, 0x02, 0x00, 0x05}).Finish(), "true"},
      // A branch record with one operand byte ends the block.
      {"a short branch record",
       ActionAssembler().Push(ints({1})).Raw({kOpJump, 0x01, 0x00, 0x00}).Push(ints({2})).End().Finish(), "1"},
      {"a short conditional branch keeps its condition",
       ActionAssembler().Push(ints({1})).Raw({kOpJumpIf, 0x01, 0x00, 0x00}).Push(ints({2})).End().Finish(), "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stack is kept between runs, and some cases depend on it being empty at the start, such
    // as the increment with no operand.
    state_->stack()->Truncate(0);
    // Copies of exactly the block's size so ASan sees any over-read.
    auto* exact = static_cast<uint8_t*>(MemAlloc(c.block.size()));
    std::copy(c.block.begin(), c.block.end(), exact);
    Sprite* root = player_->levelZero();
    ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, exact, 0, root, -1, &root->security,
                                                                static_cast<int32_t>(c.block.size())));
    ActionInterpreter::DoActions(*player_, true);
    MemFree(exact);
    EXPECT_EQ(StackText(), c.stack);
    EXPECT_FALSE(player_->abortFlag);
  }
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(InterpreterLoopTest, AnEndlessLoopTwoCallsDownStopsAtTheTimeLimit) {
  // function spin() { for (;;) {} }  function f() { spin(); return 1 }  f()
  player_->stop = true;
  player_->scriptTimeLimitMs = 1;
  ActionAssembler a;
  auto top = a.NewLabel();
  // None of this, arguments and super is set up, so one register is enough and the bodies hold
  // nothing but the loop and the call.
  constexpr uint16_t kRegistersOnly = kSuppressThis | kSuppressArguments | kSuppressSuper;
  a.BeginFunctionEx("spin", 1, kRegistersOnly, {}).Place(top).Push({PushItem::Integer(1)}).Op(kOpDrop).Jump(top);
  a.EndFunction();
  // The 0 is the argument count for the call to "spin", with the name above it. The code after
  // that call is not reached, because the loop inside does not end by itself.
  a.BeginFunctionEx("f", 1, kRegistersOnly, {}).Push({PushItem::Integer(0), PushItem::String("spin")});
  a.Op(kOpCallNamed).Op(kOpDrop).Push(PushItem::Integer(1)).Op(kOpReturn).EndFunction();
  a.Push({PushItem::Integer(0), PushItem::String("f")}).Op(kOpCallNamed).Op(kOpTrace);
  player_->advancePerRead = 1;  // every clock read is 1 ms later
  Run({a.End().Finish()}, false);
  // The question is asked once although three levels are active: the frame block, f and spin. The
  // stop has to unwind them together and not let f go on after its call.
  EXPECT_EQ(player_->asked, 1);
  EXPECT_TRUE(player_->abortFlag);
  EXPECT_EQ(player_->displayList().contextTop, nullptr);
  EXPECT_EQ(state_->stack()->count(), 0u);
  // The nesting counter must be back at 0 even though the run was cut short. A count left behind
  // would bring later runs closer to the nesting limit.
  EXPECT_EQ(player_->scriptNesting, 0);
}

}  // namespace
}  // namespace vxm::test
