// What a call and its return must keep, whichever road the interpreter takes
// between a caller and its callee: the caller's registers, with-scope, try
// block, operand stack, this and arguments after callees of every shape; the
// clip a function runs for, taken from its scope chain afresh as that clip is
// renamed, removed and made again; the version rules of each movie as calls
// go back and forth between two levels. Each program runs with the fast
// paths on and off; both must give the expected trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_program.h"
#include "differential_runner.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;

PushItem S(const char* s) { return PushItem::String(s); }
PushItem I(int32_t n) { return PushItem::Integer(n); }
PushItem R(uint8_t r) { return PushItem::Register(r); }

// The trace of a scenario, the same with the fast paths on and off.
std::string TraceOf(const CallScenario& scenario) {
  std::string fast = RunScenario(scenario, false);
  std::string full = RunScenario(scenario, true);
  EXPECT_EQ(fast, full);
  size_t end = fast.find("stack:");
  return fast.substr(0, end);
}

// trace("|" + value on top)
void TraceBar(ActionAssembler& a) { a.Push(S("|")).Op(kOpSwapTop).Op(kOpAdd).Op(kOpTrace); }

struct CalleeCase {
  const char* name;
  void (*define)(ActionAssembler&);  // defines "callee": 41 gives 42 (or throws it)
  const char* lines;                  // what the callee traces
};

// return a + 1, the parameter by name.
void PlainCallee(ActionAssembler& a) {
  a.BeginFunction("callee", {"a"});
  a.Push({S("a")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpReturn);
  a.EndFunction();
}
// var t = a; return t + 1, on an activation.
void ActivationCallee(ActionAssembler& a) {
  a.BeginFunctionEx("callee", 3, 0, {{"a", 1}});
  a.Push({S("t"), R(1)}).Op(kOpDeclareLocalValue);
  a.Push({S("t")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpReturn);
  a.EndFunction();
}
// return r1 + 1, without an activation (this, arguments, super suppressed).
void LeanCallee(ActionAssembler& a) {
  a.BeginFunctionEx("callee", 2, kSuppressThis | kSuppressArguments | kSuppressSuper, {{"a", 1}});
  a.Push({R(1)}).Op(kOpIncrement).Op(kOpReturn);
  a.EndFunction();
}
// try { throw a + 1 } catch (e) { return e }
void CatchingCallee(ActionAssembler& a) {
  a.BeginFunction("callee", {"a"});
  a.BeginTry(true, false, "e");
  a.Push({S("a")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpThrow);
  a.Catch();
  a.Push({S("e")}).Op(kOpReadVariable).Op(kOpReturn);
  a.EndTry();
  a.EndFunction();
}
// try { return a + 1 } finally { trace("fin") }
void FinallyCallee(ActionAssembler& a) {
  a.BeginFunction("callee", {"a"});
  a.BeginTry(false, true, "");
  a.Push({S("a")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpReturn);
  a.Finally();
  a.Push({S("fin")}).Op(kOpTrace);
  a.EndTry();
  a.EndFunction();
}
// return step.call(null, a), through a native that runs script.
void NativeCallee(ActionAssembler& a) {
  a.BeginFunction("step", {"x"});
  a.Push({S("x")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpReturn);
  a.EndFunction();
  a.BeginFunction("callee", {"a"});
  a.Push({S("a")}).Op(kOpReadVariable).Push({PushItem::Null(), I(2), S("step")}).Op(kOpReadVariable);
  a.Push({S("call")}).Op(kOpCallMember).Op(kOpReturn);
  a.EndFunction();
}
// down(a, 5): five calls deep, then a + 1 back up.
void DeepCallee(ActionAssembler& a) {
  a.BeginFunctionEx("down", 4, kSuppressThis | kSuppressArguments | kSuppressSuper, {{"a", 1}, {"k", 2}});
  ActionAssembler::Label bottom = a.NewLabel();
  a.Push({R(2), I(0)}).Op(kOpGreater).Op(kOpLogicalNot).JumpIf(bottom);
  a.Push({R(2)}).Op(kOpDecrement).Push({R(1), I(2), S("down")}).Op(kOpCallNamed).Op(kOpReturn);
  a.Place(bottom);
  a.Push({R(1)}).Op(kOpIncrement).Op(kOpReturn);
  a.EndFunction();
  a.BeginFunction("callee", {"a"});
  a.Push({I(5), S("a")}).Op(kOpReadVariable).Push({I(2), S("down")}).Op(kOpCallNamed).Op(kOpReturn);
  a.EndFunction();
}
// throw a + 1, caught by the caller.
void ThrowingCallee(ActionAssembler& a) {
  a.BeginFunction("callee", {"a"});
  a.Push({S("a")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpThrow);
  a.EndFunction();
}
// new Box(a): the constructor sets this.v = a + 1; the caller reads v.
void ConstructingCallee(ActionAssembler& a) {
  a.BeginFunction("Box", {"a"});
  a.Push({S("this")}).Op(kOpReadVariable).Push({S("v"), S("a")}).Op(kOpReadVariable).Op(kOpIncrement);
  a.Op(kOpWriteMember);
  a.EndFunction();
  a.BeginFunction("callee", {"a"});
  a.Push({S("a")}).Op(kOpReadVariable).Push({I(1), S("Box")}).Op(kOpConstructNamed);
  a.Push({S("v")}).Op(kOpReadMember).Op(kOpReturn);
  a.EndFunction();
}

class CallerFrameTest : public ::testing::TestWithParam<int> {};

// holder.run("X") runs caller (a function with registers and an activation):
//   r4 = "keep"; push "below";
//   with (o) { try { r3 = callee(41) } catch (e) { r3 = e }; trace(m0) }
//   trace(r4 + " " + r3 + " " + x + " " + arguments.length + " " + this.tag); trace(<below>)
//   return "ret"
TEST_P(CallerFrameTest, TheCallersFrameIsAsItWasAfterEveryKindOfCallee) {
  const int version = GetParam();
  const CalleeCase cases[] = {
      {"plain", PlainCallee, ""},
      {"activation", ActivationCallee, ""},
      {"no activation", LeanCallee, ""},
      {"catching", CatchingCallee, ""},
      {"finally", FinallyCallee, "fin\n"},
      {"native", NativeCallee, ""},
      {"deep", DeepCallee, ""},
      {"throwing", ThrowingCallee, ""},
      {"constructing", ConstructingCallee, ""},
  };
  for (const CalleeCase& c : cases) {
    ActionAssembler a;
    a.Push({S("o"), S("m0"), S("m0"), I(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
    c.define(a);
    // this in r1, x in r2, the callee's result in r3, the kept value in r4.
    a.BeginFunctionEx("caller", 5, kPreloadThis, {{"x", 2}});
    a.Push({S("keep")}).CopyToRegister(4).Op(kOpDrop);
    a.Push({S("below")});
    a.Push({S("o")}).Op(kOpReadVariable).BeginWith();
    a.BeginTry(true, false, "e");
    a.Push({I(41), I(1), S("callee")}).Op(kOpCallNamed).CopyToRegister(3).Op(kOpDrop);
    ActionAssembler::Label over = a.NewLabel();
    a.Jump(over);  // over the catch body
    a.Catch();
    a.Push({S("e")}).Op(kOpReadVariable).CopyToRegister(3).Op(kOpDrop);
    a.EndTry();
    a.Place(over);
    a.Push({S("m0")}).Op(kOpReadVariable).Op(kOpTrace);
    a.EndWith();
    a.Push({R(4), S(" ")}).Op(kOpAdd).Push({R(3)}).Op(kOpAdd).Push({S(" ")}).Op(kOpAdd);
    a.Push({R(2)}).Op(kOpAdd).Push({S(" ")}).Op(kOpAdd);
    a.Push({S("arguments")}).Op(kOpReadVariable).Push({S("length")}).Op(kOpReadMember).Op(kOpAdd);
    a.Push({S(" ")}).Op(kOpAdd).Push({R(1), S("tag")}).Op(kOpReadMember).Op(kOpAdd).Op(kOpTrace);
    a.Op(kOpTrace);  // "below"
    a.Push({S("ret")}).Op(kOpReturn);
    a.EndFunction();
    a.Push({S("holder"), S("tag"), S("T"), S("run"), S("caller")}).Op(kOpReadVariable).Push({I(2)});
    a.Op(kOpMakeObject).Op(kOpWriteVariable);
    a.Push({S("X"), I(1), S("holder")}).Op(kOpReadVariable).Push({S("run")}).Op(kOpCallMember);
    TraceBar(a);
    a.End();
    CallScenario scenario;
    scenario.version0 = version;
    scenario.level0 = a.Finish();
    EXPECT_EQ(TraceOf(scenario), std::string("trace:\n") + c.lines + "m0\nkeep 42 X 1 T\nbelow\n|ret\n")
        << c.name << ", version " << version;
  }
}

INSTANTIATE_TEST_SUITE_P(MovieVersions, CallerFrameTest, ::testing::Values(7, 10));

// _root.createEmptyMovieClip(name, depth)
void MakeClip(ActionAssembler& a, const char* name, int depth) {
  a.Push({I(depth), S(name), I(2), S("_root")}).Op(kOpReadVariable).Push({S("createEmptyMovieClip")});
  a.Op(kOpCallMember).Op(kOpDrop);
}
// g() and h(): trace("|" + getProperty("", _target)) from the clip each runs for.
void CallBoth(ActionAssembler& a) {
  for (const char* f : {"g", "h"}) {
    a.Push({I(0), S(f)}).Op(kOpCallNamed).Op(kOpDrop);
  }
}

// A function defined inside with (c) runs for the clip c: the first clip of
// its scope chain, found again on every call (alive through its reference,
// else by its path from level 0; none: the next clip of the chain).
TEST(CallPathTest, AFunctionRunsForTheClipOfItsScopeChainAsThatClipChanges) {
  ActionAssembler a;
  MakeClip(a, "c", 1);
  a.Push({S("c")}).Op(kOpReadVariable).BeginWith();
  for (const char* f : {"g", "h"}) {
    // g: with activation; h: without one (registers only).
    if (f[0] == 'g') {
      a.BeginFunction(f, {});
    } else {
      a.BeginFunctionEx(f, 1, kSuppressThis | kSuppressArguments | kSuppressSuper, {});
    }
    a.Push({S(f), S(""), I(11)}).Op(kOpReadClipProperty).Op(kOpAdd).Op(kOpTrace);
    a.EndFunction();
  }
  a.EndWith();
  CallBoth(a);
  // Renamed: the same clip.
  a.Push({S("c")}).Op(kOpReadVariable).Push({S("_name"), S("d")}).Op(kOpWriteMember);
  CallBoth(a);
  a.Push({S("d")}).Op(kOpReadVariable).Push({S("_name"), S("c")}).Op(kOpWriteMember);
  // Removed: level 0 (the clip of the frame's chain).
  a.Push({I(0), S("c")}).Op(kOpReadVariable).Push({S("removeMovieClip")}).Op(kOpCallMember).Op(kOpDrop);
  CallBoth(a);
  // A new clip at the path: found again.
  MakeClip(a, "c", 2);
  CallBoth(a);
  a.End();
  CallScenario scenario;
  scenario.version0 = 10;
  scenario.level0 = a.Finish();
  EXPECT_EQ(TraceOf(scenario), "trace:\ng/c\nh/c\ng/d\nh/d\ng/\nh/\ng/c\nh/c\n");
}

// Level 0 (version 10) and level 1 (version 6) call each other; each body
// runs under its own movie's rules: names ignoring case and undefined as ""
// below 7, exact names and "undefined" from 7.
TEST(CallPathTest, EachMoviesRulesHoldAsCallsGoBackAndForthBetweenTwoLevels) {
  // Level 1: function g(n) { trace("g|" + N + zz); r = _level0.f(n); trace("g|" + r); return zz }
  ActionAssembler one;
  one.BeginFunction("g", {"n"});
  one.Push({S("g|"), S("N")}).Op(kOpReadVariable).Op(kOpAdd).Push({S("zz")}).Op(kOpReadVariable).Op(kOpAdd);
  one.Op(kOpTrace);
  one.Push({S("r"), S("n")}).Op(kOpReadVariable).Push({I(1), S("_level0")}).Op(kOpReadVariable);
  one.Push({S("f")}).Op(kOpCallMember).Op(kOpDeclareLocalValue);
  one.Push({S("g|"), S("r")}).Op(kOpReadVariable).Op(kOpAdd).Op(kOpTrace);
  one.Push({S("zz")}).Op(kOpReadVariable).Op(kOpReturn);
  one.EndFunction();
  one.End();
  // Level 0: function f(n) { trace("f|" + N + "," + n); return zz }
  //          trace("top|" + _level1.g(1)); trace("top|" + _level1.g(2) + zz)
  ActionAssembler zero;
  zero.BeginFunction("f", {"n"});
  zero.Push({S("f|"), S("N")}).Op(kOpReadVariable).Op(kOpAdd).Push({S(",")}).Op(kOpAdd);
  zero.Push({S("n")}).Op(kOpReadVariable).Op(kOpAdd).Op(kOpTrace);
  zero.Push({S("zz")}).Op(kOpReadVariable).Op(kOpReturn);
  zero.EndFunction();
  for (int n : {1, 2}) {
    zero.Push({S("top|"), I(n), I(1), S("_level1")}).Op(kOpReadVariable).Push({S("g")}).Op(kOpCallMember);
    zero.Op(kOpAdd).Op(kOpTrace);
  }
  zero.End();
  CallScenario scenario;
  scenario.version0 = 10;
  scenario.level0 = zero.Finish();
  scenario.version1 = 6;
  scenario.level1 = one.Finish();
  const std::string round = "g|1\nf|undefined,1\ng|\ntop|undefined\n";
  EXPECT_EQ(TraceOf(scenario), "trace:\n" + round + "g|2\nf|undefined,2\ng|\ntop|undefined\n");
}

// trace(arguments.length + "," + arguments[0] + ... + "," + arguments[9])
void TraceArguments(ActionAssembler& a) {
  a.Push({S("arguments")}).Op(kOpReadVariable).Push({S("length")}).Op(kOpReadMember);
  for (int k = 0; k < 10; ++k) {
    a.Push({S(",")}).Op(kOpAdd).Push({S("arguments")}).Op(kOpReadVariable).Push({I(k)}).Op(kOpReadMember);
    a.Op(kOpAdd);
  }
  a.Op(kOpTrace);
}

// Calls one after another with more and fewer arguments: each sees its own
// values and nothing of an earlier call's, also after a call made while its
// own arguments live.
TEST(CallPathTest, EachCallSeesOnlyItsOwnArgumentsCallAfterCall) {
  const std::vector<int> counts = {3, 1, 0, 8, 9, 2, 12, 1, 8};
  for (int version : {6, 7}) {
    ActionAssembler a;
    a.BeginFunction("show", {});
    TraceArguments(a);
    a.EndFunction();
    // outer(a): show(5, 6), then its own arguments.
    a.BeginFunction("outer", {"a"});
    a.Push({I(6), I(5), I(2), S("show")}).Op(kOpCallNamed).Op(kOpDrop);
    TraceArguments(a);
    a.EndFunction();
    for (int c : counts) {
      for (int j = c - 1; j >= 0; --j) a.Push({I(c * 10 + j)});
      a.Push({I(c), S("show")}).Op(kOpCallNamed).Op(kOpDrop);
    }
    a.Push({I(3), I(2), I(1), I(3), S("outer")}).Op(kOpCallNamed).Op(kOpDrop);
    a.End();
    CallScenario scenario;
    scenario.version0 = version;
    scenario.level0 = a.Finish();
    const std::string none = version < 7 ? "" : "undefined";
    auto line = [&none](std::vector<int> values) {
      std::string text = std::to_string(values.size());
      for (size_t k = 0; k < 10; ++k) text += "," + (k < values.size() ? std::to_string(values[k]) : none);
      return text + "\n";
    };
    std::string expected = "trace:\n";
    for (int c : counts) {
      std::vector<int> values;
      for (int j = 0; j < c; ++j) values.push_back(c * 10 + j);
      expected += line(values);
    }
    expected += line({5, 6}) + line({1, 2, 3});
    EXPECT_EQ(TraceOf(scenario), expected) << "version " << version;
  }
}

}  // namespace
}  // namespace vxm::test
