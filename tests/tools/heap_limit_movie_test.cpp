// A frame script that doubles a string or an array for ever meets the
// collected heap's ceiling: the allocation fails, the script is stopped (as
// a line says) and the player goes on (vxm-run --heap-limit).
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/script_movie.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// Frame 1 traces "before" and doubles `grown` in an endless loop; frame 2
// would trace "after".
Bytes DoublingMovie(const std::string& start, const std::string& doubling) {
  MovieBuilder movie(8);
  movie.tags().Tag(EncodeFrameActions(AssembleScript(R"(
    Push "before"
    Trace
    Push "grown"
  )" + start + R"(
    WriteVariable
  top:
    Push "grown"
  )" + doubling + R"(
    WriteVariable
    Jump top
  )")));
  movie.tags().FrameEnd();
  movie.tags().Tag(EncodeFrameActions(AssembleScript("Push \"after\"\nTrace")));
  movie.tags().FrameEnd();
  return movie.Build();
}

TEST(HeapLimitMovieTest, DoublingForEverStopsAtTheCeiling) {
  struct Case {
    const char* name;
    const char* start;
    const char* doubling;
  };
  const Case cases[] = {
      // grown = grown + grown, read once so that the text is made
      {"string", "Push \"0123456789abcdef\"",
       "Push \"grown\"\nReadVariable\nPush \"grown\"\nReadVariable\nAdd\nStoreRegister 1\nDrop\n"
       "Push 0, 1, r:1, \"lastIndexOf\"\nCallMember\nDrop\nPush r:1"},
      // grown = grown.concat(grown)
      {"array", "Push 1, 2, 3, 4, 4\nMakeArray",
       "Push \"grown\"\nReadVariable\nPush 1, \"grown\"\nReadVariable\nPush \"concat\"\nCallMember"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = PlayMovie(DoublingMovie(c.start, c.doubling), 3, {"--heap-limit", "64"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Stopped by the ceiling, not by the time limit, and the run says so
    // once; nothing runs after it.
    EXPECT_EQ(r.out, "trace: before\nscript: heap limit reached: stopped\n");
  }
}

}  // namespace
}  // namespace vxm::tools
