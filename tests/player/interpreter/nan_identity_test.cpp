// A value read twice is the same value: a NaN held in a variable, a
// register, a member or an array element is equal to itself under both
// generic equalities (its copies share one boxed cell), while two NaNs
// computed apart are two values and unequal, and the typed equality compares
// numbers alone. Each program runs with the fast paths on and off (the
// stretches, kept answers of names and members, calls without their
// activation) and must trace the same.
#include <gtest/gtest.h>

#include "differential_cases.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;

PushItem R(uint8_t r) { return PushItem::Register(r); }

// trace(x OP y), x and y pushed by their writers.
template <class X, class Y>
void TraceCompare(ActionAssembler& a, X x, Y y, uint8_t op) {
  x(a);
  y(a);
  a.Op(op).Op(kOpTrace);
}
void ReadN(ActionAssembler& a) { Read(a, "n"); }
// n = NaN, the global's value.
void StoreNaN(ActionAssembler& a) {
  a.Push(S("n"));
  Read(a, "NaN");
  a.Op(kOpWriteVariable);
}
// 0 / 0, a new NaN.
void ZeroByZero(ActionAssembler& a) { a.Push({I(0), I(0)}).Op(kOpNumDivide); }

// for (r2 = 0; r2 < count; r2++) body, in a frame register.
template <class Body>
void RegisterLoop(ActionAssembler& a, int count, Body body) {
  a.Push(I(0)).CopyToRegister(2).Op(kOpDrop);
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.Place(top);
  a.Push({R(2), I(count)}).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
  body(a);
  a.Push(R(2)).Op(kOpIncrement).CopyToRegister(2).Op(kOpDrop).Jump(top);
  a.Place(done);
}

struct IdentityCase {
  const char* what;
  int version;
  void (*write)(ActionAssembler&);
  const char* trace;
};

const IdentityCase kCases[] = {
    {"a variable read twice, the global read twice, and NaNs made apart", 8,
     [](ActionAssembler& a) {
       StoreNaN(a);
       TraceCompare(a, ReadN, ReadN, kOpEquals);
       TraceCompare(a, ReadN, ReadN, kOpIdentical);
       TraceCompare(a, [](ActionAssembler& b) { Read(b, "NaN"); }, [](ActionAssembler& b) { Read(b, "NaN"); },
                    kOpEquals);
       TraceCompare(a, ReadN, [](ActionAssembler& b) { Read(b, "NaN"); }, kOpIdentical);
       TraceCompare(a, ZeroByZero, ZeroByZero, kOpEquals);
       TraceCompare(a, [](ActionAssembler& b) { ReadN(b); b.Push(I(0)).Op(kOpAdd); }, ReadN, kOpEquals);
       TraceCompare(a, ReadN, ReadN, kOpNumEquals);  // the typed equality: NaN equals nothing
     },
     "true\ntrue\ntrue\ntrue\nfalse\nfalse\nfalse\n"},
    {"a register in a loop, pushed and compared, and as a branch's condition", 7,
     [](ActionAssembler& a) {
       StoreNaN(a);
       ReadN(a);
       a.CopyToRegister(1).Op(kOpDrop);
       RegisterLoop(a, 3, [](ActionAssembler& b) {
         b.Push({R(1), R(1)}).Op(kOpEquals).Op(kOpTrace);
         b.Push({R(1), R(1)}).Op(kOpIdentical).Op(kOpTrace);
         auto skip = b.NewLabel();
         b.Push({R(1), R(1)}).Op(kOpIdentical).Op(kOpLogicalNot).JumpIf(skip);
         b.Push(S("same")).Op(kOpTrace);
         b.Place(skip);
         auto typed = b.NewLabel();
         b.Push({R(1), R(1)}).Op(kOpNumEquals).JumpIf(typed);
         b.Push(S("typed unequal")).Op(kOpTrace);
         b.Place(typed);
         b.Push(R(1)).Op(kOpDuplicateTop).Op(kOpEquals).Op(kOpTrace);
       });
     },
     "true\ntrue\nsame\ntyped unequal\ntrue\ntrue\ntrue\nsame\ntyped unequal\ntrue\n"
     "true\ntrue\nsame\ntyped unequal\ntrue\n"},
    {"timeline variables and members read by their kept answers in a loop", 8,
     [](ActionAssembler& a) {
       StoreNaN(a);
       a.Push({S("o"), S("v")});
       ReadN(a);
       a.Push(I(1)).Op(kOpMakeObject).Op(kOpWriteVariable);
       RegisterLoop(a, 3, [](ActionAssembler& b) {
         auto member = [](ActionAssembler& c) {
           Read(c, "o");
           c.Push(S("v")).Op(kOpReadMember);
         };
         TraceCompare(b, member, member, kOpIdentical);
         TraceCompare(b, ReadN, member, kOpEquals);
         TraceCompare(b, ReadN, ReadN, kOpEquals);
       });
     },
     "true\ntrue\ntrue\ntrue\ntrue\ntrue\ntrue\ntrue\ntrue\n"},
    {"array elements: [n][0] === n, and an element read twice", 8,
     [](ActionAssembler& a) {
       StoreNaN(a);
       auto first = [](ActionAssembler& b) {
         ReadN(b);
         b.Push(I(1)).Op(kOpMakeArray).Push(I(0)).Op(kOpReadMember);
       };
       TraceCompare(a, first, ReadN, kOpIdentical);
       a.Push(S("list"));
       ReadN(a);
       a.Push(I(1)).Op(kOpMakeArray).Op(kOpWriteVariable);
       auto element = [](ActionAssembler& b) {
         Read(b, "list");
         b.Push(I(0)).Op(kOpReadMember);
       };
       TraceCompare(a, element, element, kOpEquals);
       TraceCompare(a, element, ZeroByZero, kOpEquals);
     },
     "true\ntrue\nfalse\n"},
    {"switch (n) { case 0/0: case n: }, twice in a loop", 8,
     [](ActionAssembler& a) {
       StoreNaN(a);
       RegisterLoop(a, 2, [](ActionAssembler& b) {
         // The switch keeps its value in a register and tries each case
         // with the strict equality.
         ReadN(b);
         b.CopyToRegister(0).Op(kOpDrop);
         auto computed = b.NewLabel();
         auto same = b.NewLabel();
         auto end = b.NewLabel();
         b.Push(R(0));
         ZeroByZero(b);
         b.Op(kOpIdentical).JumpIf(computed);
         b.Push(R(0));
         ReadN(b);
         b.Op(kOpIdentical).JumpIf(same);
         b.Push(S("default")).Op(kOpTrace).Jump(end);
         b.Place(computed);
         b.Push(S("case 0/0")).Op(kOpTrace).Jump(end);
         b.Place(same);
         b.Push(S("case n")).Op(kOpTrace);
         b.Place(end);
       });
     },
     "case n\ncase n\n"},
    {"a parameter compared with itself, by name and in a register", 8,
     [](ActionAssembler& a) {
       StoreNaN(a);
       a.BeginFunction("byName", {"p"});
       Read(a, "p");
       Read(a, "p");
       a.Op(kOpIdentical).Op(kOpReturn).EndFunction();
       Call(a, "byName", {});
       a.Op(kOpDrop);  // a first call, then one with n
       ReadN(a);
       a.Push({I(1), S("byName")}).Op(kOpCallNamed).Op(kOpTrace);
       ReadN(a);
       a.Push({I(1), S("byName")}).Op(kOpCallNamed).Op(kOpTrace);
       a.BeginFunctionEx("inRegister", 2, kSuppressThis | kSuppressArguments | kSuppressSuper, {{"p", 1}});
       a.Push({R(1), R(1)}).Op(kOpEquals).Op(kOpReturn).EndFunction();
       for (int i = 0; i < 2; ++i) {
         ReadN(a);
         a.Push({I(1), S("inRegister")}).Op(kOpCallNamed).Op(kOpTrace);
       }
     },
     "true\ntrue\ntrue\ntrue\n"},
    {"the equality of movies below version 6", 5,
     [](ActionAssembler& a) {
       StoreNaN(a);
       TraceCompare(a, ReadN, ReadN, kOpEquals);
       TraceCompare(a, ZeroByZero, ZeroByZero, kOpEquals);
     },
     "true\nfalse\n"},
};

TEST(NanIdentityTest, AValueReadTwiceIsEqualToItselfOnEveryRoad) {
  for (const IdentityCase& c : kCases) {
    ActionAssembler a;
    c.write(a);
    ExpectLikeTheFullLoop(a.End().Finish(), c.version, c.trace, c.what);
  }
}

}  // namespace
}  // namespace vxm::test
