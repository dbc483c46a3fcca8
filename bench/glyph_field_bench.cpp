// Distance-field generation per glyph at the three levels the painter asks
// for, over outlines of the shapes text is made of: a bowl of curves with a
// counter ('O'), a polygon with a triangular counter ('A'), an S-curve of
// quadratics, and a thin stem ('l'); plus the evaluation and rendering of
// one 24-pixel glyph image from a built field.
// bench-links: vxm_builtins
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "text/antialias/distance_field_build.h"
#include "text/antialias/distance_field_render.h"
#include "text/antialias/glyph_cache.h"

namespace vxm {
namespace {

// Collects the segments of one test outline and wraps them in a GlyphOutline. The outline points
// into this object's own vector, so the Shape must outlive every use of it, and segments go in
// before Done is called.
struct Shape {
  std::vector<OutlineSegment> segments;
  GlyphOutline outline{};

  void Move(float x, float y) { segments.push_back({kSegmentMove, x, y, 0, 0}); }
  void Line(float x, float y) { segments.push_back({kSegmentLine, x, y, 0, 0}); }
  // The control point comes first in the arguments but last in the record, after the end point;
  // moves and lines leave it zero.
  void Curve(float cx, float cy, float x, float y) { segments.push_back({kSegmentCurve, x, y, cx, cy}); }
  // An ellipse of eight quadratic arcs, counter-clockwise unless reversed.
  void Ellipse(float cx, float cy, float rx, float ry, bool reversed) {
    // Dividing by cos(pi/8) puts each control point where the tangents at the two ends of a
    // 45-degree arc meet, so neighbouring arcs join smoothly. For the outer ring of the O, the
    // first arc starts at (560, 350) and its control point lies straight above, at about (560,
    // 499).
    const double pi = std::acos(-1.0), k = 1.0 / std::cos(pi / 8);
    const double turn = reversed ? -1.0 : 1.0;
    Move(cx + rx, cy);
    for (int i = 1; i <= 8; ++i) {
      const double a = turn * pi / 4 * i, m = a - turn * pi / 8;
      Curve(cx + static_cast<float>(rx * k * std::cos(m)), cy + static_cast<float>(ry * k * std::sin(m)),
            cx + static_cast<float>(rx * std::cos(a)), cy + static_cast<float>(ry * std::sin(a)));
    }
  }
  // Call this last: a later push_back may reallocate the vector and leave the returned outline
  // with a stale pointer and count.
  const GlyphOutline* Done(uint32_t code) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    uint32_t moves = 0;
    for (const OutlineSegment& s : segments) {
      moves += s.kind == kSegmentMove;
      // Only end points widen the box, not control points. An ellipse still gets its exact extent,
      // since every second arc ends on an axis: the O spans 40 to 560 by -10 to 710.
      x0 = std::fmin(x0, s.x), y0 = std::fmin(y0, s.y), x1 = std::fmax(x1, s.x), y1 = std::fmax(y1, s.y);
    }
    outline = GlyphOutline{x0, y0, x1, y1, 1024.0f, code, moves, static_cast<uint32_t>(segments.size()),
                           segments.data(), {0, 0, 0}, 0};
    return &outline;
  }
};

Shape LetterO() {
  Shape s;
  s.Ellipse(300, 350, 260, 360, false);
  // The inner ring runs the opposite way round to the outer one, which marks it as a counter.
  s.Ellipse(300, 350, 170, 270, true);
  return s;
}

Shape LetterA() {
  Shape s;
  s.Move(20, 0);
  s.Line(130, 0);
  s.Line(190, 180);
  s.Line(450, 180);
  s.Line(510, 0);
  s.Line(620, 0);
  s.Line(370, 720);
  s.Line(270, 720);
  s.Line(20, 0);
  // Second contour, wound clockwise against the counter-clockwise outside.
  s.Move(225, 280);
  s.Line(320, 580);
  s.Line(415, 280);
  s.Line(225, 280);
  return s;
}

Shape LetterS() {
  Shape s;
  s.Move(80, 150);
  s.Curve(120, 20, 300, 10);
  s.Curve(520, 0, 530, 200);
  s.Curve(530, 330, 330, 390);
  s.Curve(190, 430, 190, 520);
  s.Curve(200, 620, 310, 620);
  s.Curve(420, 620, 450, 540);
  s.Line(540, 570);
  s.Curve(480, 720, 310, 730);
  s.Curve(90, 730, 90, 520);
  s.Curve(100, 380, 280, 330);
  s.Curve(430, 290, 430, 200);
  s.Curve(420, 110, 300, 110);
  s.Curve(190, 110, 170, 190);
  s.Line(80, 150);
  return s;
}

Shape LetterL() {
  Shape s;
  s.Move(60, 0);
  s.Line(150, 0);
  s.Line(150, 760);
  s.Line(60, 760);
  s.Line(60, 0);
  return s;
}

// The order must match kNames, which the benchmarks index with the same argument; that array has
// four entries, so only 0 to 3 are valid.
Shape ShapeOf(int64_t which) {
  switch (which) {
    case 0: return LetterO();
    case 1: return LetterA();
    case 2: return LetterS();
    default: return LetterL();
  }
}

const char* const kNames[] = {"O", "A", "S", "l"};

void BM_BuildGlyphField(benchmark::State& state) {
  Shape shape = ShapeOf(state.range(0));
  const GlyphOutline* outline = shape.Done(static_cast<uint32_t>(state.range(0)));
  const FieldBuildParams params{static_cast<uint32_t>(state.range(1)), 0.0002f, 0.0f};
  uint32_t bytes = 0;
  for (auto _ : state) {
    void* field = BuildDistanceField(kDistanceFieldEngine, outline, params);
    bytes = FieldSize(kDistanceFieldEngine, field);
    benchmark::DoNotOptimize(field);
    // Freed in every iteration so that fields don't pile up; the reported time therefore covers
    // building and freeing together.
    FreeData(kDistanceFieldEngine, field);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.counters["field_bytes"] = bytes;
}
BENCHMARK(BM_BuildGlyphField)->ArgsProduct({{0, 1, 2, 3}, {3, 4, 7}})->Unit(benchmark::kMicrosecond);

void BM_RenderGlyphImage(benchmark::State& state) {
  Shape shape = ShapeOf(state.range(0));
  void* field = BuildDistanceField(kDistanceFieldEngine, shape.Done(0), FieldBuildParams{4, 0.0002f, 0.0f});
  DrawParams draw{};
  // The fractional pen position places the glyph off the pixel grid.
  draw.penX = 10.25f, draw.penY = 7.5f;
  draw.size = 24;
  draw.resolution = 72;
  draw.xScale = draw.yScale = 1;
  draw.pivotX = draw.penX, draw.pivotY = draw.penY;
  draw.subPixelMode = static_cast<uint32_t>(state.range(1));
  draw.gridFit = kGridFitPixel;
  draw.insideCutoff = 0.5f, draw.outsideCutoff = -0.56f;
  draw.rampExponent = 1;
  RenderParams render;
  GlyphPlacement place;
  // Runs before the image is created because it fills in the placement that gives the image its
  // width and height. Field, setup and image are all made once, outside the loop, so only
  // RenderGlyph is timed.
  SetupRender(kDistanceFieldEngine, field, draw, &render, &place, nullptr, nullptr);
  GlyphImage* image = NewGlyphImage(kDistanceFieldEngine, static_cast<uint16_t>(draw.subPixelMode), place.width,
                                    place.height, kFitRecordWords);
  for (auto _ : state) {
    RenderGlyph(kDistanceFieldEngine, field, render, image);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kNames[state.range(0)]);
  ReleaseGlyphImage(kDistanceFieldEngine, image);
  FreeData(kDistanceFieldEngine, field);
}
// Shapes 0 and 2, the O and the S, each with subPixelMode 0 and 1.
BENCHMARK(BM_RenderGlyphImage)->ArgsProduct({{0, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vxm
