// Every collected allocation may be refused (at the heap's ceiling). Each
// movie here plays once to count its collected allocations, then again with
// the Nth of them refused, for N across that count: no run may crash or end
// other than with one of the runner's answers, and a script that met the
// refusal is stopped (what it traces is what the whole run traces up to some
// point, then the stop line), while the player goes on.
//
// The CI run takes every Nth by a stride that keeps each movie near a minute
// under the sanitizers; VXM_GC_FAIL_SWEEP=full in the environment takes every
// allocation (a long manual run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "tests/tools/script_movie.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/sample_movies.h"

namespace vxm::tools {
namespace {

constexpr uint64_t kRunsPerMovie = 400;
constexpr const char* kStopLine = "script: heap limit reached: stopped";

struct SweptMovie {
  std::string name;
  Bytes bytes;
  int frames;
};

// Scripts that allocate in many ways: strings built and cut, arrays, objects,
// closures and with-scopes, conversions, a new clip.
Bytes ScriptWorkout() {
  using P = PushItem;
  ActionAssembler a;
  auto read = [&](const char* name) { a.Push(P::String(name)).Op("OpReadVariable"); };
  a.Push({P::String("s"), P::String("ab")}).Op("OpWriteVariable");
  a.Push({P::String("list"), P::Integer(0)}).Op("OpMakeArray").Op("OpWriteVariable");
  a.Push(P::Integer(0)).CopyToRegister(1).Op("OpDrop");
  auto top = a.NewLabel();
  a.Place(top);
  // s = s + "-" + i; list.push(s.substr(1, 2))
  a.Push(P::String("s"));
  read("s");
  a.Push(P::String("-")).Op("OpAdd").Push(P::Register(1)).Op("OpAdd").Op("OpWriteVariable");
  a.Push({P::Integer(2), P::Integer(1)});
  read("s");
  a.Push(P::String("substr")).Op("OpCallMember").Push(P::Integer(1));
  read("list");
  a.Push(P::String("push")).Op("OpCallMember").Op("OpDrop");
  // o = {k: i + 0.5, f: function (x) { return x + o.k; }}
  a.Push({P::String("o"), P::String("k"), P::Register(1), P::Double(0.5)}).Op("OpAdd");
  a.Push(P::String("f")).BeginFunction("", {"x"});
  read("x");
  read("o");
  a.Push(P::String("k")).Op("OpReadMember").Op("OpAdd").Op("OpReturn").EndFunction();
  a.Push(P::Integer(2)).Op("OpMakeObject").Op("OpWriteVariable");
  // with (o) { last = f(k) + ""; }
  read("o");
  a.BeginWith();
  a.Push(P::String("last"));
  read("k");
  a.Push({P::Integer(1), P::String("f")}).Op("OpCallNamed").Push(P::String("")).Op("OpAdd");
  a.Op("OpWriteVariable");
  a.EndWith();
  a.Push(P::Register(1)).Op("OpIncrement").CopyToRegister(1).Push(P::Integer(40)).Op("OpLess").JumpIf(top);
  // trace(list.join().toUpperCase().length)
  a.Push(P::Integer(0));
  read("list");
  a.Push(P::String("join")).Op("OpCallMember").Push(P::Integer(0)).Op("OpSwapTop");
  a.Push(P::String("toUpperCase")).Op("OpCallMember").Push(P::String("length")).Op("OpReadMember").Op("OpTrace");
  a.Push({P::Integer(2), P::String("c"), P::Integer(2)});
  read("this");
  a.Push(P::String("createEmptyMovieClip")).Op("OpCallMember").Op("OpDrop");
  read("last");
  a.Op("OpTrace");
  a.Push(P::String("end")).Op("OpTrace");
  MovieBuilder movie(8);
  movie.tags().Tag(EncodeFrameActions(a.End().Finish()));
  movie.tags().FrameEnd();
  return movie.Build();
}

std::vector<SweptMovie> SweptMovies() {
  std::vector<SweptMovie> movies;
  for (SampleMovie& m : SampleMovies()) movies.push_back({m.name, std::move(m.file), 6});
  movies.push_back({"script_workout.vxm", ScriptWorkout(), 2});
  return movies;
}

// Lines of out that are not the stop line.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

struct SweepRun {
  RunResult result;
  uint64_t allocations;
};

SweepRun Play(const SweptMovie& movie, uint64_t failAt) {
  std::string path = WriteScriptMovie("swept.vxm", movie.bytes);
  FailCollectedAllocationsForTesting(failAt);
  uint64_t before = CollectedAllocationsMade();
  RunResult r = RunTool({"--trace", "--frames", std::to_string(movie.frames), path});
  uint64_t made = CollectedAllocationsMade() - before;
  FailCollectedAllocationsForTesting(0);
  return {r, made};
}

class AllocationFailureSweep : public ::testing::TestWithParam<size_t> {};

TEST_P(AllocationFailureSweep, EveryRefusedAllocationEndsCleanly) {
  const SweptMovie movie = SweptMovies()[GetParam()];
  SCOPED_TRACE(movie.name);
  SweepRun whole = Play(movie, 0);
  ASSERT_EQ(whole.result.code, 0) << whole.result.err;
  ASSERT_GT(whole.allocations, 0u);
  const std::vector<std::string> wholeLines = Lines(whole.result.out);
  const char* mode = std::getenv("VXM_GC_FAIL_SWEEP");
  const bool full = mode != nullptr && std::strcmp(mode, "full") == 0;
  const uint64_t stride = full ? 1 : std::max<uint64_t>(1, whole.allocations / kRunsPerMovie);
  RecordProperty("allocations", std::to_string(whole.allocations));
  RecordProperty("stride", std::to_string(stride));
  uint64_t stopped = 0;
  for (uint64_t n = 1; n <= whole.allocations; n += stride) {
    SweepRun faulted = Play(movie, n);
    const RunResult& r = faulted.result;
    // A player that could not start says so in one line; otherwise the run ends normally.
    ASSERT_TRUE(r.code == 0 || r.code == 1) << "allocation " << n << ": " << r.err;
    if (r.code == 1) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "allocation " << n << ": " << r.err;
      continue;
    }
    // What was traced is what the whole run traces, cut where the script
    // stopped (the stop line said where).
    std::vector<std::string> lines = Lines(r.out);
    size_t i = 0;
    for (; i < lines.size() && i < wholeLines.size() && lines[i] == wholeLines[i]; ++i) {
    }
    if (i < lines.size()) {
      EXPECT_EQ(lines[i], kStopLine) << "allocation " << n << ":\n" << r.out;
    }
    if (r.out.find(kStopLine) != std::string::npos) ++stopped;
  }
  if (movie.name == "script_workout.vxm") {
    EXPECT_GT(stopped, 0u) << "no refusal met the script";
  }
}

INSTANTIATE_TEST_SUITE_P(Movies, AllocationFailureSweep, ::testing::Range(size_t{0}, SweptMovies().size()));

}  // namespace
}  // namespace vxm::tools
