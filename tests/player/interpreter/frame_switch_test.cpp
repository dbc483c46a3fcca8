// Calls between script functions switch frames inside the instruction loop
// (and inside runs of simple instructions): the callee's block starts at
// once and a return goes on in the caller behind its call. Each program runs
// with the quick roads on and off; both must give the traces a plain reading
// of the program gives, and leave the player as a finished run does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/native_call.h"
#include "core/script/value_stack.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::FunctionParam;
using tools::PushItem;

constexpr uint16_t kRegistersOnly = kSuppressThis | kSuppressArguments | kSuppressSuper;

class TracingPlayer : public Player {
 public:
  explicit TracingPlayer(PlayerGlobals* g) : Player(g) {}
  void TraceOutput(const char* text) override {
    if (!traces.empty()) traces += "|";
    traces += text;
  }
  std::string traces;
};

class FrameSwitchTest : public ::testing::Test {
 protected:
  void TearDown() override { delete player_; }

  void Start(int version, bool fastPathsOff) {
    delete player_;
    player_ = new TracingPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    state_ = GetInterpreterState(*player_);
    ASSERT_NE(state_, nullptr);
    state_->fastPathsOff = fastPathsOff;
    player_->levelZero()->version = version;
  }
  // Runs the block as frame code of the clip (level 0 by default) in an
  // outermost run.
  void Run(const Bytes& block, Sprite* clip = nullptr) {
    if (clip == nullptr) clip = player_->levelZero();
    ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, block.data(), 0, clip, -1, &clip->security,
                                                                static_cast<int32_t>(block.size())));
    ActionInterpreter::DoActions(*player_, false);
  }
  // A finished run leaves no context, no operand and no nesting behind.
  void ExpectCleanEnd(const std::string& label) {
    EXPECT_EQ(player_->displayList().contextTop, nullptr) << label;
    EXPECT_EQ(state_->stack()->count(), 0u) << label;
    EXPECT_EQ(player_->scriptNesting, 0) << label;
    EXPECT_EQ(state_->throwing.unwind, kUnwindNone) << label;
  }

  PlayerGlobals globals_;
  TracingPlayer* player_ = nullptr;
  InterpreterState* state_ = nullptr;
};

// Calls a function by name with no arguments.
ActionAssembler& CallByName(ActionAssembler& a, const char* name) {
  return a.Push({PushItem::Integer(0), PushItem::String(name)}).Op(kOpCallNamed);
}

// trace("r:" + v) for the value v that `push` leaves on top (undefined
// alone would trace nothing).
template <typename PushValue>
ActionAssembler& TraceLabelled(ActionAssembler& a, PushValue push) {
  a.Push(PushItem::String("r:"));
  push();
  return a.Op(kOpAdd).Op(kOpTrace);
}

// function fib(r1 n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }  trace(fib(n))
Bytes Fibonacci(int n) {
  ActionAssembler a;
  auto recurse = a.NewLabel();
  a.BeginFunctionEx("fib", 2, kRegistersOnly, {FunctionParam{"n", 1}});
  a.Push({PushItem::Register(1), PushItem::Integer(2)}).Op(kOpLess).Op(kOpLogicalNot).JumpIf(recurse);
  a.Push(PushItem::Register(1)).Op(kOpReturn);
  a.Place(recurse);
  a.Push({PushItem::Register(1), PushItem::Integer(1)}).Op(kOpNumSubtract);
  a.Push({PushItem::Integer(1), PushItem::String("fib")}).Op(kOpCallNamed);
  a.Push({PushItem::Register(1), PushItem::Integer(2)}).Op(kOpNumSubtract);
  a.Push({PushItem::Integer(1), PushItem::String("fib")}).Op(kOpCallNamed);
  a.Op(kOpAdd).Op(kOpReturn).EndFunction();
  a.Push({PushItem::Integer(n), PushItem::Integer(1), PushItem::String("fib")}).Op(kOpCallNamed).Op(kOpTrace);
  return a.End().Finish();
}

// function isEven(r1 n) { if (n == 0) return true; return isOdd(n - 1) }
// function isOdd(r1 n) { if (n == 0) return false; return isEven(n - 1) }
// trace(isEven(n)); trace(isOdd(n))
Bytes EvenOdd(int n) {
  ActionAssembler a;
  for (const char* name : {"isEven", "isOdd"}) {
    const bool even = name[2] == 'E';
    auto on = a.NewLabel();
    a.BeginFunctionEx(name, 2, kRegistersOnly, {FunctionParam{"n", 1}});
    a.Push({PushItem::Register(1), PushItem::Integer(0)}).Op(kOpEquals).Op(kOpLogicalNot).JumpIf(on);
    a.Push(PushItem::Boolean(even)).Op(kOpReturn);
    a.Place(on).Push({PushItem::Register(1), PushItem::Integer(1)}).Op(kOpNumSubtract);
    a.Push({PushItem::Integer(1), PushItem::String(even ? "isOdd" : "isEven")}).Op(kOpCallNamed).Op(kOpReturn);
    a.EndFunction();
  }
  for (const char* name : {"isEven", "isOdd"}) {
    a.Push({PushItem::Integer(n), PushItem::Integer(1), PushItem::String(name)}).Op(kOpCallNamed).Op(kOpTrace);
  }
  return a.End().Finish();
}

// What each kind of context gives its caller: a returned value, undefined
// for a body that ends without a return (also by a branch out of it), and
// the new object of a construction whatever its constructor returns.
Bytes Results() {
  ActionAssembler a;
  a.BeginFunctionEx("g", 1, kRegistersOnly, {}).Push(PushItem::Integer(41)).Op(kOpReturn).EndFunction();
  a.BeginFunctionEx("f", 1, kRegistersOnly, {});
  CallByName(a, "g").Push(PushItem::Integer(1)).Op(kOpAdd).Op(kOpReturn).EndFunction();
  a.BeginFunctionEx("none", 1, kRegistersOnly, {}).Push(PushItem::Integer(3)).Op(kOpDrop).EndFunction();
  {
    // A branch past the body's end.
    auto beyond = a.NewLabel();
    a.BeginFunctionEx("out", 1, kRegistersOnly, {}).Push(PushItem::Boolean(true)).JumpIf(beyond);
    a.Push(PushItem::Integer(9)).Op(kOpReturn).EndFunction();
    a.Place(beyond);
  }
  // function C() { this.v = 5; return 99 }
  a.BeginFunction("C", {}).Push({PushItem::String("this")}).Op(kOpReadVariable);
  a.Push({PushItem::String("v"), PushItem::Integer(5)}).Op(kOpWriteMember).Push(PushItem::Integer(99)).Op(kOpReturn);
  a.EndFunction();
  // function make() { return new C().v }
  a.BeginFunctionEx("make", 1, kRegistersOnly, {}).Push({PushItem::Integer(0), PushItem::String("C")});
  a.Op(kOpConstructNamed).Push(PushItem::String("v")).Op(kOpReadMember).Op(kOpReturn).EndFunction();
  // function twice() { return f() + f() }
  a.BeginFunctionEx("twice", 1, kRegistersOnly, {});
  CallByName(a, "f");
  CallByName(a, "f").Op(kOpAdd).Op(kOpReturn).EndFunction();
  for (const char* name : {"twice", "none", "out", "make"}) TraceLabelled(a, [&] { CallByName(a, name); });
  return a.End().Finish();
}

// A throw in a callee two calls down reaches the catch of a caller; a
// finally in a callee runs on its return.
Bytes ThrowsAndFinally() {
  ActionAssembler a;
  a.BeginFunctionEx("thrower", 1, kRegistersOnly, {}).Push(PushItem::String("x")).Op(kOpThrow).EndFunction();
  a.BeginFunctionEx("middle", 1, kRegistersOnly, {});
  CallByName(a, "thrower").Push(PushItem::String("not reached")).Op(kOpTrace).Op(kOpReturn).EndFunction();
  // function catcher() { try { middle() } catch (r1) { trace("caught " + r1) } return "after" }
  a.BeginFunctionEx("catcher", 2, kRegistersOnly, {}).BeginTryRegister(true, false, 1);
  CallByName(a, "middle").Op(kOpDrop).Catch();
  a.Push({PushItem::String("caught "), PushItem::Register(1)}).Op(kOpAdd).Op(kOpTrace).EndTry();
  a.Push(PushItem::String("after")).Op(kOpReturn).EndFunction();
  // function fin() { try { return catcher() } finally { trace("finally") } }
  a.BeginFunctionEx("fin", 1, kRegistersOnly, {}).BeginTry(false, true, "");
  CallByName(a, "catcher").Op(kOpReturn).Finally();
  a.Push(PushItem::String("finally")).Op(kOpTrace).EndTry().EndFunction();
  CallByName(a, "fin").Op(kOpTrace);
  return a.End().Finish();
}

// A with-scope inside a callee: its object's members come first.
Bytes WithInCallee() {
  ActionAssembler a;
  // function w() { with ({a: "inner"}) { trace(a) } trace(a) }
  a.BeginFunction("w", {});
  a.Push({PushItem::String("a"), PushItem::String("inner"), PushItem::Integer(1)}).Op(kOpMakeObject);
  a.BeginWith().Push(PushItem::String("a")).Op(kOpReadVariable).Op(kOpTrace).EndWith();
  a.Push(PushItem::String("a")).Op(kOpReadVariable).Op(kOpTrace).EndFunction();
  a.Push({PushItem::String("a"), PushItem::String("outer")}).Op(kOpWriteVariable);
  a.BeginFunctionEx("call", 1, kRegistersOnly, {});
  CallByName(a, "w").Op(kOpDrop).Push(PushItem::String("back")).Op(kOpReturn).EndFunction();
  CallByName(a, "call").Op(kOpTrace);
  return a.End().Finish();
}

// A function made inside a with-body keeps the with object in its scope.
Bytes DefinedInsideWith() {
  ActionAssembler a;
  a.Push({PushItem::String("k"), PushItem::String("from with"), PushItem::Integer(1)}).Op(kOpMakeObject);
  a.BeginWith();
  a.BeginFunctionEx("inside", 1, kRegistersOnly, {});
  TraceLabelled(a, [&] { a.Push(PushItem::String("k")).Op(kOpReadVariable); });
  a.EndFunction().EndWith();
  a.BeginFunctionEx("outside", 1, kRegistersOnly, {});
  CallByName(a, "inside").Op(kOpDrop).EndFunction();
  CallByName(a, "outside").Op(kOpDrop);
  return a.End().Finish();
}

// The same function called from inside the with-body: it sees the with
// object, and the with-scope still ends with its body.
Bytes CalledInsideWith() {
  ActionAssembler a;
  auto traceK = [&] { TraceLabelled(a, [&] { a.Push(PushItem::String("k")).Op(kOpReadVariable); }); };
  a.Push({PushItem::String("k"), PushItem::String("from with"), PushItem::Integer(1)}).Op(kOpMakeObject);
  a.BeginWith();
  a.BeginFunctionEx("inside", 1, kRegistersOnly, {});
  traceK();
  a.EndFunction();
  CallByName(a, "inside").Op(kOpDrop);
  traceK();
  a.EndWith();
  traceK();
  return a.End().Finish();
}

TEST_F(FrameSwitchTest, CallsAndReturnsGiveThePlainResultsWithAndWithoutTheQuickRoads) {
  struct Case {
    const char* name;
    Bytes block;
    int version;
    const char* traces;
  };
  const Case cases[] = {
      {"fib(12)", Fibonacci(12), 7, "144"},
      {"fib(1)", Fibonacci(1), 7, "1"},
      {"even/odd of 31", EvenOdd(31), 7, "false|true"},
      {"even/odd of 40", EvenOdd(40), 6, "true|false"},
      {"results v7", Results(), 7, "r:84|r:undefined|r:undefined|r:5"},
      {"results v6", Results(), 6, "r:84|r:|r:|r:5"},
      {"throws and finally", ThrowsAndFinally(), 7, "caught x|finally|after"},
      {"with in a callee", WithInCallee(), 7, "inner|outer|back"},
      {"defined inside with", DefinedInsideWith(), 7, "r:from with"},
      {"called inside with", CalledInsideWith(), 7, "r:from with|r:from with|r:undefined"},
  };
  for (const Case& c : cases) {
    uint16_t counted[2] = {};
    for (bool off : {false, true}) {
      const std::string label = std::string(c.name) + (off ? " (quick roads off)" : "");
      Start(c.version, off);
      Run(c.block);
      EXPECT_EQ(player_->traces, c.traces) << label;
      EXPECT_FALSE(player_->abortFlag) << label;
      ExpectCleanEnd(label);
      counted[off] = state_->actionCounter;
    }
    // Every call and return counts as one action on either road.
    EXPECT_EQ(counted[0], counted[1]) << c.name;
    EXPECT_NE(counted[0], 0) << c.name;
  }
}

TEST_F(FrameSwitchTest, EndlessRecursionStopsAtTheRecursionLimitAndCleansUp) {
  // function down() { trace("d"); down() }  down(); trace("not reached")
  ActionAssembler a;
  a.BeginFunctionEx("down", 1, kRegistersOnly, {}).Push(PushItem::String("d")).Op(kOpTrace);
  CallByName(a, "down").Op(kOpReturn).EndFunction();
  CallByName(a, "down").Push(PushItem::String("not reached")).Op(kOpTrace);
  const Bytes block = a.End().Finish();
  for (bool off : {false, true}) {
    Start(7, off);
    Run(block);
    EXPECT_TRUE(player_->abortFlag);
    EXPECT_EQ(player_->traces.find("not reached"), std::string::npos);
    // Every frame up to the limit ran its first instructions once.
    const size_t frames = std::count(player_->traces.begin(), player_->traces.end(), 'd');
    EXPECT_EQ(frames, static_cast<size_t>(player_->maxRecursion - 1)) << off;
    ExpectCleanEnd(off ? "off" : "on");
  }
}

// Natives that cancel a queued record while script functions run: the
// record of the running function, or the one of its caller.
void CancelRunningRecord(NativeCall* call) {
  call->player->displayList().contextTop->queue->head()->Cancel();
}
void CancelCallersRecord(NativeCall* call) {
  call->player->displayList().contextTop->previous->queue->head()->Cancel();
}

TEST_F(FrameSwitchTest, ARecordCancelledByANativeEndsItsFunctionAndItsCallerResumesOrNot) {
  // function g() { cancel(); trace("g after"); return 5 }
  // function f() { trace("r:" + g()); trace("f after") }  f(); trace("end")
  struct Case {
    const char* name;
    void (*native)(NativeCall*);
    const char* traces;
  };
  const Case cases[] = {
      // g's block ends behind the native call: the native's result stays
      // below g's undefined, and the two add up to NaN.
      {"the callee's own", &CancelRunningRecord, "NaN|f after|end"},
      {"the caller's", &CancelCallersRecord, "g after|end"},
  };
  ActionAssembler a;
  a.BeginFunctionEx("g", 1, kRegistersOnly, {});
  CallByName(a, "cancel").Op(kOpDrop).Push(PushItem::String("g after")).Op(kOpTrace);
  a.Push(PushItem::Integer(5)).Op(kOpReturn).EndFunction();
  a.BeginFunctionEx("f", 1, kRegistersOnly, {});
  TraceLabelled(a, [&] { CallByName(a, "g"); });
  a.Push(PushItem::String("f after")).Op(kOpTrace).EndFunction();
  CallByName(a, "f").Op(kOpDrop).Push(PushItem::String("end")).Op(kOpTrace);
  const Bytes block = a.End().Finish();
  for (const Case& c : cases) {
    for (bool off : {false, true}) {
      const std::string label = std::string(c.name) + (off ? " (quick roads off)" : "");
      Start(7, off);
      ScriptObject* native = NewScriptObject(*player_, 4);
      ASSERT_NE(native, nullptr);
      native->SetNativeDispatcher(c.native);
      ScriptValue value = ScriptValue::Tagged(native, kTagObject);
      ASSERT_TRUE(player_->levelZero()->scriptObject->PutByName(*player_, "cancel", value, 0));
      Run(block);
      EXPECT_EQ(player_->traces, c.traces) << label;
      EXPECT_FALSE(player_->abortFlag) << label;
      ExpectCleanEnd(label);
    }
  }
}

// The movie of a level with that URL and version, bound to its record.
Sprite* LevelMovie(Player& player, int32_t level, const char* url, int version) {
  tools::MovieBuilder b(version);
  b.tags().FrameEnd();
  const Bytes bytes = b.Build();
  Sprite* s = nullptr;
  if (level == 0) {
    EXPECT_TRUE(player.PlayRootMovieBytes(bytes.data(), bytes.size()));
    s = player.levelZero();
  } else {
    s = player.GetOrCreateLevel(level, true, false);
    EXPECT_NE(s, nullptr);
    EXPECT_TRUE(s->PushMovieBytes(bytes.data(), bytes.size()));
  }
  MemFree(s->url);
  s->url = StrDup(url);
  s->version = version;
  EXPECT_NE(BindMovieSecurity(player, s, kLocalFileAccess), nullptr) << url;
  s->scriptObject->SetSecurityContext(&s->security);
  return s;
}

TEST_F(FrameSwitchTest, ACalleeOfAnotherMovieRunsUnderItsVersionAndTheCallerUnderItsOwnAgain) {
  // Level 1's function traces an undefined value, calls back into level
  // 0's, and traces again; each body converts by its own movie's rules.
  struct Case {
    int callerVersion;
    int calleeVersion;
    const char* traces;
  };
  const Case cases[] = {
      {7, 6, "r:|r:undefined|r:|r:undefined"},
      {6, 7, "r:undefined|r:|r:undefined|r:"},
  };
  for (const Case& c : cases) {
    for (bool off : {false, true}) {
      const std::string label = std::to_string(c.callerVersion) + "->" + std::to_string(c.calleeVersion) +
                                (off ? " (quick roads off)" : "");
      Start(c.callerVersion, off);
      Sprite* zero = LevelMovie(*player_, 0, "http://a.example/zero.vxm", c.callerVersion);
      Sprite* one = LevelMovie(*player_, 1, "http://a.example/one.vxm", c.calleeVersion);
      // Level 1: function there() { trace(r1); _level0.back(); trace(r1) }
      ActionAssembler b;
      auto traceRegister = [](ActionAssembler& on) { TraceLabelled(on, [&] { on.Push(PushItem::Register(1)); }); };
      b.BeginFunctionEx("there", 2, kRegistersOnly, {});
      traceRegister(b);
      b.Push({PushItem::Integer(0), PushItem::String("_level0")}).Op(kOpReadVariable);
      b.Push(PushItem::String("back")).Op(kOpCallMember).Op(kOpDrop);
      traceRegister(b);
      b.EndFunction();
      const Bytes levelOne = b.End().Finish();
      Run(levelOne, one);
      // Level 0: function back() { trace(r1) }  function here() { _level1.there(); trace(r1) }  here()
      ActionAssembler a;
      a.BeginFunctionEx("back", 2, kRegistersOnly, {});
      traceRegister(a);
      a.EndFunction();
      a.BeginFunctionEx("here", 2, kRegistersOnly, {});
      a.Push({PushItem::Integer(0), PushItem::String("_level1")}).Op(kOpReadVariable);
      a.Push(PushItem::String("there")).Op(kOpCallMember).Op(kOpDrop);
      traceRegister(a);
      a.EndFunction();
      CallByName(a, "here");
      const Bytes levelZero = a.End().Finish();
      Run(levelZero, zero);
      EXPECT_EQ(player_->traces, c.traces) << label;
      ExpectCleanEnd(label);
    }
  }
}

}  // namespace
}  // namespace vxm::test
