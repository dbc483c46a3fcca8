/*
 * Encodes shape tags with the test-movie builder, or writes style bytes by hand, and checks what
 * ShapeParser makes of them. ReadStyles comes first and fills the fill and line tables; NextRecord
 * then steps through the edge stream, returning edges as curves and updating the parser's current
 * style indices on state changes. Settings that act on styles while they are read, such as the
 * colour transform or the raster context, are therefore put in place before ReadStyles. The last
 * test leaves the parser aside and checks the matrix that maps device pixels back to bitmap
 * pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "player/display/shape_bitmap_lookup.h"
#include "render/pixels/bitmap_fill.h"
#include "render/raster/gradient_fill.h"
#include "tests/player/movie/shape_test_support.h"

namespace vxm {
namespace {

using shapetest::ParserFor;
using shapetest::Scale;
using tools::Bytes;
using tools::FillStyle;
using tools::LineStyle;
using tools::Rgba;
using tools::ShapeDef;
using tools::ShapeFormat;
using tools::ShapeRecords;
using tools::StyleGroup;

// Every record of a parser's edge stream: edges as curves, state changes as
// their flags.
struct Walk {
  std::vector<Curve> curves;
  std::vector<int> flags;
  // Stays 0 when the walk stops on an error or at the record limit, so comparing it with
  // kEndOfShape proves a proper end.
  int end = 0;
};

// Drains the parser, which afterwards holds the styles and indices of the last state change; tests
// inspect those next. ReadStyles must have succeeded before.
Walk WalkRecords(ShapeParser* p) {
  Walk w;
  Curve c;
  // The limit keeps a parser that never reports the end from hanging the test.
  for (int i = 0; i < 1000; ++i) {
    const int f = p->NextRecord(&c, nullptr);
    if (f == ShapeParser::kEndOfShape) {
      w.end = f;
      break;
    }
    if (f == 0) {
      // NextRecord returns 0 both for an edge and for a failed read, so the error flag is checked
      // before the curve is kept.
      if (p->error()) break;
      w.curves.push_back(c);
    } else {
      w.flags.push_back(f);
    }
  }
  return w;
}

StyleGroup OneFillOneLine(Rgba fill, Rgba line, uint16_t lineFlags = 0) {
  StyleGroup g;
  g.fills.push_back(FillStyle::Solid(fill));
  LineStyle l;
  l.width = 40;
  l.color = line;
  l.flags = lineFlags;
  g.lines.push_back(l);
  return g;
}

// Edges of every form: general, vertical and horizontal lines, a curve.
Bytes EveryEdgeForm(uint16_t code, const StyleGroup& g) {
  ShapeRecords r(ShapeFormat::ForCode(code), g.FillBits(), g.LineBits());
  // Sets the position, fill 0 and the line style, and leaves fill 1 out, so its flag must be
  // missing from what the parser returns.
  r.StyleChange({{{100, 200}}, 1u, {}, 1u, nullptr, -1});
  r.Line(300, 40);
  r.Line(0, 160);
  r.Line(-200, 0);
  // The anchor is relative to the control point: from (200, 400) the control is (150, 300) and the
  // end (100, 200), which closes the outline.
  r.Curve(-50, -100, -50, -100);
  r.EndShape();
  return r.Finish();
}

class EveryShapeTag : public ::testing::TestWithParam<uint16_t> {};

TEST_P(EveryShapeTag, ReadsStylesAndEdgesOfEveryForm) {
  const uint16_t code = GetParam();
  ShapeDef def;
  def.code = code;
  def.styles = OneFillOneLine({200, 100, 50, 128}, {10, 20, 30, 255}, 0x80);
  def.records = EveryEdgeForm(code, def.styles);
  const tools::EncodedTag tag = tools::EncodeShape(def);
  auto p = ParserFor(tag, SMatrix{});
  ASSERT_TRUE(p->ReadStyles());
  EXPECT_EQ(p->fillCount, 1);
  EXPECT_EQ(p->lineCount, 1);
  const FillRecord* fill = p->FillAt(1);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->kind, kFillSolid);
  if (code == 2 || code == 22) {
    // RGB: the alpha written by the builder is not in the tag.
    EXPECT_EQ(fill->colour, LaneColor::Make(50, 100, 200, 255));
    EXPECT_EQ(fill->transparent, 0);
  } else {
    // Colours are stored premultiplied, scaled by alpha + 1 over 256: with alpha 128, red 200
    // becomes 200 * 129 >> 8 = 100. LaneColor::Make takes blue first.
    EXPECT_EQ(fill->colour, LaneColor::Make(50 * 129 >> 8, 100 * 129 >> 8, 200 * 129 >> 8, 128));
    EXPECT_EQ(fill->transparent, 1);
  }
  const ShapeParser::LineStyle* line = p->LineAt(1);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->width, 40);
  EXPECT_EQ(line->fill->key, 2u);  // order numbers follow the fills
  EXPECT_EQ(fill->key, 1u);
  // Tags 2, 22 and 32 carry no line flags, so the 0x80 given to the builder is lost there. Tags 80
  // and 83 keep it, and for tag 67 the parser sets 0x200 as well.
  if (code == 67) EXPECT_EQ(line->flags, 0x280);
  else if (code == 80 || code == 83) EXPECT_EQ(line->flags, 0x80);
  else EXPECT_EQ(line->flags, 0);

  Walk w = WalkRecords(p.get());
  EXPECT_FALSE(p->error());
  EXPECT_EQ(w.end, ShapeParser::kEndOfShape);
  ASSERT_EQ(w.flags.size(), 1u);
  EXPECT_EQ(w.flags[0], ShapeParser::kMove | ShapeParser::kFill0 | ShapeParser::kLine);
  EXPECT_EQ(p->fill0Index, 1);
  EXPECT_EQ(p->lineIndex, 1);
  ASSERT_EQ(w.curves.size(), 4u);
  // Each row is start, control, end and the line flag. A straight edge gets its midpoint as
  // control: (100, 200) to (400, 240) gives (250, 220).
  const int32_t expect[4][7] = {{100, 200, 250, 220, 400, 240, 1},
                                {400, 240, 400, 320, 400, 400, 1},
                                {400, 400, 300, 400, 200, 400, 1},
                                {200, 400, 150, 300, 100, 200, 0}};
  for (int i = 0; i < 4; ++i) {
    const Curve& c = w.curves[i];
    const int32_t got[7] = {c.x0, c.y0, c.cx, c.cy, c.x1, c.y1, c.isLine};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(got[k], expect[i][k]) << "edge " << i << " word " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(ShapeParser, EveryShapeTag, ::testing::Values(2, 22, 32, 67, 80, 83));

TEST(ShapeParser, EdgesGoThroughTheShapeMatrixAndMidpointsRoundDown) {
  ShapeDef def;
  def.code = 22;
  def.styles = OneFillOneLine({255, 0, 0, 255}, {0, 0, 0, 255});
  ShapeRecords r(ShapeFormat::ForCode(22), def.styles.FillBits(), def.styles.LineBits());
  r.MoveTo(-3, 0).Line(0, 0).Line(0, 0);  // zero-length edges are fine
  r.Line(8, 0);
  r.EndShape();
  def.records = r.Finish();
  const tools::EncodedTag tag = tools::EncodeShape(def);
  auto p = ParserFor(tag, Scale(0.5, 10, 20));
  ASSERT_TRUE(p->ReadStyles());
  Walk w = WalkRecords(p.get());
  ASSERT_EQ(w.curves.size(), 3u);
  const Curve& last = w.curves[2];
  // (-3, 0) maps to (8.5 -> 8 or 9, 20); the midpoint is the sum shifted right.
  EXPECT_EQ(last.cx, (last.x0 + last.x1) >> 1);
  EXPECT_EQ(last.y1, 20);
  // The ends map to 8.5 and 12.5. Whichever way a half is rounded, both go the same way, so the
  // difference is exactly 4 while x0 itself is left open.
  EXPECT_EQ(last.x1 - last.x0, 4);
}

// The count byte 255 announces a 16-bit count. The 10 in it is too small for that form, so all 255
// fills written below must be read; stopping at 10 would take the next fill for the line styles.
TEST(ShapeParser, ExtendedFillCountBelow255ReadsAs255) {
  tools::ByteWriter w;
  w.U8(255);
  w.U16(10);
  for (int i = 0; i < 255; ++i) {
    w.U8(0);
    w.U8(uint8_t(i)), w.U8(0), w.U8(0);
  }
  w.U8(0);     // no line styles
  w.U8(0x80);  // fill bits 8, line bits 0
  Bytes body = w.Take();
  // The body starts directly with the styles, without an id or bounds, hence offset 0.
  ShapeParser p({8, true, 8, 1, nullptr}, body.data(), int32_t(body.size()), 0, SMatrix{});
  p.SetFormatForTag(22);
  p.reader.SetEndLimit(int32_t(body.size()));
  ASSERT_TRUE(p.ReadStyles());
  EXPECT_EQ(p.fillCount, 255);
  // Indices count from 1, so fill 255 is the one written with i = 254.
  EXPECT_EQ(p.FillAt(255)->colour.Red(), 254u);
  EXPECT_EQ(p.fillBits, 8);
}

TEST(ShapeParser, HugeStyleCountsStopAtTheTagBody) {
  for (bool lines : {false, true}) {
    tools::ByteWriter w;
    // An empty fill array has to come first for the huge count to be read as the line count.
    if (lines) w.U8(0);
    w.U8(255);
    w.U16(65535);
    for (int i = 0; i < 20; ++i) w.U8(0);
    Bytes body = w.Take();
    ShapeParser p({8, true, 8, 1, nullptr}, body.data(), int32_t(body.size()), 0, SMatrix{});
    p.SetFormatForTag(22);
    p.reader.SetEndLimit(int32_t(body.size()));
    EXPECT_FALSE(p.ReadStyles());
    EXPECT_TRUE(p.error());
    int records = 0;
    for (FillRecord* f = p.ownList; f; f = f->chain) ++records;
    // Twenty bytes hold at most five RGB fills of 4 bytes or four lines of 5 bytes. The bound is
    // loose, but it catches a parser that makes a record for each of the 65535 announced styles.
    EXPECT_LT(records, 20) << (lines ? "lines" : "fills");
  }
}

// Tells storage inside the parser object from a heap block by checking whether the address falls
// within the object's own bytes.
bool TableIsInline(const ShapeParser& p, const void* table) {
  auto* begin = reinterpret_cast<const char*>(&p);
  auto* t = static_cast<const char*>(table);
  return t >= begin && t < begin + sizeof(ShapeParser);
}

TEST(ShapeParser, LineTableMovesToTheHeapFrom128Styles) {
  for (int count : {127, 128}) {
    StyleGroup g;
    g.fills.push_back(FillStyle::Solid({1, 2, 3, 255}));
    for (int i = 0; i < count; ++i) g.lines.push_back(LineStyle{});
    ShapeDef def;
    def.code = 32;
    def.styles = g;
    ShapeRecords r(ShapeFormat::ForCode(32), g.FillBits(), g.LineBits());
    r.EndShape();
    def.records = r.Finish();
    const tools::EncodedTag tag = tools::EncodeShape(def);
    auto p = ParserFor(tag, SMatrix{});
    ASSERT_TRUE(p->ReadStyles());
    EXPECT_EQ(p->lineCount, count);
    EXPECT_EQ(TableIsInline(*p, p->lines), count == 127);
    EXPECT_TRUE(TableIsInline(*p, p->fills));
    // Keys number the fills first and then the lines, so with one fill the last of 127 lines has
    // key 128. The numbering does not depend on where the table lives.
    EXPECT_EQ(p->LineAt(count)->fill->key, uint32_t(1 + count));
  }
}

TEST(ShapeParser, NewStylesMidShapeRenumberAndReplaceTheTables) {
  StyleGroup first = OneFillOneLine({255, 0, 0, 255}, {0, 0, 0, 255});
  StyleGroup second;
  second.fills.push_back(FillStyle::Solid({0, 255, 0, 255}));
  second.fills.push_back(FillStyle::Solid({0, 0, 255, 255}));
  ShapeDef def;
  def.code = 22;
  def.styles = first;
  ShapeRecords r(ShapeFormat::ForCode(22), first.FillBits(), first.LineBits());
  r.StyleChange({{{0, 0}}, 1u, {}, 1u, nullptr, -1});
  r.Line(100, 0);
  ShapeRecords::Change change;
  change.newStyles = &second;
  // One old fill means one-bit indices, so 1 is the largest value that fits here. It is looked up
  // in the new table all the same: fill 1 is green afterwards, not red.
  change.fill0 = 1;  // written with the old index widths
  change.line = 0;
  r.StyleChange(change);
  r.Line(0, 100);
  r.EndShape();
  def.records = r.Finish();
  const tools::EncodedTag tag = tools::EncodeShape(def);
  auto p = ParserFor(tag, SMatrix{});
  ASSERT_TRUE(p->ReadStyles());
  Walk w = WalkRecords(p.get());
  EXPECT_FALSE(p->error());
  ASSERT_EQ(w.curves.size(), 2u);
  ASSERT_EQ(w.flags.size(), 2u);
  EXPECT_TRUE(w.flags[1] & ShapeParser::kNewStyles);
  // The first group used keys 1 and 2, one fill and one line. The base of 2 carries the numbering
  // on, so the new fills get 3 and 4 and no key is used twice.
  EXPECT_EQ(p->styleBase, 2);
  EXPECT_EQ(p->fillCount, 2);
  EXPECT_EQ(p->lineCount, 0);
  EXPECT_EQ(p->fill0Index, 1);
  EXPECT_EQ(p->FillAt(1)->key, 3u);
  EXPECT_EQ(p->FillAt(1)->colour.Green(), 255u);
  EXPECT_EQ(p->FillAt(2)->key, 4u);
  EXPECT_EQ(p->FillAt(2)->colour.Blue(), 255u);
  // The pen carries on from the first group.
  EXPECT_EQ(w.curves[1].x0, 100);
  EXPECT_EQ(w.curves[1].y1, 100);
}

TEST(ShapeParser, OutOfRangeIndicesAndUnknownFillTypesSetTheErrorFlag) {
  {
    StyleGroup g = OneFillOneLine({255, 0, 0, 255}, {0, 0, 0, 255});
    // Four-bit indices let the out-of-range value 9 be written at all; one fill would need only
    // one bit.
    g.fillBits = 4;
    ShapeDef def;
    def.code = 22;
    def.styles = g;
    ShapeRecords r(ShapeFormat::ForCode(22), 4, g.LineBits());
    r.StyleChange({{}, 9u, {}, {}, nullptr, -1});
    r.EndShape();
    def.records = r.Finish();
    const tools::EncodedTag tag = tools::EncodeShape(def);
    auto p = ParserFor(tag, SMatrix{});
    ASSERT_TRUE(p->ReadStyles());
    Curve c;
    // The record is still reported with its flag. The bad index is replaced by 0, no fill, and
    // only error() tells that something was wrong.
    EXPECT_EQ(p->NextRecord(&c, nullptr), ShapeParser::kFill0);
    EXPECT_EQ(p->fill0Index, 0);
    EXPECT_TRUE(p->error());
  }
  {
    tools::ByteWriter w;
    w.U8(1);
    w.U8(0x05);  // no such fill type
    w.U8(0);
    w.U8(0x11);
    Bytes body = w.Take();
    ShapeParser p({8, true, 8, 1, nullptr}, body.data(), int32_t(body.size()), 0, SMatrix{});
    p.SetFormatForTag(22);
    EXPECT_FALSE(p.ReadStyles());
    EXPECT_TRUE(p.error());
  }
}

TEST(ShapeParser, NoScaleLineWidthsAndMiterLimits) {
  struct Case {
    uint16_t flags;
    uint16_t miter;
    int32_t width;
    uint16_t limit;
  };
  // Matrix scale 2 in x, 3 in y; factor 4; 20-twip lines.
  const Case cases[] = {
      {0x0000, 0, 50, 768},     // transformed width: |(40, 60)| / sqrt 2
      {0x0002, 0, 40, 768},     // x only
      {0x0004, 0, 60, 768},     // y only
      {0x0006, 0, 4, 768},      // both: 20 * 4 / 20
      {0x0020, 100, 50, 256},   // miter limit raised to 1.0
      {0x0020, 0x500, 50, 0x500},
  };
  for (const Case& k : cases) {
    StyleGroup g;
    LineStyle l;
    l.width = 20;
    l.flags = k.flags;
    l.miterLimit = k.miter;
    g.lines.push_back(l);
    ShapeDef def;
    def.code = 83;
    def.styles = g;
    ShapeRecords r(ShapeFormat::ForCode(83), 0, 1);
    r.EndShape();
    def.records = r.Finish();
    SMatrix m;
    SMatrix::SetFromDoubles(&m, 2, 0, 0, 3, 0, 0);
    const tools::EncodedTag tag = tools::EncodeShape(def);
    auto p = ParserFor(tag, m, {8, true, 8, 4, nullptr});
    ASSERT_TRUE(p->ReadStyles());
    // Widths fixed on one or both axes come out exact; the one with the square root may be off by
    // one.
    EXPECT_NEAR(p->LineAt(1)->width, k.width, k.flags & 6 ? 0 : 1) << k.flags;
    EXPECT_EQ(p->LineAt(1)->miterLimit, k.limit) << k.flags;
  }
}

TEST(ShapeParser, GradientStylesKeepTheirStopsSpreadAndFocalPoint) {
  StyleGroup g;
  FillStyle radial = FillStyle::Gradient(0x12, tools::MatrixRecord::Translate(0, 0),
                                         {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 100}}});
  radial.spreadInterpolation = 0x4 | 0x1;  // reflect, linear RGB
  FillStyle focal = FillStyle::Gradient(0x13, tools::MatrixRecord::Translate(0, 0), {{0, {1, 2, 3, 255}}});
  // In 8.8 fixed point this is a focal point at -0.5.
  focal.focal = -128;
  g.fills = {radial, focal};
  ShapeDef def;
  def.code = 83;
  def.styles = g;
  ShapeRecords r(ShapeFormat::ForCode(83), g.FillBits(), 0);
  r.EndShape();
  def.records = r.Finish();
  const tools::EncodedTag tag = tools::EncodeShape(def);
  auto p = ParserFor(tag, SMatrix{});
  ASSERT_TRUE(p->ReadStyles());
  const GradientRecord* a = GradientOf(p->FillAt(1));
  ASSERT_EQ(p->FillAt(1)->kind, kFillGradient);
  // A radial gradient with a spread mode takes the focal kind with ratio 0, which puts the focus
  // at the centre.
  EXPECT_EQ(a->kind, uint32_t(kGradientFocal));  // radial with a spread
  EXPECT_EQ(a->focalRatio, 0);
  EXPECT_EQ(a->flags, 0x5);
  ASSERT_EQ(a->stops.count, 2);
  EXPECT_EQ(a->stops.ratios[1], 255);
  EXPECT_EQ(a->stops.colors[1], (GradientColor{0, 0, 255, 100}));
  // One stop with alpha 100 is enough to mark the whole fill transparent; the second gradient has
  // only opaque stops.
  EXPECT_EQ(p->FillAt(1)->transparent, 1);
  const GradientRecord* b = GradientOf(p->FillAt(2));
  EXPECT_EQ(b->kind, uint32_t(kGradientFocal));
  EXPECT_EQ(b->focalRatio, -128);
  EXPECT_EQ(p->FillAt(2)->transparent, 0);
}

TEST(ShapeParser, TheColourTransformAppliesToStyleColoursAndRamps) {
  StyleGroup g;
  g.fills.push_back(FillStyle::Solid({200, 100, 0, 255}));
  g.fills.push_back(FillStyle::Gradient(0x10, tools::MatrixRecord::Translate(0, 0), {{0, {0, 0, 200, 255}}}));
  ShapeDef def;
  def.code = 32;
  def.styles = g;
  ShapeRecords r(ShapeFormat::ForCode(32), g.FillBits(), 0);
  r.EndShape();
  def.records = r.Finish();
  const tools::EncodedTag tag = tools::EncodeShape(def);
  auto p = ParserFor(tag, SMatrix{});
  // The transform is applied while styles are read, so it has to be set before ReadStyles.
  p->colorTransform.flags = SColorTransform::kHasMultiply | SColorTransform::kHasAdd;
  p->colorTransform.alphaMul = 128;
  p->colorTransform.redAdd = 20;
  ASSERT_TRUE(p->ReadStyles());
  const FillRecord* solid = p->FillAt(1);
  EXPECT_EQ(solid->transparent, 1);
  EXPECT_EQ(solid->colour.Alpha(), 255u * 128 >> 8);
  // The add comes before premultiplying: 200 + 20 = 220, alpha 255 * 128 >> 8 = 127, and 220 * 128
  // >> 8 = 110.
  EXPECT_EQ(solid->colour.Red(), 220u * 128 >> 8);  // premultiplied by alpha 127
  const FillRecord* ramp = p->FillAt(2);
  EXPECT_EQ(ramp->transparent, 1);
  // Gradient stops get the same transform but stay unpremultiplied: red is 20 here, not 10.
  EXPECT_EQ(GradientOf(ramp)->stops.colors[0], (GradientColor{20, 0, 200, 127}));
}

// A dictionary of one bitmap character (id 7), with or without pixels.
class OneBitmap : public ShapeBitmapLookup {
 public:
  explicit OneBitmap(bool pixels) {
    if (pixels) surface.Init(kBitmapDepth32, 4, 4, nullptr, false);
  }
  ~OneBitmap() { surface.Free(); }
  BitmapSurface* FindBitmap(uint16_t id) override {
    ++lookups;
    // Id 7 is found even without pixels. The caller then gets a surface that was never
    // initialised, a different case from the null for other ids.
    return id == 7 ? &surface : nullptr;
  }
  BitmapSurface surface;
  int lookups = 0;
};

TEST(ShapeParser, BitmapFillsWithoutABitmapDrawOpaqueRed) {
  struct Case {
    uint16_t id;
    bool pixels;
    uint8_t kind;
  };
  // A usable bitmap, an unknown id, and a known id whose surface has no pixels. The last two fall
  // back to a solid fill.
  for (const Case& k : {Case{7, true, kFillBitmap}, Case{8, true, kFillSolid}, Case{7, false, kFillSolid}}) {
    OneBitmap bitmaps(k.pixels);
    StyleGroup g;
    g.fills.push_back(FillStyle::Bitmap(k.id, tools::MatrixRecord::Translate(0, 0), 0x42));
    ShapeDef def;
    def.code = 32;
    def.styles = g;
    ShapeRecords r(ShapeFormat::ForCode(32), 1, 0);
    r.EndShape();
    def.records = r.Finish();
    shapetest::RenderFixture fixture(8, 8, 1);
    const tools::EncodedTag tag = tools::EncodeShape(def);
    auto p = ParserFor(tag, SMatrix{}, fixture.Settings(&bitmaps));
    p->raster = &fixture.context();
    ASSERT_TRUE(p->ReadStyles());
    EXPECT_EQ(bitmaps.lookups, 1);
    const FillRecord* f = p->FillAt(1);
    EXPECT_EQ(f->kind, k.kind) << k.id << " " << k.pixels;
    // Blue comes first, so this is opaque red. The colour is set even when the bitmap is found.
    EXPECT_EQ(f->colour, LaneColor::Make(0, 0, 255, 255));
    if (k.kind == kFillBitmap) {
      EXPECT_EQ(BitmapFillOf(f)->modeFlags, 2);
      // The record points at the dictionary's surface instead of a copy, so the surface must
      // outlive the parser. Here it does, being declared first and destroyed last.
      EXPECT_EQ(BitmapFillOf(f)->bitmap, &bitmaps.surface);
    }
  }
}

TEST(ShapeParser, MaskModeSharesOneClipMaskAndDropsLines) {
  StyleGroup g = OneFillOneLine({255, 0, 0, 255}, {0, 0, 0, 255});
  g.fills.push_back(FillStyle::Solid({0, 255, 0, 255}));
  ShapeDef def;
  def.code = 22;
  def.styles = g;
  ShapeRecords r(ShapeFormat::ForCode(22), g.FillBits(), g.LineBits());
  r.EndShape();
  def.records = r.Finish();
  const tools::EncodedTag tag = tools::EncodeShape(def);
  auto p = ParserFor(tag, SMatrix{});
  ASSERT_TRUE(p->ReadStyles());
  // Switching after ReadStyles still changes what FillAt and LineAt return. Both fills become one
  // clip mask record with key 0, and the line style stays in the table without a fill.
  p->SetMaskMode(true);
  ASSERT_NE(p->FillAt(1), nullptr);
  EXPECT_EQ(p->FillAt(1), p->FillAt(2));
  EXPECT_EQ(p->FillAt(1)->kind, kFillClipMask);
  EXPECT_EQ(p->FillAt(1)->key, 0u);
  EXPECT_EQ(p->LineAt(1)->fill, nullptr);
}

TEST(BitmapFillInverse, Version8SimpleScaleAndRotatedComposites) {
  // Bitmap pixels are 20 twips; the shape matrix scales twips by 1/4 into
  // sub-pixels at factor 4.
  SMatrix m, b;
  SMatrix::SetFromDoubles(&m, 0.25, 0, 0, 0.25, 40, 80);
  SMatrix::SetFromDoubles(&b, 16, 0, 0, 16, 100, 200);
  SMatrix out;
  EXPECT_TRUE(BitmapFillInverse(m, b, 4, &out, true));
  // Device pixel scale: 16 * 0.25 / 4 = 1 pixel per bitmap pixel.
  EXPECT_EQ(out.a, 65536);
  EXPECT_EQ(out.d, 65536);
  // The bitmap origin lands at 100 * 0.25 + 40 = 65 sub-pixels, 16.25 pixels, so the inverse moves
  // by -16.25 in 16.16.
  EXPECT_EQ(out.tx, -(100 * 0.25 + 40) / 4 * 65536);
  EXPECT_EQ(out.ty, -(200 * 0.25 + 80) / 4 * 65536);

  // Rotated: the inverse undoes the composite.
  SMatrix r;
  SMatrix::SetFromDoubles(&r, 0, 1, -1, 0, 0, 0);
  EXPECT_TRUE(BitmapFillInverse(r, b, 1, &out, true));
  // Device point of bitmap (1, 0): B gives (116, 200), R gives (-200, 116).
  const double dx = -200 * 65536.0, dy = 116 * 65536.0;
  // The device point is already in 16.16, so tx is added unscaled and bitmap x = 1 should come out
  // as 65536.
  const double bx = (out.a / 65536.0) * dx + (out.c / 65536.0) * dy + out.tx;
  const double by = (out.b / 65536.0) * dx + (out.d / 65536.0) * dy + out.ty;
  // 16.16 terms of 1/20 are off by 0.2 units, times 200 pixels.
  EXPECT_NEAR(bx, 65536, 64);
  EXPECT_NEAR(by, 0, 64);

  // Without the version-8 rules the plain inverse comes back.
  SMatrix fixedM, fixedB;
  SMatrix::SetScale(0x10000, 0x10000, &fixedM);
  SMatrix::SetScale(0x20000, 0x20000, &fixedB);
  EXPECT_FALSE(BitmapFillInverse(fixedM, fixedB, 2, &out, false));
  EXPECT_EQ(out.a, 0x10000);  // composite 2 / 2
}

}  // namespace
}  // namespace vxm
