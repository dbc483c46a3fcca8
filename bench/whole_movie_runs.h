// Whole runs for the benchmarks that set the player beside an embedded
// JavaScript engine: a movie file played headless as vxm-run plays it, and
// a program run by the engine in a new heap, each giving the last text it
// traced or evaluated to. Start-up is inside both.
#pragma once

#include <duktape.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "tests/platform/system/temp_folder.h"
#include "tests/tools/run_in_process.h"
#include "tools/headless/headless_run.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/script_compiler.h"

namespace vxm::bench {

// The sizes of the programs. For instruction-counting runs the environment
// variable MOVIE_SCRIPT_BENCH_SMALL shrinks them: 1 gives loops of a
// hundredth, 2 of a two-hundredth (the difference of the two runs is the
// cost of the extra steps, start-up left out).
inline int SmallLevel() {
  const char* small = std::getenv("MOVIE_SCRIPT_BENCH_SMALL");
  return small == nullptr ? 0 : std::atoi(small);
}
inline int Steps(int full) { return SmallLevel() == 1 ? full / 100 : SmallLevel() == 2 ? full / 200 : full; }

// Instruction-counting runs give the collector a clock that moves a fixed
// step at every reading: its marking steps, bounded in time, then do the
// same work on every run whatever the machine's load.
inline uint64_t CountedTicks() {
  static uint64_t ticks = 0;
  return ticks += 20000;
}

// The text with each %d replaced by the count.
inline std::string Sized(const char* text, int count) {
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      out += std::to_string(count);
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Writes the movie into the user's folder for temporary files (TMPDIR, else
// /tmp): its path, empty when it cannot be written.
inline std::string WriteBenchMovie(const tools::Bytes& movie, const std::string& name) {
  std::string path = test::TempRoot() + "/" + name + "_" + std::to_string(getpid()) + ".vxm";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "";
  bool written = std::fwrite(movie.data(), 1, movie.size(), f) == movie.size();
  return std::fclose(f) == 0 && written ? path : "";
}

// A movie of one frame whose frame code is the block.
inline std::string WriteOneFrameMovie(const tools::Bytes& block, int version, const std::string& name) {
  tools::MovieBuilder b(version);
  b.tags().Tag(12, block).FrameEnd();
  return WriteBenchMovie(b.Build(), name);
}

// The last line a headless player wrote into the file, without its "trace: ".
inline std::string LastTrace(std::FILE* out) {
  std::string text = tools::ReadAll(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  size_t line = text.rfind('\n');
  std::string last = line == std::string::npos ? text : text.substr(line + 1);
  const std::string prefix = "trace: ";
  return last.compare(0, prefix.size(), prefix) == 0 ? last.substr(prefix.size()) : last;
}

// One whole headless run of `frames` frames: the last text the movie traced.
inline std::string PlayMovie(const std::string& path, uint32_t frames = 1) {
  tools::HeadlessRunOptions options;
  options.moviePath = path.c_str();
  options.frames = frames;
  options.trace = true;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    if (out != nullptr) std::fclose(out);
    if (err != nullptr) std::fclose(err);
    return "";
  }
  tools::RunHeadless(options, out, err);
  std::string last = LastTrace(out);
  std::fclose(out);
  std::fclose(err);
  return last;
}

// One whole engine run: a new heap, the program compiled and run, its result.
inline std::string RunEngine(const std::string& source) {
  duk_context* ctx = duk_create_heap_default();
  if (ctx == nullptr) return "";
  std::string result = duk_peval_string(ctx, source.c_str()) == 0 ? duk_safe_to_string(ctx, -1)
                                                                   : std::string("error: ") + duk_safe_to_string(ctx, -1);
  duk_destroy_heap(ctx);
  return result;
}

// The three shapes movie compilers write a script in, each in the movie
// version it comes with: older function definitions with parameters by
// name, newer ones with registers, and strings pushed inline without a
// constant pool.
struct MovieShape {
  const char* name;
  tools::ScriptShape shape;
  int version;
};
inline constexpr MovieShape kMovieShapes[] = {
    {"named", tools::ScriptShape::kNamedParameters, 6},
    {"registers", tools::ScriptShape::kRegisters, 8},
    {"inline", tools::ScriptShape::kInlineStrings, 6},
};

// Registers run(state, shape) once per shape as "name/shape", one
// iteration each, timed in milliseconds of real time.
template <class Run>
void RegisterPerShape(const std::string& name, Run run) {
  for (const MovieShape& shape : kMovieShapes) {
    benchmark::RegisterBenchmark((name + "/" + shape.name).c_str(),
                                 [run, &shape](benchmark::State& state) { run(state, shape); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace vxm::bench
