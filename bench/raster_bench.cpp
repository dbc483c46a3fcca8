// Rasterizer benchmarks: a scene of 1,000 anti-aliased polygons and curves
// drawn by our rasterizer, by cairo and by AGG in the same run, and the fill
// rate of a full-screen solid rectangle against memset, and each form of
// the source-over kernel.
// bench-links: vxm_render cairo
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/agg_scene.h"
#include "bench/kernel_forms.h"
#include "bench/side_by_side_counters.h"
#include "platform/system/cpu_features.h"
#include "render/raster/edge_lanes.h"
#include "render/raster/lane_color.h"
#include "tests/render/cairo_scene.h"

namespace vxm {
namespace {

using namespace vxm::testing;

// Draws one generated scene through three renderers, and times full-screen fills and single kernel
// forms apart from them. MakeScene starts from a fixed seed, so equal sizes give equal shapes and
// the renderers' times can be compared. Scenes, surfaces and renderers are set up before the timed
// loops, while clearing the background is timed for each renderer alike. The registrations at the
// end supply the sizes, thread counts and form numbers that the functions read through
// state.range().
std::vector<SceneShape> MakeScene(int width, int height, int count) {
  uint32_t seed = 12345;
  // The low bits of such a generator repeat after short periods, so the bottom eight are dropped,
  // leaving values of 24 bits.
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // Gives 0 up to one unit short of the extent. A centre may lie close to an edge, so parts of
  // shapes fall outside the surface and have to be clipped.
  auto coord = [&](int extent) { return int32_t(next() % uint32_t(extent * kSceneUnit)); };
  std::vector<SceneShape> shapes;
  // Shapes of up to a tenth of the smaller side: about eight layers of
  // overdraw on average.
  const int size = std::min(width, height) / 10;
  for (int i = 0; i < count; ++i) {
    SceneShape s;
    // Two in three shapes opaque, the others translucent.
    s.argb = (i % 3 == 2 ? 0x80u + next() % 0x7Fu : 0xFFu) << 24 | (next() & 0xFFFFFF);
    s.evenOdd = (i & 1) != 0;
    const int32_t cx = coord(width), cy = coord(height);
    Subpath sp;
    const int n = 3 + int(next() % 4);
    const bool curved = (i % 3) == 0;
    for (int k = 0; k < n; ++k) {
      double a = 2 * M_PI * k / n;
      // The factor runs from 0.3 to about 1.007. At 550x400 size is 40, so corners lie 12 to 40
      // pixels from the centre, each at its own distance.
      double r = (0.3 + (next() % 100) / 140.0) * size * kSceneUnit;
      SPoint p{int32_t(cx + r * std::cos(a)), int32_t(cy + r * std::sin(a))};
      if (k == 0) {
        sp.start = p;
        continue;
      }
      // Halfway in angle between the previous corner and this one. The control point sits 1.3
      // times as far out as the corner, so the side bulges outwards; straight sides carry it too,
      // flagged as lines.
      double m = a - M_PI / n;
      SPoint c{int32_t(cx + 1.3 * r * std::cos(m)), int32_t(cy + 1.3 * r * std::sin(m))};
      sp.segments.push_back({!curved, c, p});
    }
    // The loop stops at the last corner. A curved shape gets one more curve back to its start,
    // with its control point halfway between the last angle and zero; a polygon is left without
    // its closing side, like the rectangle further down.
    if (curved) {
      double m = -M_PI / n, r = 0.6 * size * kSceneUnit;
      sp.segments.push_back({false, {int32_t(cx + 1.3 * r * std::cos(m)), int32_t(cy + 1.3 * r * std::sin(m))}, sp.start});
    }
    s.subpaths.push_back(sp);
    shapes.push_back(s);
  }
  return shapes;
}

// Range 2: the threads the frame may be drawn on in bands (1: one pass).
void BM_SceneOurs(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto shapes = MakeScene(w, h, 1000);
  PixelSurface surface(w, h, kFormat32Alpha);
  SceneRenderer renderer(4);
  renderer.context().bandThreads = int(state.range(2));
  for (auto _ : state) {
    // Without a fresh background the translucent shapes would pile up from frame to frame and each
    // frame would start from different pixels.
    FillSurface(&surface, 0xFFFFFFFF);
    renderer.Render(shapes, &surface);
    benchmark::DoNotOptimize(surface.bits);
  }
  // kIsRate divides the count by the measured seconds: 200 frames in 2 seconds show as 100.
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SceneCairo(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto shapes = MakeScene(w, h, 1000);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    // SOURCE replaces the last frame's pixels instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    CairoRender(shapes, cr);
    // Cairo may hold back drawing until a flush, which is also required before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_SceneAgg(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto shapes = MakeScene(w, h, 1000);
  std::vector<uint8_t> pixels(size_t(w) * h * 4);
  // The target draws into the vector's memory, so the vector must outlive it and must not be
  // resized.
  AggTarget target(pixels.data(), w, h, w * 4);
  for (auto _ : state) {
    target.base.clear(agg::rgba8(255, 255, 255, 255));
    AggRender(shapes, &target);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The three renderers take turns on the same scene, frame after frame, so
// that a loaded machine slows them alike; the counters are the median frame
// times in milliseconds and how many times faster ours is (ours on range 2
// threads).
void BM_SceneSideBySide(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto shapes = MakeScene(w, h, 1000);
  PixelSurface surface(w, h, kFormat32Alpha);
  SceneRenderer renderer(4);
  renderer.context().bandThreads = int(state.range(2));
  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(cs);
  std::vector<uint8_t> pixels(size_t(w) * h * 4);
  AggTarget agg(pixels.data(), w, h, w * 4);
  std::vector<double> ours, cairo, aggs;
  auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  for (auto _ : state) {
    // Each time stamp ends one renderer's span and starts the next one's. The results are stored
    // after t3, so growing the vectors is not counted for anyone.
    auto t0 = Clock::now();
    FillSurface(&surface, 0xFFFFFFFF);
    renderer.Render(shapes, &surface);
    auto t1 = Clock::now();
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    CairoRender(shapes, cr);
    cairo_surface_flush(cs);
    auto t2 = Clock::now();
    // The local variable agg does not get in the way of agg::rgba8, because lookup before ::
    // ignores variables.
    agg.base.clear(agg::rgba8(255, 255, 255, 255));
    AggRender(shapes, &agg);
    auto t3 = Clock::now();
    ours.push_back(ms(t0, t1)), cairo.push_back(ms(t1, t2)), aggs.push_back(ms(t2, t3));
    benchmark::DoNotOptimize(surface.bits);
    benchmark::DoNotOptimize(pixels.data());
  }
  bench::ReportSideBySide(state, ours, cairo, aggs);
  cairo_destroy(cr);
  cairo_surface_destroy(cs);
}

void BM_FullScreenRectOurs(benchmark::State& state) {
  const int w = 1920, h = 1080;
  PixelSurface surface(w, h, kFormat32Alpha);
  SceneShape rect;
  // Three sides are given, and the fourth, back to the origin, is left to the fill. The colour is
  // opaque, so no clearing is needed between frames.
  rect.subpaths.push_back({{0, 0},
                           {{true, {}, {w * kSceneUnit, 0}},
                            {true, {}, {w * kSceneUnit, h * kSceneUnit}},
                            {true, {}, {0, h * kSceneUnit}}}});
  rect.argb = 0xFF336699;
  SceneRenderer renderer(int(state.range(0)));
  for (auto _ : state) {
    renderer.Render({rect}, &surface);
    benchmark::DoNotOptimize(surface.bits);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
}

void BM_FullScreenMemset(benchmark::State& state) {
  const size_t bytes = size_t(1920) * 1080 * 4;
  std::vector<uint8_t> buffer(bytes);
  int value = 0;
  for (auto _ : state) {
    // The byte changes every time, and only the low eight bits of value are used, so 256 writes
    // zeros again.
    std::memset(buffer.data(), ++value, bytes);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// One source-over form (arg 0 plain, 1 SSE2, 2 AVX2) over a full-HD frame
// of translucent pixels, a row at a time.
void BM_CompositeOverForm(benchmark::State& state) {
  using Form = void (*)(const LaneColor*, LaneColor*, int);
  // A null form stands for one that this build or processor cannot run, and the benchmark then
  // returns before its loop.
  Form form = CompositeOver;
#if defined(__SSE2__)
  if (state.range(0) == 1) form = CompositeOverSse2;
  // That AVX2 code was compiled in does not mean the processor has it, and running it without
  // would stop the program with an illegal instruction.
  if (state.range(0) == 2) form = CpuSupportsAvx2() ? CompositeOverAvx2 : nullptr;
#else
  if (state.range(0) != 0) form = nullptr;
#endif
  if (!bench::HasForm(state, form)) return;
  const int w = 1920, h = 1080;
  std::vector<LaneColor> source(w), row(size_t(w) * h);
  uint32_t seed = 99;
  auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 24; };
  for (auto& c : source) {
    const uint32_t a = next();
    // Colours are premultiplied, so no channel may exceed the alpha: 200 at alpha 128 becomes 200
    // * 128 / 255 = 100.
    c = LaneColor::Make(next() * a / 255, next() * a / 255, next() * a / 255, a);
  }
  for (auto& c : row) c = LaneColor::Make(next(), next(), next(), 255);
  for (auto _ : state) {
    // The same source row is laid over every destination row. The destination is not reset, so
    // later frames blend over earlier results.
    for (int y = 0; y < h; ++y) form(source.data(), row.data() + size_t(y) * w, w);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

// One form of the lane step (arg 0 plain, 1 AVX2) over 1,000 edges, two in
// three lines and the others curves with row tables, a few hundred rows.
void BM_EdgeLaneStepForm(benchmark::State& state) {
  EdgeLaneStep form = StepEdgeLanes;
#if defined(__SSE2__)
  if (state.range(0) == 1) form = CpuSupportsAvx2() ? StepEdgeLanesAvx2 : nullptr;
#else
  if (state.range(0) != 0) form = nullptr;
#endif
  if (!bench::HasForm(state, form)) return;
  const int count = 1000, rows = 400;
  // Curve i starts at entry i * rows. The last edge, 999, is a curve whose rows end at 400,000,
  // and the extra 400 entries leave room behind it.
  std::vector<int32_t> table(size_t(count) * rows + rows);
  for (size_t i = 0; i < table.size(); ++i) table[i] = int32_t(i * 7 % 2000);
  std::vector<int64_t> xPosition(count), dx(count);
  std::vector<const int32_t*> rowX(count);
  // endY is 401 while the steps pass 1 to 400, so no edge ends during a run.
  std::vector<int32_t> rowAdvance(count), x(count), endY(count, rows + 1);
  for (int i = 0; i < count; ++i) {
    const bool curve = i % 3 == 0;
    xPosition[size_t(i)] = int64_t(i) * 65536 * 2;
    // Lines get slopes from -65536 to 65535, for example 40503 - 65536 = -25033 for edge 1. Curves
    // take their positions from the table instead.
    dx[size_t(i)] = curve ? 0 : (i * 40503) % 131072 - 65536;
    // Lines share one entry and advance by 0, so their pointer stays on it, while curves move on
    // one entry a row.
    rowX[size_t(i)] = curve ? table.data() + size_t(i) * rows : &kNoRowTable;
    rowAdvance[size_t(i)] = curve ? 1 : 0;
  }
  for (auto _ : state) {
    // Stepping moves these pointers, so every pass starts from a fresh copy; otherwise the curves
    // would run on past their rows and finally off the table.
    std::vector<const int32_t*> entries = rowX;
    const EdgeLaneArrays lanes{xPosition.data(), dx.data(), entries.data(), rowAdvance.data(), x.data(), endY.data()};
    for (int y = 0; y < rows; ++y) form(lanes, count, y + 1);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count * rows);
}

// Each ArgsProduct call adds its own cases, which keeps width and height paired: six in all. One
// product over both sizes would also produce 550x1080.
BENCHMARK(BM_SceneOurs)
    ->ArgsProduct({{550}, {400}, {1, 4, 8}})
    ->ArgsProduct({{1920}, {1080}, {1, 4, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneCairo)->Args({550, 400})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneAgg)->Args({550, 400})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneSideBySide)
    ->ArgsProduct({{550}, {400}, {1, 4, 8}})
    ->ArgsProduct({{1920}, {1080}, {1, 4, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenRectOurs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenMemset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeOverForm)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeLaneStepForm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vxm
