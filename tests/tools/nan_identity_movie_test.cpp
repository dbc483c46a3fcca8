// A movie's frame script compares a NaN it keeps in a variable with itself:
// every copy of the value is the same value, so == and === hold, an array
// element made from it and a switch case that names it match it; two NaNs
// computed apart stay unequal.
#include <gtest/gtest.h>

#include "tests/tools/script_movie.h"

namespace vxm::tools {
namespace {

// The switch is switch (n) { case n: trace("case n"); break; default: trace("default"); }
TEST(NanIdentityMovieTest, ANaNKeptInAVariableEqualsItself) {
  const char* script = R"(
    Push "n", "NaN"
    ReadVariable
    WriteVariable
    Push "n == n: "
    Push "n"
    ReadVariable
    Push "n"
    ReadVariable
    Equals
    Add
    Trace
    Push "n === n: "
    Push "n"
    ReadVariable
    Push "n"
    ReadVariable
    Identical
    Add
    Trace
    Push "[n][0] === n: "
    Push "n"
    ReadVariable
    Push 1
    MakeArray
    Push 0
    ReadMember
    Push "n"
    ReadVariable
    Identical
    Add
    Trace
    Push "n"
    ReadVariable
    StoreRegister 0
    Drop
    Push r:0
    Push "n"
    ReadVariable
    Identical
    JumpIf matched
    Push "default"
    Trace
    Jump done
  matched:
    Push "case n"
    Trace
  done:
    Push "0/0 == 0/0: "
    Push 0, 0
    NumDivide
    Push 0, 0
    NumDivide
    Equals
    Add
    Trace
    Push "isNaN(n): "
    Push "n"
    ReadVariable
    Push 1, "isNaN"
    CallNamed
    Add
    Trace
  )";
  EXPECT_EQ(TraceScript(8, script),
            "n == n: true\nn === n: true\n[n][0] === n: true\ncase n\n0/0 == 0/0: false\nisNaN(n): true\n");
}

}  // namespace
}  // namespace vxm::tools
