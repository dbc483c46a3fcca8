// A finished call's activation is kept for the next call only when nothing
// can reach it any more: these programs let an activation escape in each
// way a script can (returned as `this`, stored by a function it called, a
// nested function, `arguments`, a watcher, a with-scope and a function
// defined inside it, a throw) and check, with the fast paths on and off,
// that later calls leave the escaped one as it was.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/bytecode/action_codes.h"
#include "differential_cases.h"
#include "tools/lib/action_assembler.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

void CallAndDrop(ActionAssembler& a, const char* name, std::initializer_list<PushItem> args) {
  Call(a, name, args);
  a.Op(kOpDrop);
}
// var local = global;  local();  (the callee's this is the activation)
void CallThroughLocal(ActionAssembler& a, const char* local, const char* global) {
  a.Push(S(local));
  Read(a, global);
  a.Op(kOpDeclareLocalValue);
  Call(a, local, {});
}
void TraceMember(ActionAssembler& a, const char* variable, const char* member) {
  Read(a, variable);
  a.Push(S(member)).Op(kOpReadMember).Op(kOpTrace);
}
// Object.prototype[method].call(this, args...)  (args pushed last first)
void CallObjectMethodOnThis(ActionAssembler& a, const char* method, int argc) {
  Read(a, "this");
  a.Push(I(argc + 1));
  Read(a, "Object");
  a.Push(S("prototype")).Op(kOpReadMember).Push(S(method)).Op(kOpReadMember);
  a.Push(S("call")).Op(kOpCallMember).Op(kOpDrop);
}

// function self() { return this; }
void DefineSelf(ActionAssembler& a) {
  a.BeginFunction("self", {});
  Read(a, "this");
  a.Op(kOpReturn).EndFunction();
}

Bytes ReturnedAsThis() {
  ActionAssembler a;
  DefineSelf(a);
  // function keep(v) { var h = self; return h(); }
  a.BeginFunction("keep", {"v"});
  CallThroughLocal(a, "h", "self");
  a.Op(kOpReturn).EndFunction();
  for (int i = 1; i <= 3; ++i) {
    const char* names[] = {"", "a", "b", "c"};
    a.Push(S(names[i]));
    Call(a, "keep", {I(i)});
    a.Op(kOpWriteVariable);
  }
  Read(a, "a");
  Read(a, "b");
  a.Op(kOpEquals).Op(kOpTrace);
  TraceMember(a, "a", "v");
  TraceMember(a, "b", "v");
  TraceMember(a, "c", "v");
  return a.End().Finish();
}

Bytes StoredByItsCallee() {
  ActionAssembler a;
  // function stash() { g = this; }  function keep(v) { var h = stash; h(); }
  a.BeginFunction("stash", {});
  a.Push(S("g"));
  Read(a, "this");
  a.Op(kOpWriteVariable).EndFunction();
  a.BeginFunction("keep", {"v"});
  CallThroughLocal(a, "h", "stash");
  a.Op(kOpDrop).EndFunction();
  CallAndDrop(a, "keep", {I(1)});
  a.Push(S("first"));
  Read(a, "g");
  a.Op(kOpWriteVariable);
  CallAndDrop(a, "keep", {I(2)});
  CallAndDrop(a, "keep", {I(3)});
  Read(a, "first");
  Read(a, "g");
  a.Op(kOpEquals).Op(kOpTrace);
  TraceMember(a, "first", "v");
  TraceMember(a, "g", "v");
  return a.End().Finish();
}

Bytes NestedFunctionKept() {
  ActionAssembler a;
  // function make(v) { return function () { return v; }; }
  a.BeginFunction("make", {"v"});
  a.BeginFunction("", {});
  Read(a, "v");
  a.Op(kOpReturn).EndFunction();
  a.Op(kOpReturn).EndFunction();
  a.Push(S("f1"));
  Call(a, "make", {S("one")});
  a.Op(kOpWriteVariable);
  a.Push(S("f2"));
  Call(a, "make", {S("two")});
  a.Op(kOpWriteVariable);
  CallAndDrop(a, "make", {S("three")});
  Call(a, "f1", {});
  a.Op(kOpTrace);
  Call(a, "f2", {});
  a.Op(kOpTrace);
  return a.End().Finish();
}

Bytes ArgumentsKept() {
  ActionAssembler a;
  // function grab(x) { g = arguments; }
  a.BeginFunction("grab", {"x"});
  a.Push(S("g"));
  Read(a, "arguments");
  a.Op(kOpWriteVariable).EndFunction();
  CallAndDrop(a, "grab", {S("one")});
  a.Push(S("h"));
  Read(a, "g");
  a.Op(kOpWriteVariable);
  CallAndDrop(a, "grab", {S("two")});
  CallAndDrop(a, "grab", {S("three")});
  Read(a, "h");
  a.Push(I(0)).Op(kOpReadMember).Op(kOpTrace);
  Read(a, "g");
  a.Push(I(0)).Op(kOpReadMember).Op(kOpTrace);
  return a.End().Finish();
}

Bytes WatcherOnTheActivation() {
  ActionAssembler a;
  // function doubler(p, o, n) { return n * 2; }
  a.BeginFunction("doubler", {"p", "o", "n"});
  Read(a, "n");
  a.Push(I(2)).Op(kOpNumMultiply).Op(kOpReturn).EndFunction();
  // function watchV() { Object.prototype.watch.call(this, "v", doubler); }
  a.BeginFunction("watchV", {});
  Read(a, "doubler");
  a.Push(S("v"));
  CallObjectMethodOnThis(a, "watch", 2);
  a.EndFunction();
  // function watched() { var v = 1; var w = watchV; w(); v = 3; trace(v); }
  // function plain() { var v = 1; v = 3; trace(v); }
  for (bool watching : {true, false}) {
    a.BeginFunction(watching ? "watched" : "plain", {});
    a.Push({S("v"), I(1)}).Op(kOpDeclareLocalValue);
    if (watching) {
      CallThroughLocal(a, "w", "watchV");
      a.Op(kOpDrop);
    }
    Write(a, "v", I(3));
    Read(a, "v");
    a.Op(kOpTrace).EndFunction();
  }
  CallAndDrop(a, "watched", {});
  CallAndDrop(a, "plain", {});
  CallAndDrop(a, "plain", {});
  return a.End().Finish();
}

Bytes FunctionDefinedInAWithOnTheActivation() {
  ActionAssembler a;
  // function stash() { holder = this; }
  a.BeginFunction("stash", {});
  a.Push(S("holder"));
  Read(a, "this");
  a.Op(kOpWriteVariable).EndFunction();
  // function inner() { with (holder) { g = function () { return v; }; } holder = null; }
  // Only the with-scope's link, which g keeps, holds the activation then.
  a.BeginFunction("inner", {});
  Read(a, "holder");
  a.BeginWith();
  a.Push(S("g"));
  a.BeginFunction("", {});
  Read(a, "v");
  a.Op(kOpReturn).EndFunction();
  a.Op(kOpWriteVariable);
  a.EndWith();
  Write(a, "holder", PushItem::Null());
  a.EndFunction();
  // function outer(v) { var h = stash; h(); inner(); }
  a.BeginFunction("outer", {"v"});
  CallThroughLocal(a, "h", "stash");
  a.Op(kOpDrop);
  CallAndDrop(a, "inner", {});
  a.EndFunction();
  CallAndDrop(a, "outer", {S("one")});
  a.Push(S("first"));
  Read(a, "g");
  a.Op(kOpWriteVariable);
  CallAndDrop(a, "outer", {S("two")});
  CallAndDrop(a, "outer", {S("three")});
  Call(a, "first", {});
  a.Op(kOpTrace);
  Call(a, "g", {});
  a.Op(kOpTrace);
  return a.End().Finish();
}

Bytes ThrownAsThis() {
  ActionAssembler a;
  // function boom() { throw this; }  function keep(v) { var h = boom; h(); }
  a.BeginFunction("boom", {});
  Read(a, "this");
  a.Op(kOpThrow).EndFunction();
  a.BeginFunction("keep", {"v"});
  CallThroughLocal(a, "h", "boom");
  a.Op(kOpDrop).EndFunction();
  // function plain(v) { return v; }
  a.BeginFunction("plain", {"v"});
  Read(a, "v");
  a.Op(kOpReturn).EndFunction();
  // try { keep("one") } catch (e) { caught = e }  plain(...) twice
  a.BeginTry(true, false, "e");
  CallAndDrop(a, "keep", {S("one")});
  a.Catch();
  a.Push(S("caught"));
  Read(a, "e");
  a.Op(kOpWriteVariable);
  a.EndTry();
  CallAndDrop(a, "plain", {S("two")});
  Call(a, "plain", {S("three")});
  a.Op(kOpTrace);
  TraceMember(a, "caught", "v");
  return a.End().Finish();
}

// A recursion past the bound aborts the script: every context unwinds.
Bytes RecursionPastTheBound() {
  ActionAssembler a;
  // function deep(v) { trace(v); deep(v + 1); }  (traced only at 1)
  a.BeginFunction("deep", {"v"});
  auto quiet = a.NewLabel();
  Read(a, "v");
  a.Push(I(1)).Op(kOpEquals).Op(kOpLogicalNot).JumpIf(quiet);
  Read(a, "v");
  a.Op(kOpTrace);
  a.Place(quiet);
  Read(a, "v");
  a.Op(kOpIncrement).Push({I(1), S("deep")}).Op(kOpCallNamed).Op(kOpDrop);
  a.EndFunction();
  CallAndDrop(a, "deep", {I(1)});
  return a.End().Finish();
}

struct Program {
  const char* what;
  Bytes (*build)();
  const char* trace;
};

const Program kPrograms[] = {
    {"an activation returned as this", ReturnedAsThis, "false\n1\n2\n3\n"},
    {"an activation stored by a function it called", StoredByItsCallee, "false\n1\n3\n"},
    {"a nested function kept after its call", NestedFunctionKept, "one\ntwo\n"},
    {"arguments kept in a variable", ArgumentsKept, "one\nthree\n"},
    {"a watcher put on a running call's activation", WatcherOnTheActivation, "6\n3\n3\n"},
    {"a function defined in a with-scope on the caller's activation", FunctionDefinedInAWithOnTheActivation,
     "one\nthree\n"},
    {"an activation thrown by a function it called", ThrownAsThis, "three\none\n"},
    {"a recursion past the bound", RecursionPastTheBound, "1\n"},
};

TEST(KeptActivationTest, AnActivationThatEscapedIsLeftAsItWasByLaterCalls) {
  for (int version : {6, 7, 8}) {
    for (const Program& p : kPrograms) {
      SCOPED_TRACE(testing::Message() << p.what << ", version " << version);
      ExpectLikeTheFullLoop(p.build(), version, p.trace, p.what);
    }
  }
}

}  // namespace
}  // namespace vxm::test
