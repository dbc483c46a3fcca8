// Member reads and writes in a pre-decoded stretch keep the entry they found
// for the next turn of a loop. Each program below changes, mid-loop, what a
// kept entry stands for (a watcher, a getter, a deletion, a read-only flag,
// a prototype's getter behind a deleted member, the case rule, a clip that
// is renamed or removed, objects made and dropped every turn); it runs with
// the fast paths on and off, and both runs must agree and trace what the
// program means. Names come from the constant pool, as compilers write
// them: only interned names reach the kept answers.
#include <gtest/gtest.h>

#include "call_program.h"
#include "pool_programs.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;

const PoolProgram kCases[] = {
    {"a watcher set on the member mid-loop changes the writes after it", 6,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(0));
       Loop(a, 4, [](ActionAssembler& b) {
         AddToMember(b, "o", "a", 1);
         TraceMemberOf(b, "o", "a");
         When(b, 1, [](ActionAssembler& c) {
           // o.watch("a", function (p, old, n) { return n * 10; })
           c.BeginFunction("", {"p", "old", "n"}).Push(S("n")).Op(kOpReadVariable).Push(I(10)).Op(kOpNumMultiply);
           c.Op(kOpReturn).EndFunction();
           c.Push(N("a"));
           CallMethodOf(c, "o", "watch", 2);
         });
       });
     },
     "1\n2\n30\n310\n"},
    {"a getter installed on the member mid-loop answers the reads after it", 7,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(0));
       Loop(a, 4, [](ActionAssembler& b) {
         TraceMemberOf(b, "o", "a");
         ReadName(b, "o");
         b.Push(N("a"));
         ReadName(b, "i");
         b.Op(kOpWriteMember);
         When(b, 1, [](ActionAssembler& c) {
           c.Push(PushItem::Null()).BeginFunction("", {}).Push(N("got")).Op(kOpReturn).EndFunction();
           c.Push(N("a"));
           CallMethodOf(c, "o", "addProperty", 3);
         });
       });
     },
     "0\n0\ngot\ngot\n"},
    {"the member deleted mid-loop reads as missing until it is written again", 6,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(5));
       Loop(a, 4, [](ActionAssembler& b) {
         TraceMemberOf(b, "o", "a");
         When(b, 1, [](ActionAssembler& c) { ReadName(c, "o"); c.Push(N("a")).Op(kOpDeleteMember).Op(kOpDrop); });
         When(b, 2, [](ActionAssembler& c) {
           ReadName(c, "o");
           c.Push({N("a"), N("back")}).Op(kOpWriteMember);
         });
       });
     },
     "5\n5\nback\n"},  // trace writes nothing for undefined
    {"the member made read-only mid-loop keeps its value", 6,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(0));
       Loop(a, 4, [](ActionAssembler& b) {
         AddToMember(b, "o", "a", 1);
         TraceMemberOf(b, "o", "a");
         When(b, 1, [](ActionAssembler& c) {
           // XSSetPropFlags(o, "a", 4)
           c.Push({I(4), N("a")});
           ReadName(c, "o");
           c.Push({I(3), N("XSSetPropFlags")}).Op(kOpCallNamed).Op(kOpDrop);
         });
       });
     },
     "1\n2\n2\n2\n"},
    {"the object's entries move to a larger array mid-loop", 6,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(1));
       Loop(a, 4, [](ActionAssembler& b) {
         TraceMemberOf(b, "o", "a");
         When(b, 1, [](ActionAssembler& c) {
           for (const char* m : {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "m11", "m12"}) {
             ReadName(c, "o");
             c.Push({S(m), I(0)}).Op(kOpWriteMember);
           }
           ReadName(c, "o");
           c.Push({N("a"), I(99)}).Op(kOpWriteMember);
         });
       });
     },
     "1\n1\n99\n99\n"},
    {"a prototype's getter answers once the own member that hid it is deleted", 7,
     [](ActionAssembler& a) {
       a.Push({N("p"), I(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       a.Push(PushItem::Null()).BeginFunction("", {}).Push(N("proto")).Op(kOpReturn).EndFunction();
       a.Push(N("a"));
       CallMethodOf(a, "p", "addProperty", 3);
       MakeObject(a, "o", "a", I(1));
       ReadName(a, "o");
       a.Push(N("__proto__"));
       ReadName(a, "p");
       a.Op(kOpWriteMember);
       Loop(a, 3, [](ActionAssembler& b) {
         TraceMemberOf(b, "o", "a");
         When(b, 1, [](ActionAssembler& c) { ReadName(c, "o"); c.Push(N("a")).Op(kOpDeleteMember).Op(kOpDrop); });
       });
     },
     "1\n1\nproto\n"},
    {"below version 7 A names the member a", 6,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(1));
       Loop(a, 3, [](ActionAssembler& b) {
         AddToMember(b, "o", "A", 1);
         TraceMemberOf(b, "o", "a");
       });
     },
     "2\n3\n4\n"},
    {"from version 7 A is a member of its own", 7,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(1));
       Loop(a, 3, [](ActionAssembler& b) {
         AddToMember(b, "o", "A", 1);
         TraceMemberOf(b, "o", "a");
         TraceMemberOf(b, "o", "A");
       });
     },
     "1\nNaN\n1\nNaN\n1\nNaN\n"},
    {"a member of a clip read through its reference while the clip is renamed, then removed", 6,
     [](ActionAssembler& a) {
       // c = _root.createEmptyMovieClip("mc", 1); c.v = 7
       a.Push(N("c"));
       a.Push({I(1), N("mc")});
       CallMethodOf(a, "_root", "createEmptyMovieClip", 2);
       a.Push(N("mc")).Op(kOpReadVariable).Op(kOpWriteVariable);
       ReadName(a, "c");
       a.Push({N("v"), I(7)}).Op(kOpWriteMember);
       Loop(a, 4, [](ActionAssembler& b) {
         TraceMemberOf(b, "c", "v");
         AddToMember(b, "c", "v", 1);
         When(b, 1, [](ActionAssembler& c) {
           ReadName(c, "c");
           c.Push({N("_name"), N("other")}).Op(kOpWriteMember);
         });
         When(b, 2, [](ActionAssembler& c) { CallMethodOf(c, "c", "removeMovieClip", 0); });
       });
     },
     "7\n8\n9\n"},
    {"a with-scope around the loop", 6,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(0));
       ReadName(a, "o");
       a.BeginWith();
       Loop(a, 3, [](ActionAssembler& b) {
         AddToMember(b, "o", "a", 1);
         ReadName(b, "a");
         b.Op(kOpTrace);
       });
       a.EndWith();
     },
     "1\n2\n3\n"},
    {"a new object every turn, read and dropped", 6,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(0)}).Op(kOpWriteVariable);
       Loop(a, 300, [](ActionAssembler& b) {
         b.Push(N("x"));
         b.Push({N("a"), N("i")}).Op(kOpReadVariable).Push(I(1)).Op(kOpMakeObject).Op(kOpWriteVariable);
         b.Push(N("s"));
         ReadName(b, "s");
         ReadMemberOf(b, "x", "a");
         b.Op(kOpAdd).Op(kOpWriteVariable);
       });
       ReadName(a, "s");
       a.Op(kOpTrace);
     },
     "44850\n"},
    {"below version 7 an array's member named by a leading number keeps its length up", 6,
     [](ActionAssembler& a) {
       a.Push({N("arr"), I(0)}).Op(kOpMakeArray).Op(kOpWriteVariable);
       Loop(a, 4, [](ActionAssembler& b) {
         // arr["5x"] = i; trace(arr.length); arr.length = 0
         ReadName(b, "arr");
         b.Push(N("5x"));
         ReadName(b, "i");
         b.Op(kOpWriteMember);
         TraceMemberOf(b, "arr", "length");
         ReadName(b, "arr");
         b.Push({N("length"), I(0)}).Op(kOpWriteMember);
       });
     },
     "6\n6\n6\n6\n"},
};

TEST(MemberSiteTest, KeptMemberAnswersAgreeWithTheFullLoop) { ExpectProgramsLikeTheFullLoop(kCases); }

// A version 6 movie hands its object to a function of a version 8 movie on
// level 1: each keeps its own case rule for the same members, call after call.
TEST(MemberSiteTest, AVersion6MovieAndAVersion8FunctionShareAnObject) {
  CallScenario scenario;
  scenario.version1 = 8;
  {
    // function bump(o) { for (k = 0; k < 3; k++) o.a = o.a + 1; trace(o.a); trace(o.A + 0); }
    ActionAssembler a;
    StartPool(a);
    a.BeginFunction("bump", {"o"});
    a.Push({N("k"), I(0)}).Op(kOpWriteVariable);
    auto top = a.NewLabel();
    auto done = a.NewLabel();
    a.Place(top);
    ReadName(a, "k");
    a.Push(I(3)).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
    AddToMember(a, "o", "a", 1);
    a.Push({N("k"), N("k")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpWriteVariable).Jump(top);
    a.Place(done);
    TraceMemberOf(a, "o", "a");
    ReadMemberOf(a, "o", "A");
    a.Push(I(0)).Op(kOpAdd).Op(kOpTrace);
    a.EndFunction();
    scenario.level1 = a.End().Finish();
  }
  scenario.version0 = 6;
  {
    // x = {a: 1}; twice: _level1.bump(x); three times x.A = x.A + 10; trace(x.a)
    ActionAssembler a;
    StartPool(a);
    MakeObject(a, "x", "a", I(1));
    for (int round = 0; round < 2; ++round) {
      ReadName(a, "x");
      CallMethodOf(a, "_level1", "bump", 1);
      Loop(a, 3, [](ActionAssembler& b) { AddToMember(b, "x", "A", 10); });
      TraceMemberOf(a, "x", "a");
    }
    scenario.level0 = a.End().Finish();
  }
  std::string fast = RunScenario(scenario, false);
  std::string full = RunScenario(scenario, true);
  EXPECT_EQ(fast, full);
  EXPECT_EQ(full.rfind("trace:\n4\nNaN\n34\n37\nNaN\n67\nstack:", 0), 0u) << full;
}

}  // namespace
}  // namespace vxm::test
