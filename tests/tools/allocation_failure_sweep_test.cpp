// Every collected allocation may be refused (at the heap's ceiling). Each
// movie here plays once to count its collected allocations, then again with
// the Nth of them refused, for N across that count: no run may crash or end
// other than with one of the runner's answers, and a script that met the
// refusal is stopped (what it traces is what the whole run traces up to some
// point, then the stop line), while the player goes on.
//
// What every player does first (its start-up, counted on an empty movie) is
// swept once, on the empty movie; each other movie is swept past it. Each
// sweep is cut into shards of every kShards-th run. The CI run takes every
// Nth allocation by a stride that keeps a shard well under a minute under
// the sanitizers; VXM_GC_FAIL_SWEEP=full in the environment takes every
// allocation (a long manual run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "tests/tools/script_movie.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/sample_movies.h"

namespace vxm::tools {
namespace {

// Runs of one sweep in CI, and the shards (CTest tests) it is cut into.
constexpr uint64_t kRunsPerSweep = 400;
constexpr uint64_t kShards = 2;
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

// An interval calls a timeline function that counts on the timeline and
// reads a global class: the call's activation and scope chain are made when
// no script runs, so a refusal there must drop the call, not run it
// without its names.
constexpr const char kIntervalScript[] = R"(
  Stop
  Push "count", 0
  WriteVariable
  function tick()
    Push "count"
    Push "count"
    ReadVariable
    Push 1
    Add
    WriteVariable
    Push "tick "
    Push "count"
    ReadVariable
    Push 1, "Math"
    ReadVariable
    Push "floor"
    CallMember
    Add
    Trace
  end
  Push "id", "tick"
  ReadVariable
  Push 0
  SwapTop
  Push 2, "setInterval"
  CallNamed
  WriteVariable
)";

std::vector<SweptMovie> SweptMovies() {
  std::vector<SweptMovie> movies;
  MovieBuilder empty(8);
  empty.tags().FrameEnd();
  movies.push_back({"start-up (empty.vxm)", empty.Build(), 1});
  for (SampleMovie& m : SampleMovies()) movies.push_back({m.name, std::move(m.file), 6});
  movies.push_back({"script_workout.vxm", ScriptWorkout(), 2});
  for (int version : {5, 8}) {
    movies.push_back({"interval_v" + std::to_string(version) + ".vxm", FrameScriptMovie(version, kIntervalScript), 5});
  }
  return movies;
}

// The lines of a run's output.
std::vector<std::string> Lines(const std::string& out) { return LinesStartingWith(out, ""); }

struct SweepRun {
  RunResult result;
  uint64_t allocations;
};

SweepRun Play(const SweptMovie& movie, uint64_t failAt) {
  std::string path = WriteMovie("swept.vxm", movie.bytes);
  FailCollectedAllocationsForTesting(failAt);
  uint64_t before = CollectedAllocationsMade();
  RunResult r = RunTool({"--trace", "--frames", std::to_string(movie.frames), path});
  uint64_t made = CollectedAllocationsMade() - before;
  FailCollectedAllocationsForTesting(0);
  return {r, made};
}

uint64_t StartUpAllocations() {
  static const uint64_t count = Play(SweptMovies()[0], 0).allocations;
  return count;
}

bool FullSweep() {
  const char* mode = std::getenv("VXM_GC_FAIL_SWEEP");
  return mode != nullptr && std::strcmp(mode, "full") == 0;
}

struct SweepCase {
  size_t movie;
  uint64_t shard;
};

// The refusals of a sweep: the Nth collected allocation for N from `first`
// (0: past the start-up) by `stride`, every `shards`-th of them from `shard`.
struct SweepRange {
  uint64_t first = 0;
  uint64_t stride = 0;  // 0: kRunsPerSweep runs
  uint64_t shard = 0;
  uint64_t shards = 1;
};
// Any movie at hand rather than the samples: one that does not play whole
// is skipped, and one whose events come in an order of their own (loads,
// sounds, the clock) is held only to lines of its whole run.
struct SweepLeniency {
  bool mayNotPlay = false;
  bool orderMayVary = false;
};
// Sweeps one movie: its whole run first, then a run with each refusal of the
// range. The count of runs whose script was stopped.
uint64_t SweepRefusals(const SweptMovie& movie, SweepRange range, SweepLeniency leniency = {}) {
  SCOPED_TRACE(movie.name);
  SweepRun whole = Play(movie, 0);
  if (whole.result.code != 0) {
    EXPECT_TRUE(leniency.mayNotPlay) << whole.result.err;
    return 0;
  }
  uint64_t first = range.first;
  uint64_t stride = range.stride;
  const std::vector<std::string> wholeLines = Lines(whole.result.out);
  if (first == 0) first = std::min(StartUpAllocations() + 1, whole.allocations);
  if (stride == 0) stride = std::max<uint64_t>(1, (whole.allocations - first + 1) / kRunsPerSweep);
  ::testing::Test::RecordProperty("allocations", std::to_string(whole.allocations));
  ::testing::Test::RecordProperty("first", std::to_string(first));
  ::testing::Test::RecordProperty("stride", std::to_string(stride));
  uint64_t stopped = 0;
  uint64_t runs = 0;  // a shard of a movie that allocates little past the start-up may have none
  for (uint64_t n = first + range.shard * stride; n <= whole.allocations; n += stride * range.shards, ++runs) {
    SweepRun faulted = Play(movie, n);
    const RunResult& r = faulted.result;
    // A player that could not start says so in one line; otherwise the run ends normally.
    EXPECT_TRUE(r.code == 0 || r.code == 1) << "allocation " << n << ": " << r.err;
    if (r.code != 0) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "allocation " << n << ": " << r.err;
      continue;
    }
    // Met by a script, the refusal stops it: what was traced is what the
    // whole run traces, cut where the stop line says. Met elsewhere (a frame
    // queuing its actions, say), it fails that operation alone: what follows
    // may differ (a clip that a dropped frame script would have replaced
    // lives on), but every line is one the whole run prints too.
    std::vector<std::string> lines = Lines(r.out);
    const bool stoppedHere = r.out.find(kStopLine) != std::string::npos;
    stopped += stoppedHere;
    if (stoppedHere && !leniency.orderMayVary) {
      size_t i = 0;
      while (i < lines.size() && i < wholeLines.size() && lines[i] == wholeLines[i]) ++i;
      EXPECT_TRUE(i < lines.size() && lines[i] == kStopLine) << "allocation " << n << ":\n" << r.out;
    } else {
      for (const std::string& line : lines) {
        if (line == kStopLine) break;
        if (std::find(wholeLines.begin(), wholeLines.end(), line) == wholeLines.end()) {
          ADD_FAILURE() << "allocation " << n << ": \"" << line << "\" is not the whole run's:\n" << r.out;
          break;
        }
      }
    }
  }
  ::testing::Test::RecordProperty("runs", std::to_string(runs));
  return stopped;
}

class AllocationFailureSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(AllocationFailureSweep, EveryRefusedAllocationEndsCleanly) {
  const SweepCase c = GetParam();
  const SweptMovie movie = SweptMovies()[c.movie];
  // The empty movie sweeps the start-up; the others what comes after it.
  const SweepRange range{c.movie == 0 ? 1u : 0u, FullSweep() ? 1u : 0u, c.shard, kShards};
  const uint64_t stopped = SweepRefusals(movie, range);
  if (movie.name == "script_workout.vxm") {
    EXPECT_GT(stopped, 0u) << "no refusal met the script";
  }
}

// A manual sweep of every movie in the folder VXM_GC_FAIL_SWEEP_DIR, each
// played for VXM_GC_FAIL_SWEEP_FRAMES frames (default 6), from allocation
// VXM_GC_FAIL_SWEEP_FIRST (default: past the start-up) by the stride
// VXM_GC_FAIL_SWEEP_STRIDE (default: kRunsPerSweep runs a movie), with the
// leniency of movies at hand. Run with
// --gtest_also_run_disabled_tests.
TEST(AllocationFailureSweepOfAFolder, DISABLED_EveryMovieEndsCleanly) {
  const char* folder = std::getenv("VXM_GC_FAIL_SWEEP_DIR");
  ASSERT_NE(folder, nullptr) << "VXM_GC_FAIL_SWEEP_DIR names no folder";
  const char* frames = std::getenv("VXM_GC_FAIL_SWEEP_FRAMES");
  const char* stride = std::getenv("VXM_GC_FAIL_SWEEP_STRIDE");
  const char* first = std::getenv("VXM_GC_FAIL_SWEEP_FIRST");
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".vxm") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  ASSERT_FALSE(paths.empty()) << folder;
  for (const std::filesystem::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    SweptMovie movie{path.filename().string(), Bytes(std::istreambuf_iterator<char>(in), {}),
                     frames != nullptr ? std::atoi(frames) : 6};
    SweepRange range;
    if (stride != nullptr) range.stride = std::strtoull(stride, nullptr, 10);
    if (first != nullptr) range.first = std::strtoull(first, nullptr, 10);
    SweepRefusals(movie, range, {true, true});
  }
}

std::vector<SweepCase> SweepCases() {
  std::vector<SweepCase> cases;
  for (size_t m = 0; m < SweptMovies().size(); ++m) {
    for (uint64_t shard = 0; shard < kShards; ++shard) cases.push_back({m, shard});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Movies, AllocationFailureSweep, ::testing::ValuesIn(SweepCases()));

}  // namespace
}  // namespace vxm::tools
