// bench-links: vxm_builtins vxm_tools
// The stage pass over a 550 x 400 stage of 200 gradient shapes placed by a
// builder movie: a full repaint, and a frame where one small object moves
// and only its old and new rectangles are repainted.
#include <benchmark/benchmark.h>

#include "bench/still_movie_stage.h"
#include "core/memory/garbage_collector.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "render/display/display_surface.h"
#include "render/pixels/pixel_surface.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

namespace vxm {
namespace {

// Times repainting on a movie built in memory: 200 overlapping gradient squares in two sizes, with
// one small square above them. Each benchmark builds its own stage, whose constructor loads the
// movie and draws it once, so the timed loop starts from a finished picture. A pass then marks
// something dirty, renders the dirty regions and clears the screen rectangles, in that order, so
// that one pass's rectangles don't carry into the next. Shape sizes and positions are in
// twentieths of a pixel.
constexpr int kWidth = 550, kHeight = 400, kShapes = 200;

tools::EncodedTag GradientSquare(uint16_t id, int32_t size, uint8_t type) {
  tools::ShapeDef def;
  def.code = 32;
  def.id = id;
  def.bounds = {0, size, 0, size, -1};
  // The gradient square (-16384..16384) mapped onto the shape.
  const int32_t scale = size * 65536 / 32768;
  // Scale is 16.16 fixed point: size 1600 gives 3200, which takes 16384 to 800, and the shift by
  // 800 then puts the gradient over 0..1600.
  tools::MatrixRecord m = tools::MatrixRecord::ScaleTranslate(scale, scale, size / 2, size / 2);
  def.styles.fills.push_back(tools::FillStyle::Gradient(
      type, m, {{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 200}}, {255, {0, 0, 255, 255}}}));
  // The bit widths come from the style lists, so the fill has to be added before this line.
  tools::ShapeRecords r(tools::ShapeFormat::ForCode(32), def.styles.FillBits(), def.styles.LineBits());
  r.StyleChange(tools::ShapeRecords::Change{{{0, 0}}, 1u, {}, {}, nullptr, -1});
  r.Line(size, 0).Line(0, size).Line(-size, 0).Line(0, -size);
  r.EndShape();
  def.records = r.Finish();
  return tools::EncodeShape(def);
}

tools::Bytes Scene() {
  tools::MovieBuilder m(8);
  m.FrameRect({0, kWidth * 20, 0, kHeight * 20, -1});
  m.tags().Tag(GradientSquare(1, 1600, 0x10));
  m.tags().Tag(GradientSquare(2, 1200, 0x12));
  m.tags().Tag(GradientSquare(3, 200, 0x10));  // the small one that moves
  for (int i = 0; i < kShapes; ++i) {
    tools::Placement p;
    p.characterId = static_cast<uint16_t>(1 + i % 2);
    p.depth = static_cast<uint16_t>(i + 1);
    // Fixed multipliers scatter the squares the same way in every run. The remainders keep even
    // the 1600-unit square within the frame: i = 10 lands at x = 9970 % 9400 = 570, y = 6130.
    p.matrix = tools::MatrixRecord::Translate((i * 997) % (kWidth * 20 - 1600), (i * 613) % (kHeight * 20 - 1600));
    m.tags().Tag(tools::EncodePlacement(p));
  }
  tools::Placement small;
  small.characterId = 3;
  small.depth = kShapes + 1;
  small.matrix = tools::MatrixRecord::Translate(100, 100);
  m.tags().Tag(tools::EncodePlacement(small));
  m.tags().FrameEnd();
  return m.Build();
}

struct Stage : StillMovieStage {
  Stage() : StillMovieStage(kWidth, kHeight, Scene()) {}
  // Finds the small square by the depth Scene gives it, 201, above the others; null if no child
  // has that depth.
  DisplayObject* Small() {
    DisplayObject* o = movie->displayObject->firstChild;
    while (o != nullptr && o->depth != kShapes + 1) o = o->next;
    return o;
  }
};

void BM_StageFullRepaint(benchmark::State& state) {
  Stage stage;
  DisplayList& list = stage.player->displayList();
  for (auto _ : state) {
    list.InvalidateWholeSurface();
    list.RenderDirtyRegions();
    list.ClearScreenRects();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StageFullRepaint)->Unit(benchmark::kMillisecond);

void BM_StageOneSmallObjectMoves(benchmark::State& state) {
  Stage stage;
  DisplayList& list = stage.player->displayList();
  DisplayObject* small = stage.Small();
  int32_t x = 100;
  int64_t pixels = 0;
  for (auto _ : state) {
    // Starts at 100 as placed, so even the first pass is a real move; the square then jumps
    // between 5 and 15 pixels from the left.
    x = x == 100 ? 300 : 100;
    SMatrix::SetFromDoubles(&small->matrix, 1, 0, 0, 1, x, 100);
    // The matrix was written directly, so this call is what reports the change to the display
    // list.
    small->Invalidate();
    SRect rects[DirtyRects::kMax];
    // Read before the rectangles are cleared below, to count the area this frame repaints.
    int n = list.CollectScreenRects(rects);
    for (int i = 0; i < n; ++i) pixels += int64_t{rects[i].Width()} * rects[i].Height();
    list.RenderDirtyRegions();
    list.ClearScreenRects();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Average part of the stage covered per frame: 550 pixels a frame out of 220,000 would show
  // 0.0025.
  state.counters["repainted_share"] =
      static_cast<double>(pixels) / (static_cast<double>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_StageOneSmallObjectMoves)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
