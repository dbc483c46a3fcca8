// Application-like script programs (bench/script_programs.h) compiled into
// the three shapes movie compilers write (older function definitions with
// parameters by name, newer ones with registers, strings pushed inline
// without a constant pool) and played as whole movies, headless as vxm-run
// plays them, beside the embedded JavaScript engine running the same text in
// the same run. Each benchmark plays and runs its program, and an empty
// program in both, in interleaved rounds (SCRIPT_SHAPES_ROUNDS, 3 by
// default); the counters are the medians and the ratio of the player's time
// to the engine's, whole and with the empty program's time taken off. Both
// must trace the same text; a mismatch stops the benchmark.
//   script_shapes_bench --benchmark_filter=construct
// MOVIE_SCRIPT_BENCH_SMALL shrinks the programs for instruction counts.
// bench-links: vxm_headless vxm_builtins vxm_tools duktape
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/script_programs.h"
#include "bench/whole_movie_runs.h"
#include "core/memory/garbage_collector.h"
#include "tools/lib/script_compiler.h"

namespace vxm {
namespace {

using bench::MovieShape;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int Rounds() {
  const char* rounds = std::getenv("SCRIPT_SHAPES_ROUNDS");
  int n = rounds != nullptr ? std::atoi(rounds) : bench::SmallLevel() != 0 ? 1 : 3;
  return std::max(n, 1);
}

template <typename F>
double Seconds(F&& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string MoviePath(const std::string& source, const MovieShape& shape, const std::string& name, std::string* error) {
  tools::Bytes block;
  if (!tools::CompileScript(source, shape.shape, &block, error)) return "";
  std::string path = bench::WriteOneFrameMovie(block, shape.version, "script_shapes_" + name + "_" + shape.name);
  if (path.empty()) *error = "cannot write the movie";
  return path;
}

void RunProgram(benchmark::State& state, const bench::ScriptProgram& program, const MovieShape& shape) {
  if (bench::SmallLevel() != 0) GarbageCollector::SetTickSourceForTesting(&bench::CountedTicks);
  const int size = program.size < 100 ? program.size : bench::Steps(program.size);
  const std::string source = bench::Sized(program.source, size);
  const std::string engineSource =
      std::string(bench::kEnginePrelude) + bench::EngineText(program, size) + bench::kEngineEpilogue;
  const std::string emptyEngine = std::string(bench::kEnginePrelude) + "trace(0);" + bench::kEngineEpilogue;
  std::string error;
  const std::string path = MoviePath(source, shape, program.name, &error);
  const std::string emptyPath = path.empty() ? "" : MoviePath("trace(0);", shape, "empty", &error);
  if (path.empty() || emptyPath.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<double> player, engine, emptyPlayer, emptyEngineTimes;
  std::string played, expected;
  for (auto _ : state) {
    for (int round = 0; round < Rounds(); ++round) {
      player.push_back(Seconds([&] { played = bench::PlayMovie(path); }));
      engine.push_back(Seconds([&] { expected = bench::RunEngine(engineSource); }));
      emptyPlayer.push_back(Seconds([&] { bench::PlayMovie(emptyPath); }));
      emptyEngineTimes.push_back(Seconds([&] { bench::RunEngine(emptyEngine); }));
    }
  }
  std::remove(path.c_str());
  std::remove(emptyPath.c_str());
  if (played != expected) {
    state.SkipWithError(("results differ: " + played + " / " + expected).c_str());
    return;
  }
  const double p = Median(player), e = Median(engine);
  const double netP = std::max(p - Median(emptyPlayer), 1e-9), netE = std::max(e - Median(emptyEngineTimes), 1e-9);
  state.counters["player_ms"] = p * 1e3;
  state.counters["engine_ms"] = e * 1e3;
  state.counters["ratio"] = e > 0 ? p / e : 0;
  state.counters["net_ratio"] = netP / netE;
  state.SetLabel(played);
}

const bool kRegistered = [] {
  for (const bench::ScriptProgram& program : bench::kScriptPrograms) {
    bench::RegisterPerShape(std::string("BM_") + program.name,
                            [&program](benchmark::State& s, const MovieShape& shape) { RunProgram(s, program, shape); });
  }
  return true;
}();

}  // namespace
}  // namespace vxm
