// Calls of functions that keep their parameters, `this` and `arguments` on
// an activation object, as frame scripts see them: the arguments object and
// its setter, recursion by name, and getters added to a running call's
// activation (reached as the `this` of a function found on it) beyond the
// first few.
#include <gtest/gtest.h>

#include <string>

#include "core/bytecode/action_codes.h"
#include "tests/tools/script_movie.h"
#include "tools/lib/action_assembler.h"

namespace vxm::tools {
namespace {

// o = {v: "own"}; v = "timeline"; with (o) { for (i = 0; i < 4; i++) {
// trace(v); if (i == 1) o.addProperty("v", function () { return "got"; },
// null); if (i == 2) delete o.v; } }  (assembled: the text has no with)
Bytes WithLoopMovie(int version) {
  using P = PushItem;
  ActionAssembler a;
  a.Push({P::String("o"), P::String("v"), P::String("own"), P::Integer(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
  a.Push({P::String("v"), P::String("timeline")}).Op(kOpWriteVariable);
  a.Push({P::String("i"), P::Integer(0)}).Op(kOpWriteVariable);
  a.Push(P::String("o")).Op(kOpReadVariable).BeginWith();
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  auto noGetter = a.NewLabel();
  auto noDelete = a.NewLabel();
  a.Place(top).Push(P::String("i")).Op(kOpReadVariable).Push(P::Integer(4)).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
  a.Push(P::String("v")).Op(kOpReadVariable).Op(kOpTrace);
  a.Push(P::String("i")).Op(kOpReadVariable).Push(P::Integer(1)).Op(kOpEquals).Op(kOpLogicalNot).JumpIf(noGetter);
  a.Push(P::Null()).BeginFunction("", {}).Push(P::String("got")).Op(kOpReturn).EndFunction();
  a.Push({P::String("v"), P::Integer(3), P::String("o")}).Op(kOpReadVariable);
  a.Push(P::String("addProperty")).Op(kOpCallMember).Op(kOpDrop);
  a.Place(noGetter);
  a.Push(P::String("i")).Op(kOpReadVariable).Push(P::Integer(2)).Op(kOpEquals).Op(kOpLogicalNot).JumpIf(noDelete);
  a.Push(P::String("o")).Op(kOpReadVariable).Push(P::String("v")).Op(kOpDeleteMember).Op(kOpDrop);
  a.Place(noDelete);
  a.Push({P::String("i"), P::String("i")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpWriteVariable).Jump(top);
  a.Place(done).EndWith();
  MovieBuilder movie(version);
  movie.tags().Tag(EncodeFrameActions(a.End().Finish()));
  movie.tags().FrameEnd();
  return movie.Build();
}

// f(1, 2, 3) traces arguments.length, arguments[2], arguments.callee == f,
// a + b, then arguments after `arguments = 5`.
constexpr const char kArguments[] = R"(
  function f(a, b)
    Push "arguments"
    ReadVariable
    Push "length"
    ReadMember
    Trace
    Push "arguments"
    ReadVariable
    Push 2
    ReadMember
    Trace
    Push "arguments"
    ReadVariable
    Push "callee"
    ReadMember
    Push "f"
    ReadVariable
    Equals
    Trace
    Push "a"
    ReadVariable
    Push "b"
    ReadVariable
    Add
    Trace
    Push "arguments", 5
    WriteVariable
    Push "arguments"
    ReadVariable
    Trace
  end
  Push 3, 2, 1, 3, "f"
  CallNamed
  Drop
)";

// fib(n) by name: n < 2 ? n : fib(n - 1) + fib(n - 2), traced for 15.
constexpr const char kFib[] = R"(
  function fib(n)
    Push "n"
    ReadVariable
    Push 2
    Less
    LogicalNot
    JumpIf recurse
    Push "n"
    ReadVariable
    Return
  recurse:
    Push "n"
    ReadVariable
    Push 1
    NumSubtract
    Push 1, "fib"
    CallNamed
    Push "n"
    ReadVariable
    Push 2
    NumSubtract
    Push 1, "fib"
    CallNamed
    Add
    Return
  end
  Push 15, 1, "fib"
  CallNamed
  Trace
)";

// host(grow) calls its parameter by name: grow's `this` is host's
// activation, on which it adds six getters (p0..p5, each giving 10) through
// Object.prototype.addProperty; host then reads them by name and traces
// their sum and arguments.length.
constexpr const char kGrow[] = R"(
  function grow()
    Push 0
    StoreRegister 0
    Drop
  more:
    Push r:0, 6
    Less
    LogicalNot
    JumpIf done
    Push null
    function ()
      Push 10
      Return
    end
    Push "p"
    Push r:0
    Add
    Push "this"
    ReadVariable
    Push 4
    Push "Object"
    ReadVariable
    Push "prototype"
    ReadMember
    Push "addProperty"
    ReadMember
    Push "call"
    CallMember
    Drop
    Push r:0
    Increment
    StoreRegister 0
    Drop
    Jump more
  done:
  end
  function host(cb)
    Push 0, "cb"
    CallNamed
    Drop
    Push "p0"
    ReadVariable
    Push "p1"
    ReadVariable
    Add
    Push "p2"
    ReadVariable
    Add
    Push "p3"
    ReadVariable
    Add
    Push "p4"
    ReadVariable
    Add
    Push "p5"
    ReadVariable
    Add
    Trace
    Push "arguments"
    ReadVariable
    Push "length"
    ReadMember
    Trace
  end
  Push "grow"
  ReadVariable
  Push 1, "host"
  CallNamed
  Drop
)";

// host(cb) calls cb by name (cb's `this` is host's activation, reached
// through Object.prototype's methods), then traces
// arguments.length, sets `arguments = 5` and traces arguments. The first cb
// watches `arguments` on that activation, the second gives it a getter of
// its own; the third call's activation has neither.
constexpr const char kChangedArguments[] = R"(
  function watching()
    function (p, o, v)
      Push "watched"
      Trace
      Push "v"
      ReadVariable
      Return
    end
    Push "arguments"
    Push "this"
    ReadVariable
    Push 3
    Push "Object"
    ReadVariable
    Push "prototype"
    ReadMember
    Push "watch"
    ReadMember
    Push "call"
    CallMember
    Drop
  end
  function faking()
    Push null
    function ()
      Push "fake"
      Return
    end
    Push "arguments"
    Push "this"
    ReadVariable
    Push 4
    Push "Object"
    ReadVariable
    Push "prototype"
    ReadMember
    Push "addProperty"
    ReadMember
    Push "call"
    CallMember
    Drop
  end
  function quiet()
  end
  function host(cb)
    Push 0, "cb"
    CallNamed
    Drop
    Push "arguments"
    ReadVariable
    Push "length"
    ReadMember
    Trace
    Push "arguments", 5
    WriteVariable
    Push "arguments"
    ReadVariable
    Trace
  end
  Push "watching"
  ReadVariable
  Push 1, "host"
  CallNamed
  Drop
  Push "faking"
  ReadVariable
  Push 1, "host"
  CallNamed
  Drop
  Push "quiet"
  ReadVariable
  Push 1, "host"
  CallNamed
  Drop
)";

// arm() sets an interval on its own activation (reached as the `this` of
// `self` through a local h), whose `tick` traces whether its this still
// holds h and clears the interval;
// then other calls run, which may take the memory or the place of any
// activation they wrongly think finished with. The interval fires on a
// later frame.
constexpr const char kTimerOnActivation[] = R"(
  Stop
  function self()
    Push "this"
    ReadVariable
    Return
  end
  function tickFn()
    Push "fired on "
    Push "this"
    ReadVariable
    Push "h"
    ReadMember
    Push "self"
    ReadVariable
    Equals
    Add
    Trace
    Push "id"
    ReadVariable
    Push 1, "clearInterval"
    CallNamed
    Drop
  end
  function arm()
    Push "tick", "tickFn"
    ReadVariable
    DeclareLocalValue
    Push "h", "self"
    ReadVariable
    DeclareLocalValue
    Push "id", 1, "tick"
    Push 0, "h"
    CallNamed
    Push 3, "setInterval"
    CallNamed
    WriteVariable
  end
  function other(v)
    Push "v"
    ReadVariable
    Return
  end
  Push 0, "arm"
  CallNamed
  Drop
  Push "first", 1, "other"
  CallNamed
  Drop
  Push "second", 1, "other"
  CallNamed
  Drop
)";

TEST(ActivationCallsMovieTest, ArgumentsAccessorsChangedOnOneActivationLeaveTheNextCallsAlone) {
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, kChangedArguments), "1\nwatched\n5\n4\nfake\n1\n5\n");
  }
}

TEST(ActivationCallsMovieTest, ArgumentsObjectHoldsTheCallAndItsSetterReplacesIt) {
  for (int version : {5, 6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, kArguments), "3\n3\ntrue\n3\n5\n");
  }
}

TEST(ActivationCallsMovieTest, RecursionByNameReturnsThroughEveryActivation) {
  for (int version : {5, 6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, kFib), "610\n");
  }
}

// Calls whose body reads its parameters by name only, and what makes their
// activation after all: a parameter called by name (the callee's `this` is
// the activation, holding the parameter), a written parameter (the timeline
// variable of the same name stays), `arguments` by name, and fib by name.
constexpr const char kActivationOnDemand[] = R"(
  function self()
    Push "this"
    ReadVariable
    Return
  end
  function callIt(g)
    Push 0, "g"
    CallNamed
    Return
  end
  function bump(n)
    Push "n", "n"
    ReadVariable
    Push 1
    Add
    WriteVariable
    Push "n"
    ReadVariable
    Return
  end
  function count(x)
    Push "arguments"
    ReadVariable
    Push "length"
    ReadMember
    Push "x"
    ReadVariable
    Add
    Return
  end
  Push "n", 100
  WriteVariable
  Push "r", "self"
  ReadVariable
  Push 1, "callIt"
  CallNamed
  WriteVariable
  Push "r"
  ReadVariable
  Push "g"
  ReadMember
  Push "self"
  ReadVariable
  Equals
  Trace
  Push 4, 1, "bump"
  CallNamed
  Trace
  Push "n"
  ReadVariable
  Trace
  Push "b", "a", 2, "count"
  CallNamed
  Trace
)";

TEST(ActivationCallsMovieTest, ACallMakesItsActivationOnlyWhenSomethingNeedsIt) {
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, std::string(kActivationOnDemand) + kFib), "true\n5\n100\n2a\n610\n");
  }
}

TEST(ActivationCallsMovieTest, GettersAddedToARunningActivationAreReadByName) {
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, kGrow), "60\n1\n");
  }
}

TEST(ActivationCallsMovieTest, WithObjectMembersReadByNameFollowAGetterAndADeletionMidLoop) {
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    RunResult r = PlayMovie(WithLoopMovie(version));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TracesOf(r), "own\nown\ngot\ntimeline\n");
  }
}

TEST(ActivationCallsMovieTest, AnIntervalOnAnActivationKeepsItAfterItsCallEnds) {
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    RunResult r = PlayMovie(FrameScriptMovie(version, kTimerOnActivation), 12);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TracesOf(r), "fired on true\n");
  }
}

}  // namespace
}  // namespace vxm::tools
