// A frame script that doubles a string or an array for ever meets the
// collected heap's ceiling: the allocation fails, the script is stopped (as
// a line says) and the player goes on (vxm-run --heap-limit).
#include <gtest/gtest.h>

#include <fstream>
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

struct Doubling {
  const char* name;
  const char* start;
  const char* doubling;
};
const Doubling kDoublings[] = {
    // grown = grown + grown, read once so that the text is made
    {"string", "Push \"0123456789abcdef\"",
     "Push \"grown\"\nReadVariable\nPush \"grown\"\nReadVariable\nAdd\nStoreRegister 1\nDrop\n"
     "Push 0, 1, r:1, \"lastIndexOf\"\nCallMember\nDrop\nPush r:1"},
    // grown = grown.concat(grown)
    {"array", "Push 1, 2, 3, 4, 4\nMakeArray",
     "Push \"grown\"\nReadVariable\nPush 1, \"grown\"\nReadVariable\nPush \"concat\"\nCallMember"},
};

TEST(HeapLimitMovieTest, DoublingForEverStopsAtTheCeiling) {
  for (const Doubling& c : kDoublings) {
    SCOPED_TRACE(c.name);
    RunResult r = PlayMovie(DoublingMovie(c.start, c.doubling), 3, {"--heap-limit", "64"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Stopped by the ceiling, not by the time limit, and the run says so
    // once; nothing runs after it.
    EXPECT_EQ(r.out, "trace: before\nscript: heap limit reached: stopped\n");
  }
}

// The process's resident high-water mark in KB, and its reset to what is
// resident now; 0 and false where the system cannot tell.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}
bool ResetPeakResident() { return bool(std::ofstream("/proc/self/clear_refs") << "5"); }

// What the process takes beyond the ceiling stays a small part of it: the
// page heap does not keep a doubling's old runs beside the new ones, and
// the collector's marking does not grow without bound (the names of a
// large array's elements, which the ceiling does not count, remain).
TEST(HeapLimitMovieTest, TheProcessTakesLittleBeyondTheCeiling) {
#if defined(VXM_SANITIZE)
  GTEST_SKIP() << "the sanitizers' own memory hides the player's";
#endif
  struct Bound {
    const char* name;
    int limitMb;
    double most;  // times the ceiling
  };
  const Bound bounds[] = {{"string", 128, 0.9}, {"array", 64, 1.2}};
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.name);
    const Doubling* c = &kDoublings[0];
    while (std::string(c->name) != b.name) ++c;
    const Bytes movie = DoublingMovie(c->start, c->doubling);
    if (!ResetPeakResident()) GTEST_SKIP() << "no resident high-water mark to reset";
    const long before = PeakResidentKb();
    RunResult r = PlayMovie(movie, 3, {"--heap-limit", std::to_string(b.limitMb)});
    const long grown = PeakResidentKb() - before;
    RecordProperty(std::string(b.name) + "_grown_kb", std::to_string(grown));
    ASSERT_EQ(r.out, "trace: before\nscript: heap limit reached: stopped\n") << r.err;
    EXPECT_LT(double(grown), b.most * b.limitMb * 1024) << grown << " KB beyond the " << before << " KB before";
  }
}

}  // namespace
}  // namespace vxm::tools
