// Loops that each add one kind of operation to a baseline loop (a
// construction, a member call, an array element read or write, captured
// variable reads and writes), compiled in the three shapes and played as
// whole movies. For instruction counts: run one benchmark under callgrind
// with SCRIPT_OPS_STEPS at N and at 2N; the difference of the two counts
// over N is the cost of a turn, start-up left out, and an operation's cost
// is its loop's turn less its baseline's. The collector's clock moves a
// fixed step at every reading, so that its marking does the same work on
// every run.
//   SCRIPT_OPS_STEPS=20000 valgrind --tool=callgrind script_ops_bench --benchmark_filter='construct/named$'
// bench-links: vxm_headless vxm_builtins vxm_tools duktape
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/whole_movie_runs.h"
#include "core/memory/garbage_collector.h"
#include "tools/lib/script_compiler.h"

namespace vxm {
namespace {

struct OpLoop {
  const char* name;
  const char* body;  // the loop's body; %d is the step count
};

// Set-up common to every loop, so that each differs from its baseline by
// its operation only.
constexpr const char* kSetUp =
    "function P(x, y) { this.x = x; this.y = y; }\n"
    "var o = {m: function() { return 1; }};\n"
    "var a = [1, 1, 1, 1, 1, 1, 1, 1];\n"
    "function make() { var n = 0; return {once: function() { n = n + 1; return 1; },\n"
    "  twice: function() { n = n + 1; n = n + 1; return 1; }}; }\n"
    "var c = make();\n"
    "var s = 0;\n";

constexpr OpLoop kLoops[] = {
    {"baseline", "for (var i = 0; i < %d; i++) { s = s + 1; }"},
    {"construct", "for (var i = 0; i < %d; i++) { s = s + 1; new P(i, 1); }"},
    {"member_call", "for (var i = 0; i < %d; i++) { s = s + o.m(); }"},
    {"element_read_baseline", "for (var i = 0; i < %d; i++) { s = s + i % 8; }"},
    {"element_read", "for (var i = 0; i < %d; i++) { s = s + a[i % 8]; }"},
    {"element_write_baseline", "for (var i = 0; i < %d; i++) { s = s + 1; i % 8; }"},
    {"element_write", "for (var i = 0; i < %d; i++) { s = s + 1; a[i % 8] = i; }"},
    // once: one captured read and one write a call; twice: two of each.
    {"captured_once", "for (var i = 0; i < %d; i++) { s = s + c.once(); }"},
    {"captured_twice", "for (var i = 0; i < %d; i++) { s = s + c.twice(); }"},
};

int StepCount() {
  const char* steps = std::getenv("SCRIPT_OPS_STEPS");
  return steps != nullptr ? std::atoi(steps) : 100000;
}

void RunLoop(benchmark::State& state, const OpLoop& loop, const bench::MovieShape& shape) {
  GarbageCollector::SetTickSourceForTesting(&bench::CountedTicks);
  const int steps = StepCount();
  const std::string source = std::string(kSetUp) + bench::Sized(loop.body, steps) + "\ntrace(s);";
  tools::Bytes block;
  std::string error;
  if (!tools::CompileScript(source, shape.shape, &block, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string path =
      bench::WriteOneFrameMovie(block, shape.version, std::string("script_ops_") + loop.name + "_" + shape.name);
  std::string traced;
  for (auto _ : state) traced = bench::PlayMovie(path);
  std::remove(path.c_str());
  state.SetLabel(traced);
}

const bool kRegistered = [] {
  for (const OpLoop& loop : kLoops) {
    bench::RegisterPerShape(loop.name, [&loop](benchmark::State& s, const bench::MovieShape& shape) { RunLoop(s, loop, shape); });
  }
  return true;
}();

}  // namespace
}  // namespace vxm
