// Variable and member reads and writes run inside a pre-decoded stretch by
// their handlers in place: each frame loop below runs with the fast paths on
// and off, and both runs must agree and trace what the program means, also
// when the handler calls a getter, setter or watcher that changes what the
// loop reads next, throws, or ends the frame.
#include <gtest/gtest.h>

#include "inline_programs.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;
using namespace inline_text;

struct StretchCase {
  const char* what;
  int version;
  void (*write)(ActionAssembler&);
  const char* trace;
};

const StretchCase kCases[] = {
    {"a member gains a getter mid-loop, then loses the member", 7,
     [](ActionAssembler& a) {
       a.Push({S("o"), S("v"), S("own"), I(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       Loop(a, 4, [](ActionAssembler& b) {
         TraceMember(b, "o", "v");
         When(b, 1, [](ActionAssembler& c) {
           c.Push(PushItem::Null()).BeginFunction("", {}).Push(S("got")).Op(kOpReturn).EndFunction();
           c.Push(S("v"));
           CallMethod(c, "o", "addProperty", 3);
         });
         When(b, 2, [](ActionAssembler& c) { c.Push(S("o")).Op(kOpReadVariable).Push(S("v")).Op(kOpDeleteMember).Op(kOpDrop); });
       });
     },
     "own\nown\ngot\n"},  // trace writes nothing for undefined
    {"a watcher on a timeline variable written in the loop changes what is stored", 6,
     [](ActionAssembler& a) {
       Write(a, "s", I(0));
       // _root.watch("s", function (p, o, n) { trace(n); return n * 10; })
       a.BeginFunction("", {"p", "o", "n"});
       Read(a, "n");
       a.Op(kOpTrace);
       Read(a, "n");
       a.Push(I(10)).Op(kOpNumMultiply).Op(kOpReturn);
       a.EndFunction();
       a.Push(S("s"));
       CallMethod(a, "_root", "watch", 2);
       Loop(a, 3, [](ActionAssembler& b) {
         b.Push({S("s"), S("s")}).Op(kOpReadVariable).Push(I(1)).Op(kOpAdd).Op(kOpWriteVariable);
       });
       Read(a, "s");
       a.Op(kOpTrace);
     },
     "1\n11\n111\n1110\n"},
    {"a getter that throws on the third read ends the frame quietly", 7,
     [](ActionAssembler& a) {
       a.Push({S("o"), I(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       a.Push(PushItem::Null()).BeginFunction("", {});
       Read(a, "i");
       a.Push(I(2)).Op(kOpEquals).Op(kOpLogicalNot);
       auto fine = a.NewLabel();
       a.JumpIf(fine).Push(S("thrown")).Op(kOpThrow);
       a.Place(fine);
       Read(a, "i");
       a.Op(kOpReturn);
       a.EndFunction();
       a.Push(S("v"));
       CallMethod(a, "o", "addProperty", 3);
       Loop(a, 5, [](ActionAssembler& b) { TraceMember(b, "o", "v"); });
       a.Push(S("after")).Op(kOpTrace);
     },
     "0\n1\n"},
    {"a setter writes another variable the loop reads next", 7,
     [](ActionAssembler& a) {
       Write(a, "seen", I(0));
       a.Push({S("o"), I(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       // o.addProperty("v", function () { return seen; }, function (x) { seen = x + 100; })
       a.BeginFunction("", {"x"});
       a.Push(S("seen"));
       Read(a, "x");
       a.Push(I(100)).Op(kOpAdd).Op(kOpWriteVariable);
       a.EndFunction();
       a.BeginFunction("", {});
       Read(a, "seen");
       a.Op(kOpReturn);
       a.EndFunction();
       a.Push(S("v"));
       CallMethod(a, "o", "addProperty", 3);
       Loop(a, 3, [](ActionAssembler& b) {
         Read(b, "o");
         b.Push(S("v"));
         Read(b, "i");
         b.Op(kOpWriteMember);
         TraceMember(b, "o", "v");
         Read(b, "seen");
         b.Op(kOpTrace);
       });
     },
     "100\n100\n101\n101\n102\n102\n"},
    {"a clip property read and written in the loop", 6,
     [](ActionAssembler& a) {
       Loop(a, 3, [](ActionAssembler& b) {
         Read(b, "_root");
         b.Push(S("_x"));
         Read(b, "i");
         b.Push(I(5)).Op(kOpNumMultiply).Op(kOpWriteMember);
         TraceMember(b, "_root", "_x");
       });
     },
     "0\n5\n10\n"},
};

TEST(StretchVariableOpsTest, VariableAndMemberOpsInAStretchAgreeWithTheFullLoop) {
  for (const StretchCase& c : kCases) {
    ActionAssembler a;
    c.write(a);
    ExpectLikeTheFullLoop(a.End().Finish(), c.version, c.trace, c.what);
  }
}

}  // namespace
}  // namespace vxm::test
