// Only the objects that a kept answer passed or keeps an entry of move the
// name-lookup epoch when they change or die: a new object's first members
// (a constructor's this, an object literal, a new array) leave every kept
// answer standing. The programs below change kept and unkept objects
// mid-loop and must run alike with the fast paths on and off.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/memory/garbage_collector.h"
#include "core/script/name_lookup_epoch.h"
#include "pool_programs.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;

// object.member = value (pool names, a pushed value).
void SetMember(ActionAssembler& a, const char* object, const char* member, PushItem value) {
  ReadName(a, object);
  a.Push({N(member), value}).Op(kOpWriteMember);
}

// object.member = the value of the variable `from`.
void SetMemberFrom(ActionAssembler& a, const char* object, const char* member, const char* from) {
  ReadName(a, object);
  a.Push(N(member));
  ReadName(a, from);
  a.Op(kOpWriteMember);
}

void TraceTypeOfMember(ActionAssembler& a, const char* object, const char* member) {
  ReadMemberOf(a, object, member);
  a.Op(kOpTypeName).Op(kOpTrace);
}

const PoolProgram kCases[] = {
    {"members of new objects leave the kept answers standing and right", 7,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(0));
       Loop(a, 4, [](ActionAssembler& b) {
         b.Push({N("p"), I(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
         SetMemberFrom(b, "p", "x", "i");
         TraceMemberOf(b, "p", "x");
         AddToMember(b, "o", "a", 1);
         TraceMemberOf(b, "o", "a");
       });
     },
     "0\n1\n1\n2\n2\n3\n3\n4\n"},
    {"a kept object gaining members mid-loop moves its entries", 6,
     [](ActionAssembler& a) {
       MakeObject(a, "o", "a", I(1));
       Loop(a, 4, [](ActionAssembler& b) {
         AddToMember(b, "o", "a", 1);
         TraceMemberOf(b, "o", "a");
         When(b, 1, [](ActionAssembler& c) {
           for (const char* m : {"c", "v", "x", "k", "t", "s", "f"}) SetMember(c, "o", m, I(9));
         });
       });
       TraceMemberOf(a, "o", "f");
     },
     "2\n3\n4\n5\n9\n"},
    {"a prototype given the member mid-loop answers what the object lacks", 7,
     [](ActionAssembler& a) {
       a.Push({N("proto"), I(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       a.Push({N("o"), I(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       SetMemberFrom(a, "o", "__proto__", "proto");
       Loop(a, 3, [](ActionAssembler& b) {
         TraceTypeOfMember(b, "o", "v");
         When(b, 1, [](ActionAssembler& c) { SetMember(c, "proto", "v", S("got")); });
       });
     },
     "undefined\nundefined\nstring\n"},
    {"a with-object given the name mid-loop answers before the timeline", 6,
     [](ActionAssembler& a) {
       a.Push({N("v"), S("timeline")}).Op(kOpWriteVariable);
       a.Push({N("other"), I(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       ReadName(a, "other");
       a.BeginWith();
       Loop(a, 3, [](ActionAssembler& b) {
         ReadName(b, "v");
         b.Op(kOpTrace);
         When(b, 1, [](ActionAssembler& c) { SetMember(c, "other", "v", S("with")); });
       });
       a.EndWith();
     },
     "timeline\ntimeline\nwith\n"},
    {"objects made by a constructor and read at once", 7,
     [](ActionAssembler& a) {
       a.BeginFunction("A", {"v"});
       a.Push(S("this")).Op(kOpReadVariable).Push(N("x"));
       ReadName(a, "v");
       a.Op(kOpWriteMember).EndFunction();
       a.Push({N("s"), I(0)}).Op(kOpWriteVariable);
       Loop(a, 5, [](ActionAssembler& b) {
         b.Push({N("s"), N("s")}).Op(kOpReadVariable);
         ReadName(b, "i");
         b.Push({I(1), N("A")}).Op(kOpConstructNamed).Push(N("x")).Op(kOpReadMember).Op(kOpAdd).Op(kOpWriteVariable);
       });
       ReadName(a, "s");
       a.Op(kOpTrace);
     },
     "10\n"},
    {"a kept object dies and a new one takes the variable", 7,
     [](ActionAssembler& a) {
       Loop(a, 4, [](ActionAssembler& b) {
         b.Push({N("o"), N("a")});
         ReadName(b, "i");
         b.Push(I(1)).Op(kOpMakeObject).Op(kOpWriteVariable);
         TraceMemberOf(b, "o", "a");
         AddToMember(b, "o", "a", 10);
         TraceMemberOf(b, "o", "a");
       });
     },
     "0\n10\n1\n11\n2\n12\n3\n13\n"},
    {"a new array filled and read while a timeline variable is kept", 7,
     [](ActionAssembler& a) {
       a.Push({N("s"), I(0)}).Op(kOpWriteVariable);
       a.Push({N("arr"), I(0)}).Op(kOpMakeArray).Op(kOpWriteVariable);
       Loop(a, 5, [](ActionAssembler& b) {
         ReadName(b, "arr");
         ReadName(b, "i");
         ReadName(b, "i");
         b.Push(I(3)).Op(kOpNumMultiply).Op(kOpWriteMember);
         b.Push({N("s"), N("s")}).Op(kOpReadVariable);
         ReadName(b, "arr");
         ReadName(b, "i");
         b.Op(kOpReadMember).Op(kOpAdd).Op(kOpWriteVariable);
       });
       ReadName(a, "s");
       a.Op(kOpTrace);
       TraceMemberOf(a, "arr", "length");
     },
     "30\n5\n"},
};

TEST(KeptObjectTest, ChangesOfKeptAndNewObjectsAgreeWithTheFullLoop) { ExpectProgramsLikeTheFullLoop(kCases); }

// s = 0; for (i = 0; i < turns; i++) { s = s + i; new A(i); } trace(s), where
// A sets this.x from its parameter.
tools::Bytes ConstructingLoop(int turns) {
  ActionAssembler a;
  StartPool(a);
  a.BeginFunction("A", {"v"});
  ReadName(a, "this");
  a.Push(N("x"));
  ReadName(a, "v");
  a.Op(kOpWriteMember).EndFunction();
  a.Push({N("s"), I(0)}).Op(kOpWriteVariable);
  Loop(a, turns, [](ActionAssembler& b) {
    b.Push({N("s"), N("s")}).Op(kOpReadVariable);
    ReadName(b, "i");
    b.Op(kOpAdd).Op(kOpWriteVariable);
    ReadName(b, "i");
    b.Push({I(1), N("A")}).Op(kOpConstructNamed).Op(kOpDrop);
  });
  ReadName(a, "s");
  a.Op(kOpTrace);
  return a.End().Finish();
}

// Below version 7 a constructed object gets its hidden constructor link;
// an object no kept answer has passed takes it without moving the lookup
// epoch, so the loop's kept answers stand from one construction to the
// next. Version 7 gives no such link and is the yardstick.
TEST(KeptObjectTest, ConstructionsLeaveTheLookupEpochStandingInEveryVersion) {
  auto epochMoves = [](int turns, int version) {
    uint64_t before = NameLookupEpoch();
    std::string trace;
    RunBlockAndLook(ConstructingLoop(turns), version, false, [&](DifferentialPlayer& player) {
      trace = player.trace;
      return std::string();
    });
    EXPECT_EQ(trace, std::to_string(turns * (turns - 1) / 2) + "\n") << "version " << version;
    return NameLookupEpoch() - before;
  };
  constexpr int kFew = 4, kMany = 64;
  for (int version : {5, 6, 7}) {
    ExpectLikeTheFullLoop(ConstructingLoop(kFew), version, "6\n", "a constructing loop");
    // Under the collector's stress mode every sweep of names moves it too.
    if (GcStressSettings().on) continue;
    uint64_t extra = epochMoves(kMany, version) - epochMoves(kFew, version);
    EXPECT_LT(extra, uint64_t{kMany - kFew}) << "version " << version;
  }
}

}  // namespace
}  // namespace vxm::test
