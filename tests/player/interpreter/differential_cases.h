// Hand-written programs checked against the full loop: small writers of
// the instructions they use, and the check that a block runs alike with the
// fast paths on and off and traces what the program means.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>

#include "core/bytecode/action_codes.h"
#include "differential_runner.h"
#include "tools/lib/action_assembler.h"

namespace vxm::test {

inline tools::PushItem S(const char* text) { return tools::PushItem::String(text); }
inline tools::PushItem I(int n) { return tools::PushItem::Integer(n); }

inline void Read(tools::ActionAssembler& a, const char* name) { a.Push(S(name)).Op(kOpReadVariable); }
inline void Write(tools::ActionAssembler& a, const char* name, tools::PushItem value) {
  a.Push({S(name), value}).Op(kOpWriteVariable);
}
// name(args...) by name, its result left on the stack.
inline void Call(tools::ActionAssembler& a, const char* name, std::initializer_list<tools::PushItem> args) {
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) a.Push(*it);
  a.Push({I(static_cast<int>(args.size())), S(name)}).Op(kOpCallNamed);
}

// Both runs of block agree, and their trace is trace.
inline void ExpectLikeTheFullLoop(const tools::Bytes& block, int version, const std::string& trace,
                                  const char* what) {
  std::string fast = RunAndDescribe(block, version, false);
  std::string full = RunAndDescribe(block, version, true);
  EXPECT_EQ(fast, full) << what;
  EXPECT_EQ(full.rfind("trace:\n" + trace + "stack:", 0), 0u) << what << "\n" << full;
}

}  // namespace vxm::test
