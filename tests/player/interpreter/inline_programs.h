// Writers of programs whose names are pushed as inline text (no constant
// pool), as several compilers and hand-written blocks give them: loops,
// conditions, member traces and method calls for the differential tables.
#pragma once

#include "differential_cases.h"

namespace vxm::test::inline_text {

inline void TraceMember(tools::ActionAssembler& a, const char* object, const char* member) {
  Read(a, object);
  a.Push(S(member)).Op(kOpReadMember).Op(kOpTrace);
}
// object.method(...) with argc arguments pushed before (the last first); the result dropped.
inline void CallMethod(tools::ActionAssembler& a, const char* object, const char* method, int argc) {
  a.Push(I(argc));
  Read(a, object);
  a.Push(S(method)).Op(kOpCallMember).Op(kOpDrop);
}

// for (i = 0; i < count; i++) { body(i) }, i on the timeline.
template <class Body>
void Loop(tools::ActionAssembler& a, int count, Body body) {
  Write(a, "i", I(0));
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.Place(top);
  Read(a, "i");
  a.Push(I(count)).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
  body(a);
  a.Push({S("i"), S("i")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpWriteVariable).Jump(top);
  a.Place(done);
}

// if (i == n) { then }
template <class Then>
void When(tools::ActionAssembler& a, int n, Then then) {
  auto skip = a.NewLabel();
  Read(a, "i");
  a.Push(I(n)).Op(kOpEquals).Op(kOpLogicalNot).JumpIf(skip);
  then(a);
  a.Place(skip);
}

}  // namespace vxm::test::inline_text
