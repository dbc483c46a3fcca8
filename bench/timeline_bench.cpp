// bench-links: vxm_builtins vxm_tools
// Loading and stepping a 10,000-frame movie with 1,000 placements per frame
// (frame 1 places 1,000 shapes, every later frame moves all of them), and a
// backward seek that rebuilds the 1,000 objects.
#include <benchmark/benchmark.h>

#include "bench/placement_frames.h"
#include "core/memory/garbage_collector.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm {
namespace {

// Builds a movie in memory from one shape and many placement frames, loads it into a fresh player
// as level 0 and drives its timeline directly. The stepping benchmark creates its Stage inside the
// timed loop, so loading counts. The seeking benchmark creates it once beforehand and times only
// the jumps.
tools::Bytes SteppedMovie(int frames, int placements) {
  tools::MovieBuilder m(8);
  tools::ShapeDef shape;
  shape.id = 1;
  shape.bounds = {0, 100, 0, 100, -1};
  m.tags().Tag(tools::EncodeShape(shape));
  AddPlacementFrames(m, frames, placements);
  return m.Build();
}

// The collector is declared before the player because the player's initialiser uses it, and the
// destructor deletes them in the opposite order.
struct Stage {
  GarbageCollector* gc = new GarbageCollector();
  PlayerCore* player = new PlayerCore(gc);
  Sprite* movie = nullptr;
  explicit Stage(const tools::Bytes& file) {
    player->InitCore();
    movie = new (gc) Sprite(player);
    player->SetLevel(0, movie);
    movie->PushMovieBytes(file.data(), file.size());
    movie->GotoFrame(0, false);
  }
  ~Stage() {
    delete player;
    delete gc;
  }
};

void BM_StepTenThousandFramesOfThousandPlacements(benchmark::State& state) {
  static const tools::Bytes file = SteppedMovie(10000, 1000);
  for (auto _ : state) {
    Stage stage(file);
    stage.movie->flags &= ~kTlLoop;
    // The constructor has already gone to frame 0, so 9,999 steps end on the last of the 10,000
    // frames.
    for (int f = 1; f < 10000; ++f) stage.movie->AdvanceFrame();
    benchmark::DoNotOptimize(stage.movie->currentFrame);
  }
  state.SetItemsProcessed(state.iterations() * 10000 * 1000);
}
BENCHMARK(BM_StepTenThousandFramesOfThousandPlacements)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BackwardSeekRebuildsThousandObjects(benchmark::State& state) {
  static const tools::Bytes file = SteppedMovie(20, 1000);
  Stage stage(file);
  for (auto _ : state) {
    // The forward seek to 19 is timed too, though the item count below covers only the 1,000
    // objects.
    stage.movie->GotoFrame(19, true);
    stage.movie->GotoFrame(1, true);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BackwardSeekRebuildsThousandObjects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
