// Arrays sorted by a frame script: with a compare function written in the
// script, and by the options when elements tie, the traced arrays come out
// in order whatever order they went in.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/script_movie.h"

namespace vxm::tools {
namespace {

// trace(<elements, last first, then their count> as an array .sort(<args>))
std::string TraceSorted(const std::string& elements, const std::string& sortArguments) {
  return "Push " + sortArguments + "\nPush " + elements + "\nMakeArray\nPush \"sort\"\nCallMember\nTrace\n";
}

TEST(ArraySortMovieTest, CompareFunctionsAndTiesSortEveryOrder) {
  const std::string script = R"(
    Push "up"
    function (x, y)
      Push "x"
      ReadVariable
      Push "y"
      ReadVariable
      NumSubtract
      Return
    end
    WriteVariable
    Push "down"
    function (x, y)
      Push "y"
      ReadVariable
      Push "x"
      ReadVariable
      NumSubtract
      Return
    end
    WriteVariable
  )" + TraceSorted("2, 3, 1, 3", "\"up\"\nReadVariable\nPush 1") +          // [1, 3, 2]
                             TraceSorted("3, 4, 1, 2, 4", "\"up\"\nReadVariable\nPush 1") +  // [2, 1, 4, 3]
                             TraceSorted("3, 2, 4, 1, 5, 5", "\"up\"\nReadVariable\nPush 1") +
                             TraceSorted("2, 1, 3, 3", "\"down\"\nReadVariable\nPush 1") +  // [3, 1, 2]
                             TraceSorted("3, 2, 1, 2, 4", "16, 1") +  // [2, 1, 2, 3], NUMERIC: ties
                             TraceSorted("\"b\", \"c\", \"a\", \"b\", 4", "0");
  for (int version : {6, 7}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, script), "1,2,3\n1,2,3,4\n1,2,3,4,5\n3,2,1\n1,2,2,3\na,b,b,c\n");
  }
}

}  // namespace
}  // namespace vxm::tools
