// 1,000 clips whose onEnterFrame handlers move, rotate and fade them
// (_x, _y, _rotation, _alpha), in a 550 x 400 movie played headless: per
// frame, the median time of the script part (the queued handlers run by
// the interpreter), of the rest of a frame (timelines advanced, the screen
// updated) and of whole frames as the frame driver runs them. The frame
// script is compiled in each of the three shapes movie compilers write.
//   clip_frames_bench --benchmark_filter=registers
// bench-links: vxm_headless vxm_builtins vxm_tools
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/whole_movie_runs.h"
#include "player/display/display_list.h"
#include "player/player_globals.h"
#include "player/interpreter/action_interpreter.h"
#include "player/timeline/timeline_thread.h"
#include "tools/headless/headless_player.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/script_compiler.h"

namespace vxm {
namespace {

constexpr int kClips = 1000;
constexpr int kFrames = 60;

// Each clip is a triangle drawn by script; its handler is shared.
constexpr const char* kScript =
    "function move() {\n"
    "  this._x = (this._x + this.vx) % 550;\n"
    "  this._y = (this._y + 1) % 400;\n"
    "  this._rotation = this._rotation + 3;\n"
    "  this._alpha = 30 + (this._alpha + 1) % 70;\n"
    "}\n"
    "for (var i = 0; i < %d; i++) {\n"
    "  var c = this.createEmptyMovieClip(\"c\" + i, i + 1);\n"
    "  c.beginFill(3368652, 100);\n"
    "  c.moveTo(0, 0); c.lineTo(20, 5); c.lineTo(5, 20); c.lineTo(0, 0);\n"
    "  c.endFill();\n"
    "  c._x = i % 40 * 13; c._y = Math.floor(i / 40) * 16;\n"
    "  c.vx = i % 7 + 1;\n"
    "  c.onEnterFrame = move;\n"
    "}\n"
    "trace(\"clips \" + i);";

double MedianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2] * 1e3;
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// What a frame of the driver does for this movie (no sound, streams,
// intervals or loads), in its parts.
void DecomposedFrame(tools::HeadlessPlayer& player, double* script, double* rest) {
  player.AdvanceClock(player.FrameInterval());
  auto start = Clock::now();
  PtrVector& timelines = player.displayList().timelines;
  for (int32_t i = 0; i < timelines.Count(); ++i) static_cast<TimelineThread*>(timelines.At(i))->AdvanceFrame(1);
  auto queued = Clock::now();
  ActionInterpreter::DoActions(player, false);
  auto ran = Clock::now();
  player.UpdateScreen();
  *script = std::chrono::duration<double>(ran - queued).count();
  *rest = std::chrono::duration<double>(queued - start).count() + Since(ran);
}

void BM_ThousandClipsOnEnterFrame(benchmark::State& state, const bench::MovieShape& shape) {
  tools::Bytes block;
  std::string error;
  if (!tools::CompileScript(bench::Sized(kScript, kClips), shape.shape, &block, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  tools::MovieBuilder movie(shape.version);
  movie.FrameRect({0, 550 * 20, 0, 400 * 20, -1});
  movie.tags().Tag(tools::EncodeFrameActions(block));
  movie.tags().FrameEnd();
  const std::string path = bench::WriteBenchMovie(movie.Build(), std::string("clip_frames_") + shape.name);
  std::FILE* out = std::tmpfile();
  if (path.empty() || out == nullptr) {
    state.SkipWithError("cannot write the movie");
    return;
  }
  std::vector<double> script, rest, whole;
  std::string traced;
  for (auto _ : state) {
    auto* player = new tools::HeadlessPlayer(ProcessPlayerGlobals(), out);
    player->set_trace(true);
    if (!player->Init() || !player->OpenRootMovie(path.c_str(), false)) {
      delete player;
      state.SkipWithError("cannot play the movie");
      break;
    }
    // The first frames make the clips and set their handlers going.
    for (int i = 0; i < 3; ++i) {
      player->AdvanceClock(player->FrameInterval());
      player->DoFrame(true);
    }
    for (int i = 0; i < kFrames; ++i) {
      double s = 0, r = 0;
      DecomposedFrame(*player, &s, &r);
      script.push_back(s);
      rest.push_back(r);
      player->AdvanceClock(player->FrameInterval());
      auto start = Clock::now();
      player->DoFrame(true);
      whole.push_back(Since(start));
    }
    delete player;
  }
  std::fflush(out);
  traced = bench::LastTrace(out);
  std::fclose(out);
  std::remove(path.c_str());
  if (traced != "clips " + std::to_string(kClips)) {
    state.SkipWithError(("the movie traced " + traced).c_str());
    return;
  }
  state.counters["script_ms"] = MedianMs(script);
  state.counters["rest_ms"] = MedianMs(rest);
  state.counters["frame_ms"] = MedianMs(whole);
}

const bool kRegistered = [] {
  bench::RegisterPerShape("BM_ThousandClipsOnEnterFrame", BM_ThousandClipsOnEnterFrame);
  return true;
}();

}  // namespace
}  // namespace vxm
