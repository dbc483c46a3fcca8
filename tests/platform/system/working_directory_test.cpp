/*
 * Runs AbsolutePathOf over a table of paths and buffer sizes: absolute paths pass unchanged,
 * relative ones are joined to the working directory with ".." kept, and null, empty or oversized
 * ones are refused.
 */
#include "platform/system/working_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace vxm {
namespace {

TEST(WorkingDirectory, RelativePathsFollowTheWorkingDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = cwd;
  // The root already ends in a slash; another would give "//movie.vxm".
  const std::string slash = here == "/" ? "" : "/";
  struct Case {
    const char* path;
    std::string expected;  // empty: refused
    // Counts the terminator: "/tmp/x" has 6 characters and needs 7.
    size_t capacity;
  };
  const Case cases[] = {
      {"/tmp/a b.vxm", "/tmp/a b.vxm", 4096},
      {"movie.vxm", here + slash + "movie.vxm", 4096},
      {"../up/m.vxm", here + slash + "../up/m.vxm", 4096},
      {"", "", 4096},
      {nullptr, "", 4096},
      {"/tmp/x", "", 6},  // no room for the terminator
      {"/tmp/x", "/tmp/x", 7},
      {"m.vxm", "", here.size() + slash.size() + 5},
      {"m.vxm", here + slash + "m.vxm", here.size() + slash.size() + 6},
  };
  for (const Case& c : cases) {
    char out[4096];
    const bool ok = AbsolutePathOf(c.path, out, c.capacity);
    EXPECT_EQ(ok, !c.expected.empty()) << (c.path ? c.path : "(null)") << " " << c.capacity;
    // After a refusal out may still be uninitialised, so it is not read.
    if (ok) {
      EXPECT_EQ(std::string(out), c.expected);
    }
  }
}

}  // namespace
}  // namespace vxm
