// x = x op y on variables read by name, written straight back: a fused
// operation of the pre-decoded stretch computes it from the names' kept
// answers. Each program below runs with the fast paths on and off; both runs
// must agree and trace what the program means, also when the variable gets
// a watcher or a getter mid-loop, is deleted, is found on a with object,
// holds a string or an object with valueOf, takes a register that comes to
// hold a string, leaves the inline integers,
// turns into -0 or NaN, subtracts doubles, or is named in another case.
#include <gtest/gtest.h>

#include <limits>

#include "core/memory/garbage_collector.h"
#include "pool_programs.h"
#include "tests/tools/case_shard.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;

// name = name op operand (operand a pool name read by name, or a push entry).
void Update(ActionAssembler& a, const char* name, uint8_t op, PushItem operand, bool byName) {
  a.Push({N(name), N(name)}).Op(kOpReadVariable).Push(operand);
  if (byName) a.Op(kOpReadVariable);
  a.Op(op).Op(kOpWriteVariable);
}
void AddName(ActionAssembler& a, const char* name, const char* other) {
  Update(a, name, kOpAdd, N(other), true);
}
// name++ or name--
void Step(ActionAssembler& a, const char* name, uint8_t op) {
  a.Push({N(name), N(name)}).Op(kOpReadVariable).Op(op).Op(kOpWriteVariable);
}
void TraceName(ActionAssembler& a, const char* name) {
  ReadName(a, name);
  a.Op(kOpTrace);
}

const PoolProgram kCases[] = {
    {"s = s + i, then a watcher on s from the third turn", 6,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(0)}).Op(kOpWriteVariable);
       Loop(a, 4, [](ActionAssembler& b) {
         AddName(b, "s", "i");
         When(b, 1, [](ActionAssembler& c) {
           // _root.watch("s", function (p, old, n) { trace(n); return n * 10; })
           c.BeginFunction("", {"p", "old", "n"}).Push(S("n")).Op(kOpReadVariable).Op(kOpTrace);
           c.Push(S("n")).Op(kOpReadVariable).Push(I(10)).Op(kOpNumMultiply).Op(kOpReturn).EndFunction();
           c.Push(N("s"));
           CallMethodOf(c, "_root", "watch", 2);
         });
       });
       TraceName(a, "s");
     },
     "3\n33\n330\n"},
    {"a getter and setter installed on the variable mid-loop take its reads and writes", 7,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(0)}).Op(kOpWriteVariable);
       a.Push({N("t"), I(0)}).Op(kOpWriteVariable);
       Loop(a, 4, [](ActionAssembler& b) {
         Update(b, "s", kOpAdd, I(1), false);
         When(b, 1, [](ActionAssembler& c) {
           // _root.addProperty("s", function () { return 100; }, function (x) { t = x; })
           c.BeginFunction("", {"x"}).Push(N("t")).Push(S("x")).Op(kOpReadVariable).Op(kOpWriteVariable);
           c.EndFunction();
           c.BeginFunction("", {}).Push(I(100)).Op(kOpReturn).EndFunction();
           c.Push(N("s"));
           CallMethodOf(c, "_root", "addProperty", 3);
         });
       });
       TraceName(a, "s");
       TraceName(a, "t");
     },
     "100\n101\n"},
    {"the variable deleted mid-loop starts again from undefined", 6,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(10)}).Op(kOpWriteVariable);
       Loop(a, 4, [](ActionAssembler& b) {
         Step(b, "s", kOpIncrement);
         When(b, 1, [](ActionAssembler& c) { c.Push(N("s")).Op(kOpDeleteVariable).Op(kOpDrop); });
       });
       TraceName(a, "s");
     },
     "2\n"},
    {"from version 7 a deleted variable gives NaN", 7,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(10)}).Op(kOpWriteVariable);
       Loop(a, 4, [](ActionAssembler& b) {
         Update(b, "s", kOpNumAdd, I(1), false);
         When(b, 1, [](ActionAssembler& c) { c.Push(N("s")).Op(kOpDeleteVariable).Op(kOpDrop); });
       });
       TraceName(a, "s");
     },
     "NaN\n"},
    {"a with object that gets the variable mid-loop takes it", 6,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(0)}).Op(kOpWriteVariable);
       MakeObject(a, "o", "a", I(0));
       ReadName(a, "o");
       a.BeginWith();
       Loop(a, 4, [](ActionAssembler& b) {
         Update(b, "s", kOpAdd, I(1), false);
         When(b, 1, [](ActionAssembler& c) {
           ReadName(c, "o");
           c.Push({N("s"), I(100)}).Op(kOpWriteMember);
         });
       });
       a.EndWith();
       TraceName(a, "s");
       TraceMemberOf(a, "o", "s");
     },
     "2\n102\n"},
    {"past the inline integers the sum is a double; -0 is stored as the integer 0 and NaN stays NaN", 6,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(kMaxInlineInt - 2)}).Op(kOpWriteVariable);
       a.Push({N("x"), PushItem::Double(-0.0)}).Op(kOpWriteVariable);
       a.Push({N("t"), I(100)}).Op(kOpWriteVariable);
       a.Push({N("v"), PushItem::Double(std::numeric_limits<double>::quiet_NaN())}).Op(kOpWriteVariable);
       Loop(a, 4, [](ActionAssembler& b) {
         Step(b, "s", kOpIncrement);
         Update(b, "x", kOpNumMultiply, I(1), false);
         Update(b, "v", kOpNumSubtract, N("i"), true);
         Update(b, "t", kOpNumSubtract, N("i"), true);
       });
       TraceName(a, "s");
       TraceName(a, "t");
       // 1 / x: Infinity, as an integral result is stored as an integer
       a.Push(I(1));
       ReadName(a, "x");
       a.Op(kOpNumDivide).Op(kOpTrace);
       TraceName(a, "v");
     },
     "268435457\n94\nInfinity\nNaN\n"},
    {"a string variable concatenates and an object's valueOf runs every turn", 6,
     [](ActionAssembler& a) {
       a.Push({N("s"), S("x")}).Op(kOpWriteVariable);
       // o = {valueOf: function () { trace("v"); return 5; }}
       a.Push({N("o"), N("valueOf")});
       a.BeginFunction("", {}).Push(S("v")).Op(kOpTrace).Push(I(5)).Op(kOpReturn).EndFunction();
       a.Push(I(1)).Op(kOpMakeObject).Op(kOpWriteVariable);
       a.Push({N("t"), I(0)}).Op(kOpWriteVariable);
       Loop(a, 2, [](ActionAssembler& b) {
         AddName(b, "s", "i");
         AddName(b, "t", "o");
       });
       TraceName(a, "s");
       TraceName(a, "t");
     },
     "v\nv\nx01\n10\n"},
    {"a register operand: numbers add, a string it holds later concatenates", 6,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(0)}).Op(kOpWriteVariable);
       a.Push(I(5)).CopyToRegister(1).Op(kOpDrop);
       Loop(a, 4, [](ActionAssembler& b) {
         Update(b, "s", kOpAdd, PushItem::Register(1), false);
         When(b, 1, [](ActionAssembler& c) { c.Push(S("z")).CopyToRegister(1).Op(kOpDrop); });
       });
       TraceName(a, "s");
     },
     "10zz\n"},
    {"below version 7 S is s", 6,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(1)}).Op(kOpWriteVariable);
       Loop(a, 3, [](ActionAssembler& b) { AddName(b, "S", "i"); });
       TraceName(a, "s");
     },
     "4\n"},
    {"from version 7 S is a variable of its own", 8,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(1)}).Op(kOpWriteVariable);
       a.Push({N("S"), I(0)}).Op(kOpWriteVariable);
       Loop(a, 3, [](ActionAssembler& b) { AddName(b, "S", "i"); });
       TraceName(a, "s");
       TraceName(a, "S");
     },
     "1\n3\n"},
    {"a double counter steps as a double; a parameter by name is stepped in its call", 6,
     [](ActionAssembler& a) {
       a.Push({N("s"), PushItem::Double(0.5)}).Op(kOpWriteVariable);
       // function f(v) { v = v + 1; v = v + 1; return v; }
       a.BeginFunction("f", {"v"});
       Update(a, "v", kOpAdd, I(1), false);
       Update(a, "v", kOpAdd, I(1), false);
       ReadName(a, "v");
       a.Op(kOpReturn).EndFunction();
       Loop(a, 3, [](ActionAssembler& b) {
         Step(b, "s", kOpDecrement);
         b.Push({N("t"), I(5), I(1), N("f")}).Op(kOpCallNamed).Op(kOpWriteVariable);
       });
       TraceName(a, "s");
       TraceName(a, "t");
     },
     "-2.5\n7\n"},
    {"a double less a double, by name or pushed, and an integer less a double keep their order", 6,
     [](ActionAssembler& a) {
       a.Push({N("k"), PushItem::Double(10.5)}).Op(kOpWriteVariable);
       a.Push({N("x"), PushItem::Double(10.5)}).Op(kOpWriteVariable);
       a.Push({N("a"), PushItem::Double(2.75)}).Op(kOpWriteVariable);
       a.Push({N("s"), I(3)}).Op(kOpWriteVariable);
       a.Push({N("v"), PushItem::Double(0.25)}).Op(kOpWriteVariable);
       Loop(a, 4, [](ActionAssembler& b) {
         Update(b, "k", kOpNumSubtract, N("a"), true);
         Update(b, "x", kOpNumSubtract, PushItem::Double(2.75), false);
         Update(b, "s", kOpNumSubtract, N("v"), true);
       });
       TraceName(a, "k");
       TraceName(a, "x");
       TraceName(a, "s");
     },
     "-0.5\n-0.5\n2\n"},
};

TEST(NameArithmeticTest, NameUpdatesAgreeWithTheFullLoop) { ExpectProgramsLikeTheFullLoop(kCases); }

// Random loops of updates by name and by member on values of every kind
// (integers and doubles at their boundaries, NaN, texts that convert, an
// object whose valueOf runs script) agree with the full loop.
TEST(NameArithmeticTest, RandomUpdatesOfEveryKindAgreeWithTheFullLoop) {
  // Under the collector's stress mode every allocation runs a marking step:
  // a few programs per version keep the run short.
  const uint64_t kSeeds = GcStressSettings().on ? 2 : 60;
  CaseShard shard;
  for (int version : {5, 6, 7, 10}) {
    for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
      if (!shard.Takes()) continue;
      RandomProgram program(seed * 6151 + static_cast<uint64_t>(version), version);
      tools::Bytes block = program.BuildUpdates();
      std::string fast = RunAndDescribe(block, version, false);
      std::string full = RunAndDescribe(block, version, true);
      ASSERT_EQ(fast, full) << "version " << version << ", seed " << seed << "\n" << program.listing();
    }
  }
}

}  // namespace
}  // namespace vxm::test
