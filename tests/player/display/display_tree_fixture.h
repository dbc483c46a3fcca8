// A player core with its stage surface bound to a small pixel surface, and
// helpers that draw the display tree of builder-made movies to pixels.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/render_state.h"
#include "render/display/display_surface.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/raster_context.h"
#include "tests/player/timeline/timeline_fixture.h"

namespace vxm::test {

using tools::FillStyle;
using tools::LineStyle;
using tools::Rgba;
using tools::ShapeDef;
using tools::ShapeFormat;
using tools::ShapeRecords;

class DisplayTreeTest : public TimelineTest {
 protected:
  static constexpr int kSize = 40;    // pixels
  static constexpr int kFactor = 4;   // raster units per pixel

  void SetUp() override {
    TimelineTest::SetUp();
    pixels_ = new PixelSurface(kSize, kSize, kFormat32Alpha);
    raster().BeginFrame(pixels_, nullptr, kFactor);
    list().SetSurface(pixels_);
    SMatrix::SetFromDoubles(&list().stageMatrix, kFactor / 20.0, 0, 0, kFactor / 20.0, 0, 0);
  }
  void TearDown() override {
    TimelineTest::TearDown();
    delete pixels_;
  }

  RasterContext& raster() { return list().stage->raster; }
  RenderState StageState() {
    RenderState s;
    s.matrix = list().stageMatrix;
    return s;
  }
  void Update() {
    list().root->UpdateTree(StageState(), 0);
    list().needsUpdate = false;
  }
  // Updates the tree, then draws it whole over white.
  void Draw() {
    Update();
    list().stage->ClearDirty();
    Fill(0xFFFFFFFF);
    raster().BeginFrame(pixels_, nullptr, kFactor);
    raster().ResetBuckets();
    raster().backgroundFromTarget = 1;
    list().root->Render(&raster(), StageState(), nullptr, true, nullptr);
    raster().PaintBands();
    raster().ResetBuckets();  // no fill of this pass stays listed past a tree change
  }
  void Fill(uint32_t argb) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) Row(y)[x] = argb;
  }
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(pixels_->bits + size_t(y) * pixels_->rowBytes); }
  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }

  // Largest channel difference of two 0xAARRGGBB words.
  static int Distance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
  }
  // Counts pixels that differ from the expected image by more than the
  // tolerance (pixels on an outline may blend within the anti-aliasing).
  template <typename Expected>
  int Mismatches(Expected expected, int tolerance) const {
    int bad = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (Distance(Pixel(x, y), expected(x, y)) > tolerance) {
          if (++bad <= 4)
            ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << Pixel(x, y) << " not "
                          << expected(x, y);
        }
    return bad;
  }

  // A shape of one rectangle (twips) filled with `fill`, with an optional
  // outline of `lineWidth` twips.
  static tools::EncodedTag RectShape(uint16_t id, const FillStyle& fill, int32_t x0, int32_t y0, int32_t x1,
                                     int32_t y1, uint16_t lineWidth = 0, Rgba lineColor = {}) {
    ShapeDef def;
    def.code = lineWidth > 0 ? 83 : 32;  // 83 keeps the edge bounds apart
    def.id = id;
    const int32_t m = lineWidth / 2;
    def.bounds = {x0 - m, x1 + m, y0 - m, y1 + m, -1};
    def.edgeBounds = {x0, x1, y0, y1, -1};
    def.flags = 1;  // scaling strokes
    def.styles.fills.push_back(fill);
    if (lineWidth > 0) {
      LineStyle line;
      line.width = lineWidth;
      line.color = lineColor;
      def.styles.lines.push_back(line);
    }
    ShapeRecords r(ShapeFormat::ForCode(def.code), def.styles.FillBits(), def.styles.LineBits());
    ShapeRecords::Change start{{{x0, y0}}, 1u, {}, {}, nullptr, -1};
    if (lineWidth > 0) start.line = 1u;
    r.StyleChange(start);
    r.Line(x1 - x0, 0).Line(0, y1 - y0).Line(x0 - x1, 0).Line(0, y0 - y1);
    r.EndShape();
    def.records = r.Finish();
    return tools::EncodeShape(def);
  }
  static tools::EncodedTag Solid(uint16_t id, Rgba c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return RectShape(id, FillStyle::Solid(c), x0, y0, x1, y1);
  }
  // A square ring: the outer square with an inner square cut out, one fill.
  static tools::EncodedTag Ring(uint16_t id, int32_t outer, int32_t inner) {
    ShapeDef def;
    def.code = 32;
    def.id = id;
    def.bounds = {0, outer, 0, outer, -1};
    def.styles.fills.push_back(FillStyle::Solid({0, 0, 0, 255}));
    ShapeRecords r(ShapeFormat::ForCode(32), def.styles.FillBits(), def.styles.LineBits());
    r.StyleChange(ShapeRecords::Change{{{0, 0}}, 1u, {}, {}, nullptr, -1});
    r.Line(outer, 0).Line(0, outer).Line(-outer, 0).Line(0, -outer);
    const int32_t m = (outer - inner) / 2;
    r.StyleChange(ShapeRecords::Change{{{m, m}}, {}, {}, {}, nullptr, -1});
    r.Line(inner, 0).Line(0, inner).Line(-inner, 0).Line(0, -inner);
    r.EndShape();
    def.records = r.Finish();
    return tools::EncodeShape(def);
  }
  static tools::Placement PlaceAt(uint16_t id, uint16_t depth, int32_t x = 0, int32_t y = 0) {
    tools::Placement p;
    p.characterId = id;
    p.depth = depth;
    p.matrix = tools::MatrixRecord::Translate(x, y);
    return p;
  }

  PixelSurface* pixels_ = nullptr;
};

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;

}  // namespace vxm::test
