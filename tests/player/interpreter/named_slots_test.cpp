// Calls of functions of the older definition that start without their
// activation: which bodies may (a table of function records), that the
// road is taken, and programs in which the activation is needed after all
// or must not be seen (a parameter called by name, a written parameter, a
// timeline variable of the same name with a kept answer, this and
// arguments by name, computed names and paths, case rules by version, a
// watcher, a throw through the call, a with-scope, a time limit, a version 6
// movie calling a version 8 function), each run with the fast paths on and
// off.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "call_program.h"
#include "core/bytecode/action_codes.h"
#include "differential_cases.h"
#include "player/interpreter/named_slots.h"
#include "tools/lib/action_assembler.h"
#include "tests/tools/case_shard.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

void TraceCall(ActionAssembler& a, const char* name, std::initializer_list<PushItem> args) {
  Call(a, name, args);
  a.Op(kOpTrace);
}
void Return(ActionAssembler& a, const char* name) {
  Read(a, name);
  a.Op(kOpReturn);
}

// The code a function object keeps of the first record of block: the
// record's operands (name, parameters, body length) and its body.
Bytes FunctionCode(const Bytes& block) {
  size_t operands = block[1] | (block[2] << 8);
  size_t bodyLength = block[1 + 2 + operands - 2] | (block[1 + 2 + operands - 1] << 8);
  return Bytes(block.begin() + 3, block.begin() + 3 + static_cast<std::ptrdiff_t>(operands + bodyLength));
}

struct Shape {
  const char* what;
  std::vector<std::string> params;
  void (*body)(ActionAssembler&);
  bool fits;
};

const Shape kShapes[] = {
    {"reads, arithmetic, a call by name and returns", {"n", "m"},
     [](ActionAssembler& a) {
       Read(a, "n");
       a.Push(I(1)).Op(kOpNumSubtract).Push({I(1), S("f")}).Op(kOpCallNamed);
       Read(a, "m");
       a.Op(kOpAdd).Op(kOpReturn);
     },
     true},
    {"no parameters, members and branches", {},
     [](ActionAssembler& a) {
       auto skip = a.NewLabel();
       Read(a, "o");
       a.Push(S("v")).Op(kOpReadMember).JumpIf(skip).Push(S("w")).Op(kOpTrace);
       a.Place(skip);
     },
     true},
    {"a nested function", {"n"},
     [](ActionAssembler& a) {
       a.BeginFunction("", {});
       Return(a, "n");
       a.EndFunction().Op(kOpReturn);
     },
     false},
    {"a local definition", {"n"}, [](ActionAssembler& a) { a.Push({S("v"), I(1)}).Op(kOpDeclareLocalValue); }, false},
    {"a local declaration", {"n"}, [](ActionAssembler& a) { a.Push(S("v")).Op(kOpDeclareLocal); }, false},
    {"a with-scope", {"n"},
     [](ActionAssembler& a) {
       Read(a, "n");
       a.BeginWith();
       a.EndWith();
     },
     false},
    {"a try", {"n"},
     [](ActionAssembler& a) {
       a.BeginTry(true, false, "e");
       a.Catch();
       a.EndTry();
     },
     false},
    {"a deletion by name", {"n"}, [](ActionAssembler& a) { a.Push(S("n")).Op(kOpDeleteVariable); }, false},
    {"an enumeration by name", {"n"}, [](ActionAssembler& a) { a.Push(S("n")).Op(kOpEnumerateVariable); }, false},
    {"a set target", {"n"}, [](ActionAssembler& a) { a.SetTarget("_level1"); }, false},
    {"a throw", {"n"}, [](ActionAssembler& a) { Read(a, "n"); a.Op(kOpThrow); }, false},
    {"a jump into a push's data", {"n"},
     [](ActionAssembler& a) {
       // jump +2 lands inside the push of "ab" below
       a.Raw({kOpJump, 2, 0, 2, 0});
       a.Push(S("ab"));
     },
     false},
    {"a jump out of the body", {"n"}, [](ActionAssembler& a) { a.Raw({kOpJump, 2, 0, 0x40, 0}); }, true},
    {"a parameter starting with _", {"_n"}, [](ActionAssembler& a) { Return(a, "_n"); }, false},
    {"a parameter named like a handler", {"onData"}, [](ActionAssembler& a) { Return(a, "onData"); }, false},
    {"a parameter named this in capitals", {"THIS"}, [](ActionAssembler& a) { Return(a, "THIS"); }, false},
    {"a parameter named arguments", {"arguments"}, [](ActionAssembler& a) { Return(a, "arguments"); }, false},
    {"a parameter path", {"a.b"}, [](ActionAssembler& a) { Return(a, "a.b"); }, false},
    {"two parameters alike but for case", {"n", "N"}, [](ActionAssembler& a) { Return(a, "n"); }, false},
    {"nine parameters", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, [](ActionAssembler& a) { Return(a, "a"); },
     false},
};

TEST(NamedSlotsTest, OnlyBodiesThatCannotReachTheirActivationOtherwiseStartWithoutIt) {
  for (const Shape& shape : kShapes) {
    ActionAssembler a;
    a.BeginFunction("f", shape.params);
    shape.body(a);
    a.EndFunction();
    Bytes code = FunctionCode(a.End().Finish());
    EXPECT_EQ(NamedSlotsFit(code.data(), static_cast<uint32_t>(code.size())), shape.fits) << shape.what;
    // Cut short anywhere, the record never fits (and is read in bounds).
    for (size_t cut = 0; shape.fits && cut < code.size(); ++cut) {
      Bytes part(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(NamedSlotsFit(part.data(), static_cast<uint32_t>(part.size()))) << shape.what << " cut at " << cut;
    }
  }
}

// function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
// with its names in the constant pool, as a compiler writes them.
void DefineFib(ActionAssembler& a) {
  a.ConstantPool({"fib", "n"});
  const PushItem fib = PushItem::Constant(0), n = PushItem::Constant(1);
  a.BeginFunction("fib", {"n"});
  auto recurse = a.NewLabel();
  a.Push({n}).Op(kOpReadVariable).Push(I(2)).Op(kOpLess).Op(kOpLogicalNot).JumpIf(recurse);
  a.Push({n}).Op(kOpReadVariable).Op(kOpReturn);
  a.Place(recurse);
  for (int step : {1, 2}) {
    a.Push({n}).Op(kOpReadVariable).Push(I(step)).Op(kOpNumSubtract).Push({I(1), fib}).Op(kOpCallNamed);
  }
  a.Op(kOpAdd).Op(kOpReturn).EndFunction();
}

Bytes Fib() {
  ActionAssembler a;
  DefineFib(a);
  for (int n : {0, 1, 10}) {
    a.Push({I(n), I(1), PushItem::Constant(0)}).Op(kOpCallNamed).Op(kOpTrace);
  }
  return a.End().Finish();
}

// function self() { return this; }  function callIt(g) { return g(); }
// r2 = callIt(self): the callee's this is callIt's activation, holding g.
Bytes ParameterCalledByName() {
  ActionAssembler a;
  a.BeginFunction("self", {});
  Return(a, "this");
  a.EndFunction();
  a.BeginFunction("callIt", {"g"});
  Call(a, "g", {});
  a.Op(kOpReturn).EndFunction();
  // Given the name's text, g holds a string and g() calls nothing.
  Call(a, "callIt", {S("self")});
  a.Op(kOpTypeName).Op(kOpTrace);
  a.Push(S("r2"));
  Read(a, "self");
  a.Push({I(1), S("callIt")}).Op(kOpCallNamed).Op(kOpWriteVariable);
  Read(a, "r2");
  a.Push(S("g")).Op(kOpReadMember);
  Read(a, "self");
  a.Op(kOpEquals).Op(kOpTrace);
  return a.End().Finish();
}

// n = 100; function bump(n) { n = n + 1; return n; }  trace(bump(4)); trace(n)
Bytes WrittenParameter() {
  ActionAssembler a;
  Write(a, "n", I(100));
  a.BeginFunction("bump", {"n"});
  a.Push(S("n"));
  Read(a, "n");
  a.Push(I(1)).Op(kOpAdd).Op(kOpWriteVariable);
  Return(a, "n");
  a.EndFunction();
  TraceCall(a, "bump", {I(4)});
  Read(a, "n");
  a.Op(kOpTrace);
  return a.End().Finish();
}

// n = 100; g = function () { return "timeline"; }
// function peek() { return n; }  function own(n) { return n; }
// function peekG() { return g(); }  function callG(g) { return g(); }
// function inner() { return "parameter"; }
// All capture one chain: the kept answers for n and g that peek and peekG
// leave must serve neither own nor callG.
Bytes TimelineVariableOfTheSameName() {
  ActionAssembler a;
  a.ConstantPool({"n", "peek", "own", "g", "peekG", "callG", "inner"});
  auto c = [](uint16_t i) { return PushItem::Constant(i); };
  a.Push({c(0), I(100)}).Op(kOpWriteVariable);
  a.Push(c(3));
  a.BeginFunction("", {});
  a.Push(S("timeline")).Op(kOpReturn).EndFunction();
  a.Op(kOpWriteVariable);
  a.BeginFunction("peek", {});
  a.Push(c(0)).Op(kOpReadVariable).Op(kOpReturn).EndFunction();
  a.BeginFunction("own", {"n"});
  a.Push(c(0)).Op(kOpReadVariable).Op(kOpReturn).EndFunction();
  a.BeginFunction("peekG", {});
  a.Push({I(0), c(3)}).Op(kOpCallNamed).Op(kOpReturn).EndFunction();
  a.BeginFunction("callG", {"g"});
  a.Push({I(0), c(3)}).Op(kOpCallNamed).Op(kOpReturn).EndFunction();
  a.BeginFunction("inner", {});
  a.Push(S("parameter")).Op(kOpReturn).EndFunction();
  for (int round = 3; round <= 4; ++round) {
    a.Push({I(0), c(1)}).Op(kOpCallNamed).Op(kOpTrace);
    a.Push({I(round), I(1), c(2)}).Op(kOpCallNamed).Op(kOpTrace);
    a.Push({I(0), c(4)}).Op(kOpCallNamed).Op(kOpTrace);
    a.Push(c(6)).Op(kOpReadVariable).Push({I(1), c(5)}).Op(kOpCallNamed).Op(kOpTrace);
  }
  return a.End().Finish();
}

// marker = "m"; function both(x) { return this.marker + arguments.length + arguments[1] + x; }
Bytes ThisAndArgumentsByName() {
  ActionAssembler a;
  Write(a, "marker", S("m"));
  a.BeginFunction("both", {"x"});
  Read(a, "this");
  a.Push(S("marker")).Op(kOpReadMember);
  Read(a, "arguments");
  a.Push(S("length")).Op(kOpReadMember).Op(kOpAdd);
  Read(a, "arguments");
  a.Push(I(1)).Op(kOpReadMember).Op(kOpAdd);
  Read(a, "x");
  a.Op(kOpAdd).Op(kOpReturn).EndFunction();
  TraceCall(a, "both", {S("a"), S("b")});
  TraceCall(a, "both", {S("c"), S("d")});
  return a.End().Finish();
}

// function miss(a, b) { return typeof b; }  function first(a) { return a; }  (and typeof first())
Bytes MissingAndExtraArguments() {
  ActionAssembler a;
  a.BeginFunction("miss", {"a", "b"});
  Read(a, "b");
  a.Op(kOpTypeName).Op(kOpReturn).EndFunction();
  a.BeginFunction("first", {"a"});
  Return(a, "a");
  a.EndFunction();
  TraceCall(a, "miss", {I(1)});
  TraceCall(a, "first", {I(1), I(2), I(3)});
  Call(a, "first", {});
  a.Op(kOpTypeName).Op(kOpTrace);
  return a.End().Finish();
}

// function comp(n) { return eval("n" + ""); }  function path(o) { return eval("o.v"); }
// function caseRule(n) { return N; }  (typeof its result traced)
Bytes ComputedNamesAndPaths() {
  ActionAssembler a;
  a.BeginFunction("comp", {"n"});
  a.Push({S("n"), S("")}).Op(kOpTextConcat).Op(kOpReadVariable).Op(kOpReturn).EndFunction();
  a.BeginFunction("path", {"o"});
  Return(a, "o.v");
  a.EndFunction();
  a.BeginFunction("caseRule", {"n"});
  Return(a, "N");
  a.EndFunction();
  TraceCall(a, "comp", {I(7)});
  a.Push({S("v"), I(9), I(1)}).Op(kOpMakeObject).Push({I(1), S("path")}).Op(kOpCallNamed).Op(kOpTrace);
  Call(a, "caseRule", {I(4)});
  a.Op(kOpTypeName).Op(kOpTrace);
  return a.End().Finish();
}

// function doubler(p, o, nv) { return nv * 2; }
// function watchN() { Object.prototype.watch.call(this, "n", doubler); }
// function w(n, f) { f(); n = 5; return n; }
Bytes WatcherOnAParameter() {
  ActionAssembler a;
  a.BeginFunction("doubler", {"p", "o", "nv"});
  Read(a, "nv");
  a.Push(I(2)).Op(kOpNumMultiply).Op(kOpReturn).EndFunction();
  a.BeginFunction("watchN", {});
  Read(a, "doubler");
  a.Push(S("n"));
  Read(a, "this");
  a.Push(I(3));
  Read(a, "Object");
  a.Push(S("prototype")).Op(kOpReadMember).Push(S("watch")).Op(kOpReadMember);
  a.Push(S("call")).Op(kOpCallMember).Op(kOpDrop);
  a.EndFunction();
  a.BeginFunction("w", {"n", "f"});
  Call(a, "f", {});
  a.Op(kOpDrop);
  Write(a, "n", I(5));
  Return(a, "n");
  a.EndFunction();
  Read(a, "watchN");
  a.Push({I(1), I(2), S("w")}).Op(kOpCallNamed).Op(kOpTrace);
  return a.End().Finish();
}

// function boom(n) { throw n; }  function mid(n) { return boom(n) + 1; }
// try { mid(5) } catch (e) { trace(e) }  trace(mid2(6))
Bytes ThrowThroughTheCall() {
  ActionAssembler a;
  a.BeginFunction("boom", {"n"});
  Read(a, "n");
  a.Op(kOpThrow).EndFunction();
  a.BeginFunction("mid", {"n"});
  Read(a, "n");
  a.Push({I(1), S("boom")}).Op(kOpCallNamed).Push(I(1)).Op(kOpAdd).Op(kOpReturn).EndFunction();
  a.BeginFunction("id", {"n"});
  Return(a, "n");
  a.EndFunction();
  a.BeginTry(true, false, "e");
  Call(a, "mid", {I(5)});
  a.Op(kOpDrop);
  a.Catch();
  Read(a, "e");
  a.Op(kOpTrace);
  a.EndTry();
  TraceCall(a, "id", {I(6)});
  return a.End().Finish();
}

// o = {n: "w"}; function f(n) { return n; }
// with (o) { trace(f(1)); function g(x) { return n; } }  trace(g(2))
Bytes WithScopes() {
  ActionAssembler a;
  a.Push({S("o"), S("n"), S("w"), I(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
  a.BeginFunction("f", {"n"});
  Return(a, "n");
  a.EndFunction();
  Read(a, "o");
  a.BeginWith();
  TraceCall(a, "f", {I(1)});
  a.BeginFunction("g", {"x"});
  Return(a, "n");
  a.EndFunction();
  a.EndWith();
  TraceCall(a, "g", {I(2)});
  return a.End().Finish();
}

// trace("before"); function spin(n) { for (;;) if (n) ; }  spin(1); trace("after")
Bytes EndlessCall() {
  ActionAssembler a;
  a.Push(S("before")).Op(kOpTrace);
  a.BeginFunction("spin", {"n"});
  auto top = a.NewLabel();
  a.Place(top);
  Read(a, "n");
  a.JumpIf(top).Jump(top);
  a.EndFunction();
  Call(a, "spin", {I(1)});
  a.Push(S("after")).Op(kOpTrace);
  return a.End().Finish();
}

struct Program {
  const char* what;
  Bytes (*build)();
  const char* trace6;  // version 6
  const char* trace7;  // versions 7 and 8, when they differ
};

const Program kPrograms[] = {
    {"fib by name", Fib, "0\n1\n55\n", nullptr},
    {"a parameter called by name", ParameterCalledByName, "undefined\ntrue\n", nullptr},
    {"a written parameter", WrittenParameter, "5\n100\n", nullptr},
    {"a timeline variable of the same name", TimelineVariableOfTheSameName, "100\n3\ntimeline\nparameter\n100\n4\ntimeline\nparameter\n", nullptr},
    {"this and arguments by name", ThisAndArgumentsByName, "m2ba\nm2dc\n", nullptr},
    {"missing and extra arguments", MissingAndExtraArguments, "undefined\n1\nundefined\n", nullptr},
    {"computed names and paths", ComputedNamesAndPaths, "7\n9\nnumber\n", "7\n9\nundefined\n"},
    {"a watcher on a parameter", WatcherOnAParameter, "10\n", nullptr},
    {"a throw through the call", ThrowThroughTheCall, "5\n6\n", nullptr},
    {"with-scopes around and inside", WithScopes, "1\nw\n", nullptr},
};

TEST(NamedSlotsTest, CallsWithoutTheirActivationRunAsWithIt) {
  CaseShard shard;
  for (int version : {6, 7, 8}) {
    for (const Program& p : kPrograms) {
      if (!shard.Takes()) continue;
      SCOPED_TRACE(testing::Message() << p.what << ", version " << version);
      const char* trace = version >= 7 && p.trace7 != nullptr ? p.trace7 : p.trace6;
      ExpectLikeTheFullLoop(p.build(), version, trace, p.what);
    }
  }
}

TEST(NamedSlotsTest, AnEndlessCallStopsAtTheTimeLimit) {
  for (int version : {6, 8}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    ExpectLikeTheFullLoop(EndlessCall(), version, "before\n", "an endless call");
  }
}

// A version 6 movie calls, by name, a function that a version 8 movie on
// level 1 defined the older way: the parameter names are those of the
// calling movie's case rule, the body reads by its own.
TEST(NamedSlotsTest, AVersion6MovieCallsAVersion8Function) {
  CallScenario scenario;
  scenario.version1 = 8;
  {
    // function pick(n, m) { return n + "," + N + "," + m; }
    ActionAssembler a;
    a.BeginFunction("pick", {"n", "m"});
    Read(a, "n");
    a.Push(S(",")).Op(kOpAdd);
    Read(a, "N");
    a.Op(kOpAdd).Push(S(",")).Op(kOpAdd);
    Read(a, "m");
    a.Op(kOpAdd).Op(kOpReturn).EndFunction();
    scenario.level1 = a.End().Finish();
  }
  scenario.version0 = 6;
  {
    // p = _level1.pick; trace(p(1, 2)); function mine(n) { return N; } trace(mine(3))
    ActionAssembler a;
    a.Push(S("p"));
    Read(a, "_level1");
    a.Push(S("pick")).Op(kOpReadMember).Op(kOpWriteVariable);
    for (int round = 0; round < 2; ++round) TraceCall(a, "p", {I(1), I(2)});
    a.BeginFunction("mine", {"n"});
    Return(a, "N");
    a.EndFunction();
    TraceCall(a, "mine", {I(3)});
    scenario.level0 = a.End().Finish();
  }
  std::string fast = RunScenario(scenario, false);
  std::string full = RunScenario(scenario, true);
  EXPECT_EQ(fast, full);
  EXPECT_EQ(full.rfind("trace:\n1,undefined,2\n1,undefined,2\n3\nstack:", 0), 0u) << full;
}

}  // namespace
}  // namespace vxm::test
