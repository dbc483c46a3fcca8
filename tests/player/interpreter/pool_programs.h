// Programs whose names come from the block's constant pool, as compilers
// write them: the instructions then see interned names, which the kept
// answers of the fast roads need. Small writers of the instructions the
// differential tables use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "differential_cases.h"
#include "tests/tools/case_shard.h"

namespace vxm::test {

inline constexpr const char* kPool[] = {
    "o",     "a",     "i",       "watch", "addProperty", "p",     "__proto__", "XSSetPropFlags", "_root", "createEmptyMovieClip",
    "mc",    "c",     "v",       "_name", "removeMovieClip", "A", "x",         "s",              "arr",   "length",
    "got",   "proto", "back",    "other", "5x",          "t",     "valueOf",   "f",              "S",     "watched",
    "bump",  "_level1", "k",       "this"};

inline tools::PushItem N(const char* name) {
  auto found = std::find_if(std::begin(kPool), std::end(kPool), [&](const char* p) { return std::string(p) == name; });
  EXPECT_NE(found, std::end(kPool)) << name;
  return tools::PushItem::Constant(static_cast<uint16_t>(found - std::begin(kPool)));
}

inline void StartPool(tools::ActionAssembler& a) {
  a.ConstantPool(std::vector<std::string>(std::begin(kPool), std::end(kPool)));
}

inline void ReadName(tools::ActionAssembler& a, const char* name) { a.Push(N(name)).Op(kOpReadVariable); }
// object.member on the stack.
inline void ReadMemberOf(tools::ActionAssembler& a, const char* object, const char* member) {
  ReadName(a, object);
  a.Push(N(member)).Op(kOpReadMember);
}
inline void TraceMemberOf(tools::ActionAssembler& a, const char* object, const char* member) {
  ReadMemberOf(a, object, member);
  a.Op(kOpTrace);
}
// object.member = object.member + step
inline void AddToMember(tools::ActionAssembler& a, const char* object, const char* member, int step) {
  ReadName(a, object);
  a.Push(N(member));
  ReadMemberOf(a, object, member);
  a.Push(I(step)).Op(kOpAdd).Op(kOpWriteMember);
}
// object = {member: value}
inline void MakeObject(tools::ActionAssembler& a, const char* object, const char* member, tools::PushItem value) {
  a.Push({N(object), N(member), value, I(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
}
// object.method(...) with argc arguments pushed before (the last first); the result dropped.
inline void CallMethodOf(tools::ActionAssembler& a, const char* object, const char* method, int argc) {
  a.Push(I(argc));
  ReadName(a, object);
  a.Push(N(method)).Op(kOpCallMember).Op(kOpDrop);
}

// for (i = 0; i < count; i++) { body }, i on the timeline.
template <class Body>
void Loop(tools::ActionAssembler& a, int count, Body body) {
  a.Push({N("i"), I(0)}).Op(kOpWriteVariable);
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.Place(top);
  ReadName(a, "i");
  a.Push(I(count)).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
  body(a);
  a.Push({N("i"), N("i")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpWriteVariable).Jump(top);
  a.Place(done);
}

// if (i == n) { then }
template <class Then>
void When(tools::ActionAssembler& a, int n, Then then) {
  auto skip = a.NewLabel();
  ReadName(a, "i");
  a.Push(I(n)).Op(kOpEquals).Op(kOpLogicalNot).JumpIf(skip);
  then(a);
  a.Place(skip);
}

// A program of a table: what it shows, the movie version it runs in, its
// writer (the pool is put first) and the trace it must give.
struct PoolProgram {
  const char* what;
  int version;
  void (*write)(tools::ActionAssembler&);
  const char* trace;
};

// Every program runs alike with the fast paths on and off and gives its trace.
template <size_t N>
void ExpectProgramsLikeTheFullLoop(const PoolProgram (&programs)[N]) {
  CaseShard shard;
  for (const PoolProgram& c : programs) {
    if (!shard.Takes()) continue;
    tools::ActionAssembler a;
    StartPool(a);
    c.write(a);
    ExpectLikeTheFullLoop(a.End().Finish(), c.version, c.trace, c.what);
  }
}

}  // namespace vxm::test
