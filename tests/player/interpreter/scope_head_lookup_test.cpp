// Variable reads and writes by name answered from the first object of a
// call's scope chain (its activation, a with object inside it) or, past it,
// by the answer kept for the rest of the chain must do exactly what the full
// walk does: each program runs with the fast paths on and off, and both runs
// must trace what the program means (frame-code with objects too, which the
// walk serves).
#include <gtest/gtest.h>

#include <vector>

#include "core/bytecode/action_format.h"
#include "differential_cases.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;

// Builds small action blocks that move one variable name between the timeline, a call's activation
// and a with object, and checks which owner answers. Small helpers write the common instruction
// runs and leave the operand stack as they found it, apart from CallNamed, which leaves the call's
// result for its caller to trace or drop. The table pairs a program writer with a movie version
// and an expected trace, and the single test assembles the programs and runs them in turn. Many
// cases repeat a read before and after the owner changes, so an answer kept too long shows as a
// wrong trace line.
void TraceVariable(ActionAssembler& a, const char* name) {
  Read(a, name);
  a.Op(kOpTrace);
}
// name(args...), its result left on the stack.
void CallNamed(ActionAssembler& a, const char* name, const std::vector<PushItem>& args) {
  // Arguments go on last first, so the first one ends up nearest the count. The index stays one
  // above the element because a size_t cannot go below zero; with no arguments the loop pushes
  // nothing. For f(1, 2) the stack from the bottom is 2, 1, 2, "f".
  for (size_t i = args.size(); i > 0; --i) a.Push(args[i - 1]);
  a.Push({I(static_cast<int>(args.size())), S(name)}).Op(kOpCallNamed);
}
// name(args...) with its result traced.
void CallAndTrace(ActionAssembler& a, const char* name, const std::vector<PushItem>& args) {
  CallNamed(a, name, args);
  a.Op(kOpTrace);
}
// A call leaves a result even when the function returns nothing, as put and grow do here; without
// the drop it would stay under the operands of later instructions.
void CallAndDrop(ActionAssembler& a, const char* name, const std::vector<PushItem>& args) {
  CallNamed(a, name, args);
  a.Op(kOpDrop);
}
// object.addProperty(member, function () { return answer; }, null)
void AddGetter(ActionAssembler& a, const char* object, const char* member, const char* answer) {
  // The null is the third argument, the place of the setter, so it goes on first. The getter
  // function lands above it, then the member name and the count 3.
  a.Push(PushItem::Null());
  a.BeginFunction("", {});
  a.Push(S(answer)).Op(kOpReturn);
  a.EndFunction();
  a.Push({S(member), I(3)});
  Read(a, object);
  a.Push(S("addProperty")).Op(kOpCallMember).Op(kOpDrop);
}
// delete object.member
void DeleteMember(ActionAssembler& a, const char* object, const char* member) {
  Read(a, object);
  // Delete leaves its outcome on the stack, which no case here looks at.
  a.Push(S(member)).Op(kOpDeleteMember).Op(kOpDrop);
}
// N = "timeline"; function f(n) { return N; } trace(f(3))
void ReadParameterByOtherCase(ActionAssembler& a) {
  // The timeline's N and the parameter n differ in case alone, so the trace tells which one
  // answered: 3 means the activation's n matched, "timeline" means the read went past it. Two
  // table entries share this writer and differ in version and expected trace.
  Write(a, "N", S("timeline"));
  a.BeginFunction("f", {"n"});
  Read(a, "N");
  a.Op(kOpReturn);
  a.EndFunction();
  CallAndTrace(a, "f", {I(3)});
}
// o = {a: value}
void MakeObject(ActionAssembler& a, const char* name, const char* member, PushItem value) {
  // The variable's name goes on first and stays beneath the finished object, ready for the write.
  // The 1 counts name and value pairs, not stack entries.
  a.Push({S(name), S(member), value, I(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
}

// The writer is a plain function pointer, so a case's lambda cannot capture anything; shared
// programs have to be named functions such as ReadParameterByOtherCase. The trace holds the whole
// expected output, with a newline after each traced value.
struct HeadCase {
  const char* what;
  int version;
  void (*write)(ActionAssembler&);
  const char* trace;
};

const HeadCase kCases[] = {
    {"parameters and locals of an activation, read by name, shadow the timeline's", 6,
     [](ActionAssembler& a) {
       Write(a, "n", S("timeline"));
       a.BeginFunction("f", {"n"});
       a.Push({S("local"), I(4)}).Op(kOpDeclareLocalValue);
       TraceVariable(a, "n");
       TraceVariable(a, "local");
       // The activation owns n, so the write stops there. The last trace of the case, made after
       // the call, still finds "timeline".
       Write(a, "n", I(5));
       TraceVariable(a, "n");
       a.Push(S("n")).Op(kOpDeleteVariable).Op(kOpDrop);
       TraceVariable(a, "n");  // the activation's is gone: the timeline's
       a.Push(I(0)).Op(kOpReturn);
       a.EndFunction();
       CallAndTrace(a, "f", {I(3)});
       TraceVariable(a, "n");
     },
     "3\n4\n5\ntimeline\n0\ntimeline\n"},
    {"names differing in case find a parameter below version 7 only", 6,
     ReadParameterByOtherCase,
     "3\n"},
    {"names differing in case pass a parameter from version 7", 7,
     ReadParameterByOtherCase,
     "timeline\n"},
    {"arguments and this by name come from their own entries", 6,
     [](ActionAssembler& a) {
       a.BeginFunction("f", {"n"});
       Read(a, "arguments");
       a.Push(S("length")).Op(kOpReadMember).Op(kOpTrace);
       Read(a, "this");
       a.Push(S("tag")).Op(kOpReadMember).Op(kOpReturn);
       a.EndFunction();
       // o = {tag: "mine"}; o.m = f; trace(o.m(1, 2))
       MakeObject(a, "o", "tag", S("mine"));
       Read(a, "o");
       a.Push(S("m"));
       Read(a, "f");
       a.Op(kOpWriteMember);
       // From the left: the second argument 2, the first argument 1, then the count 2. f declares
       // one parameter, yet arguments.length gives 2 because it counts what was passed.
       a.Push({I(2), I(1), I(2)});
       Read(a, "o");
       a.Push(S("m")).Op(kOpCallMember).Op(kOpTrace);
     },
     "2\nmine\n"},
    {"a with object's own member, then its getter installed mid-loop, then its deletion", 7,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "v", S("plain"));
       // Written before the with begins; inside it the name would resolve to o's own v and
       // overwrite "plain".
       Write(a, "v", S("timeline"));
       // o has no member i, so the counter's reads and writes inside the with pass through o to
       // the timeline on every round.
       Write(a, "i", I(0));
       Read(a, "o");
       a.BeginWith();
       auto top = a.NewLabel();
       auto done = a.NewLabel();
       a.Place(top);
       Read(a, "i");
       a.Push(I(4)).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
       // The trace comes before the changes of the same round, so a change shows one round later:
       // i = 0 and i = 1 give "plain", the getter added at 1 gives "got" at 2, and the deletion at
       // 2 uncovers "timeline" at 3.
       TraceVariable(a, "v");
       Read(a, "i");
       a.Push(I(1)).Op(kOpEquals);
       auto skipGetter = a.NewLabel();
       a.Op(kOpLogicalNot).JumpIf(skipGetter);
       AddGetter(a, "o", "v", "got");
       a.Place(skipGetter);
       Read(a, "i");
       a.Push(I(2)).Op(kOpEquals);
       auto skipDelete = a.NewLabel();
       a.Op(kOpLogicalNot).JumpIf(skipDelete);
       DeleteMember(a, "o", "v");
       a.Place(skipDelete);
       // The name is pushed twice: the upper copy is consumed by the read, the lower one remains
       // as the target of the write.
       a.Push({S("i"), S("i")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpWriteVariable);
       a.Jump(top);
       a.Place(done);
       a.EndWith();
     },
     "plain\nplain\ngot\ntimeline\n"},
    {"a watched member of a with object reads what the watcher stored", 7,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "w", I(1));
       Read(a, "o");
       a.BeginWith();
       // o.watch("w", function (name, old, value) { return old + value * 10; })
       a.BeginFunction("", {"name", "old", "value"});
       a.Push(S("old")).Op(kOpReadVariable).Push(S("value")).Op(kOpReadVariable);
       // The multiply takes value and 10 from the top and leaves old below for the add: with old =
       // 1 and value = 2 this is 1 + 20 = 21.
       a.Push(I(10)).Op(kOpNumMultiply).Op(kOpAdd).Op(kOpReturn);
       a.EndFunction();
       a.Push({S("w"), I(2)});
       Read(a, "o");
       a.Push(S("watch")).Op(kOpCallMember).Op(kOpDrop);
       // o owns w, so this write inside the with reaches the watched member, and the watcher's
       // result is stored in place of 2.
       Write(a, "w", I(2));
       TraceVariable(a, "w");
       a.EndWith();
     },
     "21\n"},
    {"a with object's own member takes the write; a name it lacks goes on to the timeline", 6,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "v", S("own"));
       Write(a, "v", S("timeline"));
       Read(a, "o");
       a.BeginWith();
       Write(a, "v", S("set"));
       // Neither o nor the timeline has this name yet. It must not be created on o, so it is read
       // back after the with has ended.
       Write(a, "fresh", S("new"));
       a.EndWith();
       Read(a, "o");
       a.Push(S("v")).Op(kOpReadMember).Op(kOpTrace);
       TraceVariable(a, "v");
       TraceVariable(a, "fresh");
     },
     "set\ntimeline\nnew\n"},
    {"a member whose name holds a path separator is read as a path", 7,
     [](ActionAssembler& a) {
       MakeObject(a, "x", "y", S("by path"));
       // This entry is a decoy: its name is literally "x.y", so a lookup that tried the with
       // object's members before looking for a separator would trace "own entry".
       MakeObject(a, "o", "x.y", S("own entry"));
       Read(a, "o");
       a.BeginWith();
       TraceVariable(a, "x.y");
       a.EndWith();
     },
     "by path\n"},
    {"a function defined inside a with body reads its own parameter before the with object", 6,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "n", S("with"));
       Read(a, "o");
       a.BeginWith();
       a.BeginFunction("g", {"n"});
       Read(a, "n");
       a.Op(kOpReturn);
       a.EndFunction();
       CallAndTrace(a, "g", {S("param")});
       // Back outside g but still within the with, the same name now finds o's member, as no
       // activation stands before it.
       TraceVariable(a, "n");
       a.EndWith();
     },
     "param\nwith\n"},
    // Names past the activation: answers kept for the captured chain serve
    // call after call, each with its own new activation.
    {"a timeline variable read by name call after call, changed, given a getter, watched and deleted", 7,
     [](ActionAssembler& a) {
       Write(a, "t", S("first"));
       a.BeginFunction("f", {"k"});
       Read(a, "t");
       a.Op(kOpReturn);
       a.EndFunction();
       CallAndTrace(a, "f", {I(0)});
       // Nothing has changed since the first call, so this one can be served by an answer kept
       // from it, although its activation is new.
       CallAndTrace(a, "f", {I(0)});
       Write(a, "t", S("second"));
       CallAndTrace(a, "f", {I(0)});
       // In frame code this is the timeline, so the getter replaces the very variable that f has
       // been reading.
       AddGetter(a, "this", "t", "getter");
       CallAndTrace(a, "f", {I(0)});
       // The accessor is removed first, so that the write after it makes a plain variable again.
       DeleteMember(a, "this", "t");
       Write(a, "t", S("third"));
       CallAndTrace(a, "f", {I(0)});
       DeleteMember(a, "this", "t");
       CallAndTrace(a, "f", {I(0)});
     },
     "first\nfirst\nsecond\ngetter\nthird\n"},  // undefined traces nothing
    {"a local declared on a later call's activation shadows the timeline's", 6,
     [](ActionAssembler& a) {
       Write(a, "v", S("timeline"));
       a.BeginFunction("f", {"k"});
       TraceVariable(a, "v");
       Read(a, "k");
       auto skip = a.NewLabel();
       a.Op(kOpLogicalNot).JumpIf(skip);
       a.Push({S("v"), S("local")}).Op(kOpDeclareLocalValue);
       a.Place(skip);
       // Second read of v in the same call. With k = 1 the local was declared in between, so the
       // answer found by the first read no longer holds; with k = 0 both reads give "timeline".
       Read(a, "v");
       a.Op(kOpReturn);
       a.EndFunction();
       CallAndTrace(a, "f", {I(0)});
       CallAndTrace(a, "f", {I(1)});
       // The local died with the previous call's activation, so this call must see the timeline
       // again in both reads.
       CallAndTrace(a, "f", {I(0)});
     },
     "timeline\ntimeline\ntimeline\nlocal\ntimeline\ntimeline\n"},
    {"writes by name from calls reach the timeline variable, and its watcher once it has one", 7,
     [](ActionAssembler& a) {
       Write(a, "t", I(0));
       a.BeginFunction("put", {"x"});
       // The name t goes on first and the value of x above it. The activation has no t, so the
       // write carries on to the timeline.
       a.Push(S("t")).Push(S("x")).Op(kOpReadVariable).Op(kOpWriteVariable);
       a.EndFunction();
       CallAndDrop(a, "put", {I(1)});
       CallAndDrop(a, "put", {I(2)});
       TraceVariable(a, "t");
       // this.watch("t", function (name, old, value) { return value * 100; })
       a.BeginFunction("", {"name", "old", "value"});
       a.Push(S("value")).Op(kOpReadVariable).Push(I(100)).Op(kOpNumMultiply).Op(kOpReturn);
       a.EndFunction();
       a.Push({S("t"), I(2)});
       Read(a, "this");
       a.Push(S("watch")).Op(kOpCallMember).Op(kOpDrop);
       // The same function has already written t twice without a watcher. Now the write must go
       // through it: 3 comes in, 300 is stored.
       CallAndDrop(a, "put", {I(3)});
       TraceVariable(a, "t");
     },
     "2\n300\n"},
    {"a closure reads its maker's local until a getter replaces it on the maker's activation", 7,
     [](ActionAssembler& a) {
       Write(a, "x", S("timeline"));
       a.BeginFunction("outer", {});
       a.Push(S("x")).Push(S("outer")).Op(kOpDeclareLocalValue);
       a.Push(S("inner"));
       // The function is left on the stack above the name "inner", and the declaration after its
       // end binds the two on outer's activation. The getter and grow are made the same way.
       a.BeginFunction("", {});
       Read(a, "x");
       a.Op(kOpReturn);
       a.EndFunction();
       a.Op(kOpDeclareLocalValue);
       // grow, found by name on outer's activation, gets it as this (which
       // has no prototype): Object.prototype.addProperty.call(this, "x",
       // getter, null), the getter made before the reads
       a.Push(S("getter"));
       a.BeginFunction("", {});
       a.Push(S("getter")).Op(kOpReturn);
       a.EndFunction();
       a.Op(kOpDeclareLocalValue);
       a.Push(S("grow"));
       a.BeginFunction("", {});
       a.Push(PushItem::Null());
       Read(a, "getter");
       a.Push(S("x"));
       Read(a, "this");
       // Four arguments for call: the object to act on, then addProperty's own three, "x", the
       // getter and null.
       a.Push(I(4));
       Read(a, "Object");
       a.Push(S("prototype")).Op(kOpReadMember).Push(S("addProperty")).Op(kOpReadMember);
       a.Push(S("call")).Op(kOpCallMember).Op(kOpDrop);
       a.EndFunction();
       a.Op(kOpDeclareLocalValue);
       CallAndTrace(a, "inner", {});
       CallAndTrace(a, "inner", {});
       // Runs between two calls of inner while outer is still active, so x changes from a plain
       // local to an accessor on an activation that inner has already read from.
       CallAndDrop(a, "grow", {});
       CallAndTrace(a, "inner", {});
       a.EndFunction();
       CallAndDrop(a, "outer", {});
       // The getter was put on outer's activation alone, so the timeline's x keeps its value.
       TraceVariable(a, "x");
     },
     "outer\nouter\ngetter\ntimeline\n"},
    {"a with object inside a call passes a name until it gains it", 7,
     [](ActionAssembler& a) {
       Write(a, "w", S("timeline"));
       // A count of 0 makes an empty object, so o begins without w.
       a.Push({S("o"), I(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       a.BeginFunction("g", {"k"});
       Read(a, "o");
       a.BeginWith();
       Read(a, "w");
       // The value just read stays on the operand stack past the end of the with, where the return
       // picks it up.
       a.EndWith();
       a.Op(kOpReturn);
       a.EndFunction();
       CallAndTrace(a, "g", {I(0)});
       CallAndTrace(a, "g", {I(0)});
       Read(a, "o");
       // o gains the member between calls, after two calls have passed it by; the next call has to
       // stop at o instead of reusing the timeline's answer.
       a.Push({S("w"), S("with")}).Op(kOpWriteMember);
       CallAndTrace(a, "g", {I(0)});
     },
     "timeline\ntimeline\nwith\n"},
};

TEST(ScopeHeadLookupTest, ReadsFromTheFirstScopeObjectAgreeWithTheFullWalk) {
  for (const HeadCase& c : kCases) {
    // A new assembler for each case keeps labels and written bytes from running into the next
    // program.
    ActionAssembler a;
    c.write(a);
    ExpectLikeTheFullLoop(a.End().Finish(), c.version, c.trace, c.what);
  }
}

}  // namespace
}  // namespace vxm::test
