/*
 * Encodes shape and morph tags, builds them into raster edges and fill records, and checks those
 * lists or the painted pixels. Most tests follow one path: a definition becomes a tag, ParserFor
 * pairs the tag with a twips-to-sub-pixel matrix, the fixture's Build fills its edge and fill
 * lists, and Paint turns them into pixels that Pixel reads back. Parser fields such as the ratio
 * or the mapper are set between ParserFor and Build. The last two tests work below the tags and
 * create fills or rectangle edges directly, so they free those chains themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "player/display/rect_outline.h"
#include "player/display/shape_bitmap_lookup.h"
#include "player/display/scale9_mapper.h"
#include "tests/player/movie/shape_test_support.h"

namespace vxm {
namespace {

using shapetest::ParserFor;
using shapetest::RenderFixture;
using shapetest::Scale;
using tools::FillStyle;
using tools::MorphDef;
using tools::MorphFillStyle;
using tools::MorphLineStyle;
using tools::Rgba;
using tools::ShapeDef;
using tools::ShapeFormat;
using tools::ShapeRecords;
using tools::StyleGroup;

// The square test image is 32 pixels a side, which is 640 twips or 128 sub-pixels. Expected
// coordinates below are in pixels, twips or sub-pixels, so check the unit before changing a
// number.
constexpr int kSize = 32;
constexpr int kFactor = 4;

// A closed rectangle path (twips) with fill 1 on its left.
tools::Bytes RectangleRecords(uint16_t code, const StyleGroup& g, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              bool withLine = false) {
  ShapeRecords r(ShapeFormat::ForCode(code), g.FillBits(), g.LineBits());
  // The second slot is the left fill, the third the right fill and the fourth the line. Indexes
  // count from 1, and an empty slot leaves that style out of the record.
  ShapeRecords::Change start{{{x0, y0}}, 1u, {}, {}, nullptr, -1};
  if (withLine) start.line = 1u;
  r.StyleChange(start);
  // The four deltas add up to zero, so the path ends exactly where it started and encloses an
  // area.
  r.Line(x1 - x0, 0).Line(0, y1 - y0).Line(x0 - x1, 0).Line(0, y0 - y1);
  r.EndShape();
  return r.Finish();
}

// Twips to sub-pixels: 20 twips per pixel, 4 sub-pixels per pixel.
SMatrix TwipsToSubpixels() { return Scale(kFactor / 20.0); }

// Returns the largest difference among the four 8-bit channels, alpha included: 0xFFFF0000 against
// 0xFFFF0303 gives 3.
int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

// Compares inside and outside pixels with the expected image exactly and
// lets pixels on the outline differ within the anti-aliasing.
template <typename Expected>
void ExpectImage(const RenderFixture& f, Expected expected, int tolerance) {
  // Counts all the pixels beyond the tolerance, but only the first four get a message of their
  // own, so a wholly wrong image does not flood the log. The final check still reports the full
  // count.
  int bad = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (ChannelDistance(f.Pixel(x, y), expected(x, y)) > tolerance && ++bad < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << f.Pixel(x, y) << " not "
                      << expected(x, y);
  EXPECT_EQ(bad, 0);
}

// The build made edges, each with its fill on the left only (rule 1).
void ExpectFillsOnTheLeftOnly(const RenderFixture& f) {
  // Without this check an empty edge list would pass the loop unseen. A fatal failure here only
  // leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_NE(f.edges(), nullptr);
  for (RasterEdge* e = f.edges(); e; e = e->next) {
    EXPECT_NE(e->fill0, nullptr);
    EXPECT_EQ(e->fill1, nullptr);
    EXPECT_EQ(e->rule, 1);
  }
}

TEST(ShapeRenderBuild, RedSquareMatchesTheExpectedImage) {
  ShapeDef def;
  def.code = 22;
  def.styles.fills.push_back(FillStyle::Solid({255, 0, 0, 255}));
  // Pixels 4..20 by 6..26, the left and top edges half way into a pixel.
  def.records = RectangleRecords(22, def.styles, 90, 130, 400, 520);
  const tools::EncodedTag tag = tools::EncodeShape(def);
  RenderFixture f(kSize, kSize, kFactor);
  auto p = ParserFor(tag, TwipsToSubpixels(), f.Settings());
  ASSERT_TRUE(f.Build(p.get(), false));
  f.Paint();
  // Red over white by the covered part of each pixel of [4.5, 20) x [6.5, 26).
  ExpectImage(
      f,
      [](int x, int y) -> uint32_t {
        // Length of the part of [a0, a1) that lies in pixel p, or 0 when they do not meet. For a0
        // = 4.5 and p = 4 it is 5 - 4.5 = 0.5.
        auto overlap = [](double a0, double a1, int p) {
          return std::max(0.0, std::min(a1, p + 1.0) - std::max(a0, double(p)));
        };
        const double cover = overlap(4.5, 20, x) * overlap(6.5, 26, y);
        // Green and blue carry the white that shows through. Corner pixel (4, 6) is covered 0.5 *
        // 0.5 = 0.25 and gives 191; side pixel (4, 15) is covered 0.5 and gives 128; an uncovered
        // pixel gives 255, plain white.
        const uint32_t other = uint32_t(std::lround(255 * (1 - cover)));
        return 0xFFFF0000u | other << 8 | other;
      },
      3);
  // The half-covered column is about half red.
  EXPECT_NEAR(int((f.Pixel(4, 15) >> 8) & 0xFF), 128, 40);
}

TEST(ShapeRenderBuild, LinearGradientRunsAcrossTheSquare) {
  ShapeDef def;
  def.code = 32;
  // The gradient square (-16384..16384) scaled onto 0..640 twips (32 pixels).
  tools::MatrixRecord m;
  m.hasScale = true;
  // As a 16.16 number this is 1280: 32768 * 1280 / 65536 = 640 twips. The scaled square then spans
  // -320..320, and the translation of 320 moves it to 0..640.
  m.scaleX = m.scaleY = int32_t(640.0 / 32768.0 * 65536.0);
  m.translateX = m.translateY = 320;
  def.styles.fills.push_back(FillStyle::Gradient(0x10, m, {{0, {0, 0, 0, 255}}, {255, {0, 0, 255, 255}}}));
  def.records = RectangleRecords(32, def.styles, 0, 0, 640, 640);
  const tools::EncodedTag tag = tools::EncodeShape(def);
  RenderFixture f(kSize, kSize, kFactor);
  auto p = ParserFor(tag, TwipsToSubpixels(), f.Settings());
  ASSERT_TRUE(f.Build(p.get(), false));
  f.Paint();
  ExpectImage(
      f,
      [](int x, int) -> uint32_t {
        // Samples the ramp at the pixel's centre: column 0 expects 4 and column 31 expects 251, so
        // neither end reaches the pure stop colour.
        const int blue = int(std::lround((x + 0.5) / kSize * 255.0));
        return 0xFF000000u | uint32_t(blue);
      },
      12);
}

// A 2x2 bitmap: red, green / blue, white.
class QuadBitmap : public ShapeBitmapLookup {
 public:
  QuadBitmap() {
    surface.Init(kBitmapDepth32, 2, 2, nullptr, false);
    surface.Lock();
    const uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) reinterpret_cast<uint32_t*>(surface.Row(y))[x] = pixels[y * 2 + x];
    surface.Unlock();
  }
  ~QuadBitmap() { surface.Free(); }
  // Only id 3 resolves, so the fill style in the test must name that id. The caller gets a pointer
  // to the member surface, which lives no longer than this object.
  BitmapSurface* FindBitmap(uint16_t id) override { return id == 3 ? &surface : nullptr; }
  BitmapSurface surface;
};

TEST(ShapeRenderBuild, BitmapFillMapsItsPixelsOntoTheShape) {
  for (bool v8 : {true, false}) {
    // Declared before the fixture and the parser, so it is destroyed after both and the surface
    // outlives whatever was built from it.
    QuadBitmap bitmaps;
    ShapeDef def;
    def.code = 22;
    tools::MatrixRecord m;
    m.hasScale = true;
    m.scaleX = m.scaleY = 160 << 16;  // one bitmap pixel = 8 device pixels
    def.styles.fills.push_back(FillStyle::Bitmap(3, m, 0x43));
    // 320 twips are 16 pixels, exactly the two bitmap pixels of 8 device pixels each way. The four
    // samples hit one quadrant each, while (20, 20) lies outside the shape and shows the white
    // background.
    def.records = RectangleRecords(22, def.styles, 0, 0, 320, 320);
    const tools::EncodedTag tag = tools::EncodeShape(def);
    RenderFixture f(kSize, kSize, kFactor);
    ShapeParserSettings settings = f.Settings(&bitmaps);
    settings.version8Rules = v8;
    settings.movieVersion = v8 ? 8 : 6;
    auto p = ParserFor(tag, TwipsToSubpixels(), settings);
    ASSERT_TRUE(f.Build(p.get(), false));
    f.Paint();
    EXPECT_EQ(f.Pixel(3, 3), 0xFFFF0000u) << v8;
    EXPECT_EQ(f.Pixel(12, 3), 0xFF00FF00u) << v8;
    EXPECT_EQ(f.Pixel(3, 12), 0xFF0000FFu) << v8;
    EXPECT_EQ(f.Pixel(12, 12), 0xFFFFFFFFu) << v8;
    EXPECT_EQ(f.Pixel(20, 20), 0xFFFFFFFFu) << v8;
  }
}

TEST(ShapeRenderBuild, OnlyARightFillIsDrawnAsItsLeftFill) {
  ShapeDef def;
  def.code = 22;
  def.styles.fills.push_back(FillStyle::Solid({0, 0, 255, 255}));
  ShapeRecords r(ShapeFormat::ForCode(22), 1, 0);
  // The fill sits in the right-hand slot and the left one stays empty. The built edges must still
  // carry it in fill0, with fill1 null.
  r.StyleChange({{{100, 100}}, {}, 1u, {}, nullptr, -1});
  r.Line(400, 0).Line(0, 400).Line(-400, 0).Line(0, -400);
  r.EndShape();
  def.records = r.Finish();
  const tools::EncodedTag tag = tools::EncodeShape(def);
  RenderFixture f(kSize, kSize, kFactor);
  auto p = ParserFor(tag, TwipsToSubpixels(), f.Settings());
  ASSERT_TRUE(f.Build(p.get(), false));
  ASSERT_NO_FATAL_FAILURE(ExpectFillsOnTheLeftOnly(f));
  f.Paint();
  // The square covers pixels 5..25 both ways, so (15, 15) is inside and (2, 2) is background.
  EXPECT_EQ(f.Pixel(15, 15), 0xFF0000FFu);
  EXPECT_EQ(f.Pixel(2, 2), 0xFFFFFFFFu);
}

TEST(ShapeRenderBuild, MorphEdgesWithOneFillOnBothSidesUseOneSide) {
  MorphDef m;
  m.code = 46;
  m.fills.push_back(MorphFillStyle{});
  ShapeRecords start(ShapeFormat::ForCode(46), 1, 0);
  start.StyleChange({{{0, 0}}, 1u, 1u, {}, nullptr, -1});
  start.Line(0, 400);
  start.EndShape();
  // The end outline has no fill or line bits: it supplies geometry only, and the styles come from
  // the start records.
  ShapeRecords end(ShapeFormat::ForCode(46), 0, 0);
  end.MoveTo(0, 0).Line(0, 400).EndShape();
  m.startEdges = start.Finish(true);
  m.endEdges = end.Finish(true);
  const tools::EncodedTag tag = tools::EncodeMorph(m);
  RenderFixture f(kSize, kSize, kFactor);
  auto p = ParserFor(tag, TwipsToSubpixels(), f.Settings());
  ASSERT_TRUE(f.Build(p.get(), true));
  ASSERT_NO_FATAL_FAILURE(ExpectFillsOnTheLeftOnly(f));
}

TEST(ShapeRenderBuild, ZeroWidthShapeLinesStillStroke) {
  ShapeDef def;
  def.code = 22;
  tools::LineStyle line;
  line.width = 0;
  def.styles.lines.push_back(line);
  ShapeRecords r(ShapeFormat::ForCode(22), 0, 1);
  r.StyleChange({{{100, 100}}, {}, {}, 1u, nullptr, -1});
  r.Line(400, 0);
  r.EndShape();
  def.records = r.Finish();
  const tools::EncodedTag tag = tools::EncodeShape(def);
  RenderFixture f(kSize, kSize, kFactor);
  auto p = ParserFor(tag, TwipsToSubpixels(), f.Settings());
  ASSERT_TRUE(f.Build(p.get(), false));
  EXPECT_NE(f.edges(), nullptr);
  // Without strokes (hit-test builds) nothing is drawn.
  RenderFixture g(kSize, kSize, kFactor);
  auto q = ParserFor(tag, TwipsToSubpixels(), g.Settings());
  q->raster = &g.context();
  q->target = nullptr;
  // This build calls BuildShape without the fixture's Build, so the test provides the heads of the
  // fill chain and the edge list itself and has to free the chain afterwards.
  FillRecord* chain = nullptr;
  q->target = &chain;
  RasterEdge* edges = nullptr;
  ShapeBuildTarget target{&g.owner(), &edges, false, nullptr};
  ASSERT_TRUE(BuildShape(q.get(), target, true, true));
  EXPECT_EQ(edges, nullptr);
  FreeFillChain(chain);
}

TEST(ShapeRenderBuild, MaskBuildsUseTheClipMaskAndDrawNoLines) {
  ShapeDef def;
  def.code = 22;
  def.styles.fills.push_back(FillStyle::Solid({255, 0, 0, 255}));
  tools::LineStyle line;
  line.width = 60;
  def.styles.lines.push_back(line);
  def.records = RectangleRecords(22, def.styles, 100, 100, 500, 500, true);
  const tools::EncodedTag tag = tools::EncodeShape(def);
  RenderFixture f(kSize, kSize, kFactor);
  auto p = ParserFor(tag, TwipsToSubpixels(), f.Settings());
  ASSERT_TRUE(f.Build(p.get(), false, true));
  ASSERT_NE(f.edges(), nullptr);
  // Looking at each edge covers both claims: the red fill must have become a clip mask, and an
  // edge drawn with the line's own colour fill would fail the kind check.
  for (RasterEdge* e = f.edges(); e; e = e->next) {
    ASSERT_NE(e->fill0, nullptr);
    EXPECT_EQ(e->fill0->kind, kFillClipMask);
  }
}

// Bounds of an edge list in sub-pixels.
SRect EdgeBounds(RasterEdge* edges) {
  // Starts as the empty rectangle, so the origin does not count as a point: the half-way morph
  // below needs xmin 40, not 0. Only end points are read, which is enough for straight edges.
  SRect r;
  for (RasterEdge* e = edges; e; e = e->next) {
    SRect::IncludePoint({e->x0, e->y0}, &r);
    SRect::IncludePoint({e->x1, e->y1}, &r);
  }
  return r;
}

// A morph from a red 10x10-pixel square at (0, 0) to a blue 20x20-pixel
// square at (20, 20), with a line that thickens from 0 to 40 twips.
tools::EncodedTag SquareMorph(uint16_t code) {
  MorphDef m;
  m.code = code;
  MorphFillStyle fill;
  fill.startColor = {255, 0, 0, 255};
  fill.endColor = {0, 0, 255, 255};
  m.fills.push_back(fill);
  MorphLineStyle line;
  line.startWidth = 0;
  line.endWidth = 40;
  m.lines.push_back(line);
  ShapeFormat format = ShapeFormat::ForCode(code);
  ShapeRecords start(format, 1, 1);
  start.StyleChange({{{0, 0}}, 1u, {}, 1u, nullptr, -1});
  start.Line(200, 0).Line(0, 200).Line(-200, 0).Line(0, -200);
  start.EndShape();
  // Both outlines list four lines in the same order, so each start edge has its counterpart at the
  // end.
  ShapeRecords end(format, 0, 0);
  end.MoveTo(400, 400);
  end.Line(400, 0).Line(0, 400).Line(-400, 0).Line(0, -400);
  end.EndShape();
  m.startEdges = start.Finish(true);
  m.endEdges = end.Finish(true);
  return tools::EncodeMorph(m);
}

class MorphRatios : public ::testing::TestWithParam<uint16_t> {};

TEST_P(MorphRatios, InterpolatesEdgesColoursAndWidths) {
  const tools::EncodedTag tag = SquareMorph(GetParam());
  struct Case {
    uint16_t ratio;
    SRect bounds;  // sub-pixels
    uint32_t red, blue;
    bool stroked;
  };
  auto rect = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    SRect r;
    r.xmin = x0, r.ymin = y0, r.xmax = x1, r.ymax = y1;
    return r;
  };
  // Half way, the near corner is (0 + 400) / 2 = 200 twips = 40 sub-pixels and the far one (200 +
  // 800) / 2 = 500 twips = 100. At the end they are 400 and 800 twips, or 80 and 160.
  const Case cases[] = {
      {0, rect(0, 0, 40, 40), 255, 0, false},
      {32768, rect(40, 40, 100, 100), 128, 128, true},
      {65535, rect(80, 80, 160, 160), 0, 255, true},
  };
  for (const Case& k : cases) {
    RenderFixture f(64, 64, kFactor);
    auto p = ParserFor(tag, TwipsToSubpixels(), f.Settings());
    p->ratio = k.ratio;
    bool corrupt = false;
    ASSERT_TRUE(f.Build(p.get(), true, false, &corrupt)) << k.ratio;
    EXPECT_FALSE(corrupt);
    // Fill 1 is the first record; the line's record follows it.
    FillRecord* fill = nullptr;
    FillRecord* lineFill = nullptr;
    // Records are found by key, not by their place in the chain, because new records go to its
    // head. The line's record must exist even at ratio 0, where no stroke is drawn.
    for (FillRecord* r = f.fills(); r; r = r->chain) {
      if (r->key == 1) fill = r;
      if (r->key == 2) lineFill = r;
    }
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(lineFill, nullptr);
    EXPECT_NEAR(int(fill->colour.Red()), int(k.red), 1) << k.ratio;
    EXPECT_NEAR(int(fill->colour.Blue()), int(k.blue), 1) << k.ratio;
    const SRect b = EdgeBounds(f.edges());
    // A stroke reaches past the fill by half its width.
    const int32_t slack = k.stroked ? 5 : 0;
    // At the full ratio the line is 40 twips = 8 sub-pixels wide, so it reaches 4 past the fill;
    // the slack of 5 leaves one for rounding.
    EXPECT_NEAR(b.xmin, k.bounds.xmin, slack) << k.ratio;
    EXPECT_NEAR(b.ymin, k.bounds.ymin, slack) << k.ratio;
    EXPECT_NEAR(b.xmax, k.bounds.xmax, slack) << k.ratio;
    EXPECT_NEAR(b.ymax, k.bounds.ymax, slack) << k.ratio;
    // A plain shape's zero-width line does stroke, as ZeroWidthShapeLinesStillStroke checks; a
    // morph line differs, so the two cases must stay apart.
    if (!k.stroked) {
      EXPECT_EQ(b.xmax, k.bounds.xmax) << "a zero-width morph line draws no stroke";
    }
  }
}

// The code selects both the tag and its record format, and the expected results are the same for
// each.
INSTANTIATE_TEST_SUITE_P(ShapeRenderBuild, MorphRatios, ::testing::Values(46, 68, 81, 84));

TEST(ShapeRenderBuild, Scale9GridDrawsTheMappedEdgesOnly) {
  // A 400-twip square with 40-twip borders, drawn at 3x across and 1x down:
  // the mapper stretches only the middle column.
  ShapeDef def;
  def.code = 22;
  def.styles.fills.push_back(FillStyle::Solid({255, 0, 0, 255}));
  def.records = RectangleRecords(22, def.styles, 0, 0, 400, 400);
  const tools::EncodedTag tag = tools::EncodeShape(def);
  RenderFixture f(64, 64, kFactor);
  const SMatrix outer = TwipsToSubpixels();
  Scale9Mapper mapper(true, outer);
  SRect grid, content;
  grid.xmin = grid.ymin = 40, grid.xmax = grid.ymax = 360;
  content.xmin = content.ymin = 0, content.xmax = content.ymax = 400;
  SMatrix owner;
  SMatrix::SetFromDoubles(&owner, 3, 0, 0, 1, 0, 0);
  ASSERT_TRUE(mapper.Setup(grid, content, owner));
  SMatrix shapeMatrix, ownerCopy = owner, outerCopy = outer;
  SMatrix::Concat(&ownerCopy, &outerCopy, &shapeMatrix);
  auto p = ParserFor(tag, shapeMatrix, f.Settings());
  // The parser holds only a pointer, so the mapper must stay alive through Build.
  p->mapper = &mapper;
  ASSERT_TRUE(f.Build(p.get(), false));
  const SRect b = EdgeBounds(f.edges());
  // 1200 x 400 twips = 240 x 80 sub-pixels; the unmapped pass adds no edges.
  EXPECT_EQ(b.xmin, 0);
  EXPECT_EQ(b.xmax, 240);
  EXPECT_EQ(b.ymax, 80);
  // The outer bounds alone would be the same under a plain 3x scale. This point tells them apart:
  // unmapped, 40 twips would land at 40 * 3 / 5 = 24.
  EXPECT_EQ(mapper.MapPoint({40, 40}).x, 8);  // corners keep 40 twips = 8 sub-pixels
  f.Paint();
  // The result is 60 pixels wide and 20 high, so column 62 lies just past its right side.
  EXPECT_EQ(f.Pixel(30, 10), 0xFFFF0000u);
  EXPECT_EQ(f.Pixel(62, 10), 0xFFFFFFFFu);
}

TEST(ShapeRenderBuild, MorphWithABadEndOffsetMarksTheMovieCorrupt) {
  MorphDef m;
  m.code = 46;
  m.fills.push_back(MorphFillStyle{});
  // An offset far beyond the tag's data, so the end edges cannot be located.
  m.forcedEndOffset = 0x7FFFFFF0u;
  ShapeRecords start(ShapeFormat::ForCode(46), 1, 0);
  start.EndShape();
  m.startEdges = start.Finish(true);
  m.endEdges = start.Finish(true);
  const tools::EncodedTag tag = tools::EncodeMorph(m);
  RenderFixture f(8, 8, 1);
  auto p = ParserFor(tag, SMatrix{}, f.Settings());
  bool corrupt = false;
  EXPECT_FALSE(f.Build(p.get(), true, false, &corrupt));
  EXPECT_TRUE(corrupt);
  EXPECT_EQ(f.edges(), nullptr);
  // Once corrupt, nothing more is built.
  const tools::EncodedTag good = SquareMorph(46);
  // The flag is read as well as written. It is still true from the failed build, and that alone
  // stops this morph, which builds under the same code in MorphRatios.
  auto q = ParserFor(good, SMatrix{}, f.Settings());
  EXPECT_FALSE(f.Build(q.get(), true, false, &corrupt));
}

TEST(ShapeRenderBuild, ColourFillsArePremultipliedAndNumbered) {
  RenderFixture f(8, 8, 1);
  FillRecord* chain = nullptr;
  // Each new fill takes the current value as its key and advances the counter. Starting at 5 shows
  // that numbering continues from the caller's value.
  uint32_t order = 5;
  SColorTransform half;
  half.flags = SColorTransform::kHasMultiply;
  half.alphaMul = 128;
  FillRecord* a = NewColorFill(&f.context(), &chain, 255, 0, 0, 255, nullptr, &order);
  FillRecord* b = NewColorFill(&f.context(), &chain, 0, 0, 200, 255, &half, &order);
  FillRecord* g = NewGlyphFill(&f.context(), &chain, &order, true);
  ASSERT_TRUE(a && b && g);
  EXPECT_EQ(chain, g);
  EXPECT_EQ(a->key, 5u);
  EXPECT_EQ(b->key, 6u);
  EXPECT_EQ(g->key, 7u);
  EXPECT_EQ(order, 8u);
  EXPECT_EQ(a->colour, LaneColor::Make(0, 0, 255, 255));
  EXPECT_EQ(a->transparent, 0);
  // Alpha becomes 255 * 128 >> 8 = 127 and blue 200 * 128 >> 8 = 100. Multiplying blue by the
  // stored alpha of 127 instead would give 99. Make takes blue first and red third.
  EXPECT_EQ(b->colour, LaneColor::Make(200 * 128 >> 8, 0, 0, 127));
  EXPECT_EQ(b->transparent, 1);
  EXPECT_EQ(g->kind, kFillGlyphChannels);
  EXPECT_EQ(g->colour, LaneColor::Make(0, 255, 0, 255));
  FreeFillChain(chain);
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

TEST(RectOutline, FilledEdgesSkipHorizontalSidesAndPaint) {
  shapetest::RenderFixture f(32, 32, 4);
  FillRecord* chain = nullptr;
  uint32_t order = 1;
  FillRecord* fill = NewColorFill(&f.context(), &chain, 0, 0, 255, 255, nullptr, &order);
  RasterEdge* edges = nullptr;
  SRect r;
  // Already in sub-pixels, hence the identity matrix below: at 4 per pixel the rectangle covers
  // pixels 5..25 by 5..20.
  r.xmin = 20, r.ymin = 20, r.xmax = 100, r.ymax = 80;
  BuildRectOutline(r, SMatrix{}, fill, &f.owner(), &edges, nullptr);
  int count = 0, down = 0;
  for (RasterEdge* e = edges; e; e = e->next) {
    ++count;
    EXPECT_LE(e->y0, e->y1);
    EXPECT_EQ(e->rule, 2);
    // Edges are stored top to bottom whichever way they ran, and direction keeps the original
    // sense. The two vertical sides run opposite ways, so the sum cancels.
    down += e->direction;
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(down, 0);  // one side down, one reversed
  // The buckets are reset before the object is added, and painting comes last because it draws
  // what was added.
  f.context().ResetBuckets();
  f.context().backgroundFromTarget = 1;
  f.context().AddObject(edges, chain, nullptr, nullptr);
  f.context().PaintBands();
  EXPECT_EQ(f.Pixel(15, 12), 0xFF0000FFu);
  EXPECT_EQ(f.Pixel(2, 2), 0xFFFFFFFFu);
  // The edges go back to the owner they were built with. Edges and fills are separate chains, so
  // each needs its own call, and both must last until painting is done.
  FreeEdgeChain(&f.owner(), edges);
  FreeFillChain(chain);
}

}  // namespace
}  // namespace vxm
