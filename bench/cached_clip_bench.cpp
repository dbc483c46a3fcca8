// bench-links: vxm_player vxm_tools
// A clip of 500 shapes moving across a 550 x 400 stage, drawn directly
// (arg 0) or through its bitmap cache (arg 1): frames per second of the
// repaint that follows each move.
#include <benchmark/benchmark.h>

#include "bench/still_movie_stage.h"
#include "core/memory/garbage_collector.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/sprite.h"
#include "player/player_core.h"
#include "render/display/display_surface.h"
#include "render/pixels/pixel_surface.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm {
namespace {

// Builds a small movie in memory and times the repaint after its one clip has moved. Scene encodes
// two triangles, a sprite whose timeline places them 500 times, and a placement of that sprite
// with or without the bitmap cache. The benchmark loads the movie into a stage, then in each round
// writes the clip's matrix, invalidates it, repaints and clears the screen rectangles.
constexpr int kWidth = 550, kHeight = 400, kShapes = 500;

tools::EncodedTag Triangle(uint16_t id, int32_t size, tools::Rgba colour) {
  tools::ShapeDef def;
  def.code = 32;
  def.id = id;
  def.bounds = {0, size, 0, size, -1};
  def.styles.fills.push_back(tools::FillStyle::Solid(colour));
  tools::ShapeRecords r(tools::ShapeFormat::ForCode(32), def.styles.FillBits(), def.styles.LineBits());
  r.StyleChange(tools::ShapeRecords::Change{{{0, 0}}, 1u, {}, {}, nullptr, -1});
  r.Line(size, size / 3).Line(-size / 2, size * 2 / 3).Line(-size / 2, -size);
  r.EndShape();
  def.records = r.Finish();
  return tools::EncodeShape(def);
}

tools::Bytes Scene(bool cached) {
  tools::MovieBuilder m(8);
  // The x range comes first, then the y range, in twentieths of a pixel: 11000 by 8000.
  m.FrameRect({0, kWidth * 20, 0, kHeight * 20, -1});
  m.tags().Tag(Triangle(1, 400, {200, 30, 60, 200}));
  m.tags().Tag(Triangle(2, 300, {20, 120, 220, 255}));
  tools::TagStream inner;
  for (int i = 0; i < kShapes; ++i) {
    tools::Placement p;
    p.characterId = static_cast<uint16_t>(1 + i % 2);
    // Each placement gets a depth of its own, as a depth holds one object at a time.
    p.depth = static_cast<uint16_t>(i + 1);
    // Scatters the shapes over a square of 180 pixels, where many overlap: i = 4 lands at (388,
    // 2452), or 19.4 and 122.6 pixels.
    p.matrix = tools::MatrixRecord::Translate((i * 997) % 3600, (i * 613) % 3600);
    inner.Tag(tools::EncodePlacement(p));
  }
  inner.FrameEnd();
  m.tags().Tag(tools::EncodeSprite(3, inner));
  tools::Placement clip;
  // Tag 70 is PlaceObject3, the placement tag that can carry the cache flag; both variants use it,
  // so only the flag differs.
  clip.code = 70;
  clip.characterId = 3;
  clip.depth = 1;
  clip.matrix = tools::MatrixRecord::Translate(0, 0);
  if (cached) clip.bitmapCache = 1;
  m.tags().Tag(tools::EncodePlacement(clip));
  m.tags().FrameEnd();
  return m.Build();
}

void BM_ClipOf500ShapesMoves(benchmark::State& state) {
  const bool cached = state.range(0) == 1;
  StillMovieStage stage(kWidth, kHeight, Scene(cached));
  DisplayList& list = stage.player->displayList();
  // The sprite is the only thing placed on the root timeline, so it is the first child.
  DisplayObject* clip = stage.movie->displayObject->firstChild;
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 300;  // whole pixels to the right and down
    SMatrix::SetFromDoubles(&clip->matrix, 1, 0, 0, 1, step * 20, (step % 100) * 20);
    clip->Invalidate();
    list.RenderDirtyRegions();
    list.ClearScreenRects();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClipOf500ShapesMoves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
