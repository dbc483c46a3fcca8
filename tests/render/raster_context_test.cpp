/*
 * Exercises the raster tables, edge filing, painting passes, fill fallbacks and unit scaling on
 * small in-memory surfaces. A painting test binds a surface with BeginFrame, clears the edge
 * buckets, builds prepared fills and edges with Scene, files them through AddObject, then paints
 * with PaintBands or Finish and reads pixels back. That order matters because fills are prepared
 * against the context's surface and edges are filed against its clip. Colours go in as blue,
 * green, red, alpha lanes and come back as words with alpha in the top byte, so Make(0, 0, 255,
 * 255) reads as 0xFFFF0000.
 */
#include <gtest/gtest.h>

#include "raster_fixture.h"
#include "render/pixels/row_readers.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

using testing::PixelAt;
using testing::Scene;

TEST(RasterTables, BilinearWeightsSumToEightWithRemainderOnFirstLargest) {
  RasterTables* t = SharedRasterTables();
  for (int i = 0; i < 64; ++i) EXPECT_EQ(t->bilinear[i][0] + t->bilinear[i][1] + t->bilinear[i][2] + t->bilinear[i][3], 8u);
  // The index packs two fractions of three bits each, here 1 and 4. The weights 2 + 1 + 4 + 1 make
  // 8, so a weighted sum can be divided by a shift of three.
  const uint32_t* w = t->bilinear[8 * 1 + 4];
  EXPECT_EQ((std::vector<uint32_t>{w[0], w[1], w[2], w[3]}), (std::vector<uint32_t>{2, 1, 4, 1}));
  w = t->bilinear[0];
  EXPECT_EQ((std::vector<uint32_t>{w[0], w[1], w[2], w[3]}), (std::vector<uint32_t>{8, 0, 0, 0}));
  // 257 * 257 is 66049, which does not fit 16 bits, so the entry holds 65535; 255 * 255 = 65025
  // fits and is exact.
  EXPECT_EQ(t->squares[257], 65535);
  EXPECT_EQ(t->squares[255], 65025);
  EXPECT_EQ(gStepReciprocals[512], (1u << 24) / 512);
  // Alpha 0 has no reciprocal, so its entry is 0; full alpha gives 256, which is 1.0 with eight
  // fraction bits.
  EXPECT_EQ(gUnpremultiplyReciprocals[0], 0u);
  EXPECT_EQ(gUnpremultiplyReciprocals[255], 256u);
}

class RasterPass : public ::testing::Test {
 protected:
  // Replaces the surface and binds the context to the new one, so a test may call it repeatedly.
  // Width and height are in pixels, while the edges added afterwards are in raster units, pixels
  // times factor.
  void Begin(int factor, int w = 16, int h = 16, int format = kFormat32Alpha) {
    surface = std::make_unique<PixelSurface>(w, h, format);
    ctx.BeginFrame(surface.get(), nullptr, factor);
    ctx.ResetBuckets();
  }
  // Declared first and so destroyed last: the fills in scene are built with a pointer to this
  // context.
  RasterContext ctx;
  std::unique_ptr<PixelSurface> surface;
  Scene scene;
};

TEST_F(RasterPass, OpaqueRectangleAtFactorOneCoversHalfOpenPixels) {
  Begin(1);
  FillRecord* red = scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), 1);
  ctx.AddObject(scene.Rect(2, 3, 6, 8, red), red, nullptr, nullptr);
  ctx.PaintBands();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Right and bottom edges are exclusive: columns 2 to 5 and rows 3 to 7 are red, while column
      // 6 and row 8 stay clear.
      bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      EXPECT_EQ(PixelAt(*surface, x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
    }
}

TEST_F(RasterPass, TransparentSolidObjectIsSkippedAndLayerCounterStays) {
  Begin(1);
  FillRecord* clear = scene.Solid(&ctx, LaneColor::Make(0, 0, 0, 0), 1);
  ctx.AddObject(scene.Rect(0, 0, 4, 4, clear), clear, nullptr, nullptr);
  // A fully clear solid files no edges and uses up no layer, so the red object after it still gets
  // the first layer. Its key therefore stays at the bare depth 1, and the counter then moves on by
  // 0x10000.
  EXPECT_EQ(ctx.layerCounter, 0u);
  EXPECT_EQ(ctx.edgesAdded, 0);
  FillRecord* red = scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), 1);
  ctx.AddObject(scene.Rect(0, 0, 4, 4, red), red, nullptr, nullptr);
  EXPECT_EQ(ctx.layerCounter, 0x10000u);
  EXPECT_EQ(red->key, 1u);
}

TEST_F(RasterPass, FactorFourScansRowsRoundedOutwardAndNeverClipBottom) {
  std::vector<int> serviced;
  RasterTables tables{};
  BuildRasterTables(&tables);
  // Counts calls by growing the vector. The tables are local because the hook must not end up in
  // the shared ones.
  tables.serviceDuringScan = [](void* owner) {
    auto* v = static_cast<std::vector<int>*>(owner);
    v->push_back(int(v->size()));
  };
  tables.serviceOwner = &serviced;
  RasterContext c(&tables);
  PixelSurface s(10, 10, kFormat32Alpha);
  c.BeginFrame(&s, nullptr, 4);
  EXPECT_EQ(c.rasterClip.ymax, 40);
  // Ten pixel rows at factor 4 make 40 raster rows; the extra bucket takes edges that start
  // exactly on the clip's bottom.
  EXPECT_EQ(c.bucketCount, 41);
  c.ResetBuckets();
  FillRecord* f = scene.Solid(&c, LaneColor::Make(0, 0, 255, 255), 1);
  // Edges span raster rows 5..43: rounded to 4..44, cut to the clip 4..40.
  c.AddObject(scene.Rect(0, 5, 40, 60, f), f, nullptr, nullptr);
  EXPECT_EQ(c.edgeMinY, 5);
  c.PaintBands();
  // Rows 4..39 are scanned: the mixer is serviced at row 32 only.
  EXPECT_EQ(serviced.size(), 1u);
  // Pixel row 9 is folded from raster rows 36 to 39, the last ones scanned, and full coverage
  // there shows that the bottom row is not lost.
  EXPECT_EQ(PixelAt(s, 3, 9), 0xFFFF0000u);
}

// Factors the row resolver cannot fold refuse the frame: the surface stays
// untouched (it wrote past its rows before), and a later good factor paints.
TEST_F(RasterPass, UnsupportedFactorsRefuseTheFrameAndPaintNothing) {
  for (int factor : {3, 5, 8, 16, -1, -4}) {
    // Adding, painting and finishing must all do nothing after a refused frame, so the whole
    // sequence runs with an empty clip and no buckets.
    Begin(factor, 8, 8);
    EXPECT_EQ(ctx.bucketCount, 0) << factor;
    EXPECT_TRUE(ctx.rasterClip.IsEmpty()) << factor;
    FillRecord* red = scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), 1);
    ctx.AddObject(scene.Rect(0, 0, 8 * 4, 8 * 4, red), red, nullptr, nullptr);
    ctx.PaintBands();
    ctx.Finish();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(PixelAt(*surface, x, y), 0u) << factor << ": " << x << "," << y;
  }
  // Set on the field and kept by a factor of 0: refused all the same.
  ctx.factor = 3;
  surface = std::make_unique<PixelSurface>(8, 8, kFormat32Alpha);
  ctx.BeginFrame(surface.get(), nullptr, 0);
  EXPECT_EQ(ctx.bucketCount, 0);
  for (int factor : {1, 2, 4}) {
    Begin(factor, 8, 8);
    FillRecord* red = scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), 1);
    // Sized by the factor, the rectangle covers the same 8 by 8 pixels each time.
    ctx.AddObject(scene.Rect(0, 0, 8 * factor, 8 * factor, red), red, nullptr, nullptr);
    ctx.PaintBands();
    EXPECT_EQ(PixelAt(*surface, 3, 3), 0xFFFF0000u) << factor;
  }
}

TEST(RasterService, MixerIsServicedEveryThirtyTwoRows) {
  std::vector<int> rows;
  RasterTables tables{};
  BuildRasterTables(&tables);
  RasterContext c(&tables);
  // The hook needs the context as its owner to read currentY, so it is set after the context is
  // built on these tables. The surface's ownerPlayer merely carries the vector to it.
  tables.serviceDuringScan = [](void* owner) {
    auto* ctx = static_cast<RasterContext*>(owner);
    static_cast<std::vector<int>*>(ctx->surface->ownerPlayer)->push_back(ctx->currentY);
  };
  tables.serviceOwner = &c;
  PixelSurface s(8, 64, kFormat32Alpha);
  s.ownerPlayer = &rows;
  c.BeginFrame(&s, nullptr, 1);
  c.ResetBuckets();
  Scene scene;
  FillRecord* f = scene.Solid(&c, LaneColor::Make(1, 2, 3, 255), 1);
  c.AddObject(scene.Rect(0, 0, 8, 64, f), f, nullptr, nullptr);
  c.PaintBands();
  // Rows 0 and 32 are multiples of 32 within 0 to 63; row 64 is past the end.
  EXPECT_EQ(rows, (std::vector<int>{0, 32}));
}

TEST_F(RasterPass, SecondPassAfterFinishCompositesOverFirst) {
  Begin(1);
  FillRecord* red = scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), 1);
  ctx.AddObject(scene.Rect(0, 0, 8, 8, red), red, nullptr, nullptr);
  ctx.Finish();
  // Finish leaves the context ready for more objects without another BeginFrame, and from now on
  // the target's own pixels are the background.
  EXPECT_EQ(ctx.backgroundFromTarget, 1);
  // The lanes are premultiplied: green 64 at alpha 128 is half-strength green.
  FillRecord* half = scene.Solid(&ctx, LaneColor::Make(0, 64, 0, 128), 1);
  ctx.AddObject(scene.Rect(0, 0, 8, 8, half), half, nullptr, nullptr);
  ctx.Finish();
  // 64 + 0 * 128 / 256 green; red 255 * 128 / 256 = 127; alpha 128 + 255 * 128 / 256 = 255.
  EXPECT_EQ(PixelAt(*surface, 3, 3), 0xFF7F4000u);
}

TEST_F(RasterPass, EdgesOutsideTheClipAreFiledByTheirRules) {
  Begin(1, 8, 8);
  FillRecord* f = scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), 1);
  RasterEdge above{};
  above.x0 = 2, above.y0 = -5, above.x1 = 2, above.y1 = 3;
  RasterEdge endsAtTop{};
  endsAtTop.x0 = 1, endsAtTop.y0 = -4, endsAtTop.x1 = 1, endsAtTop.y1 = 0;
  RasterEdge startsAtBottom{};
  startsAtBottom.x0 = 1, startsAtBottom.y0 = 8, startsAtBottom.x1 = 1, startsAtBottom.y1 = 12;
  above.next = &endsAtTop;
  endsAtTop.next = &startsAtBottom;
  // Two of the three are filed. The edge from -5 to 3 crosses the top and goes into the first
  // bucket; the one ending at 0 covers no row, as ends are exclusive; the one starting at 8 goes
  // into the extra bucket.
  EXPECT_EQ(ctx.InsertEdges(&above), 2);
  EXPECT_EQ(ctx.buckets[0], &above);
  EXPECT_EQ(ctx.buckets[8], &startsAtBottom);
  (void)f;
  // Edges wholly outside still count as added.
  ctx.ResetBuckets();
  RasterEdge outside{};
  outside.x0 = 0, outside.y0 = 20, outside.x1 = 0, outside.y1 = 30;
  EXPECT_EQ(ctx.InsertEdges(&outside), 0);
  // An edge from 20 to 30 is not filed, yet it counts as added and nothingToPaint stays 0.
  EXPECT_EQ(ctx.edgesAdded, 1);
  EXPECT_EQ(ctx.nothingToPaint, 0);
}

TEST_F(RasterPass, EdgeStartingAboveClipStartsAdvanced) {
  Begin(1, 16, 16);
  SRect clip{};
  SRect::FromPoints(0, 4, 16, 16, &clip);
  // Binds the same surface again, now with a clip whose top is row 4.
  ctx.BeginFrame(surface.get(), &clip, 1);
  ctx.ResetBuckets();
  FillRecord* f = scene.Solid(&ctx, LaneColor::Make(0, 0, 255, 255), 1);
  // Left edge slants from (0,0) to (8,8): at row 4 it has reached x 4.
  ctx.AddObject(scene.Polygon({{0, 0}, {12, 0}, {12, 8}, {8, 8}}, f), f, nullptr, nullptr);
  ctx.PaintBands();
  // Had the slanted edge entered row 4 at its starting x of 0, this pixel would be red.
  EXPECT_EQ(PixelAt(*surface, 3, 4), 0u);
  EXPECT_EQ(PixelAt(*surface, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(*surface, 4, 3), 0u);  // above the clip
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

TEST(FillFallbacks, ReleasedBitmapPaintsItsColourAndGradientRetries) {
  RasterContext ctx;
  PixelSurface s(8, 2, kFormat32Alpha);
  ctx.BeginFrame(&s, nullptr, 1);
  ctx.ResetBuckets();
  // Neither fill here gets kind data, so there is no picture or ramp to paint. The bitmap turns
  // into a solid for good; the gradient keeps its kind and stays unprepared, so that it can be
  // tried again, but still paints its colour.
  FillRecord bitmap(&ctx);
  bitmap.kind = kFillBitmap;
  bitmap.colour = LaneColor::Make(0, 0, 255, 255);
  bitmap.Prepare();
  EXPECT_EQ(bitmap.kind, kFillSolid);
  EXPECT_EQ(bitmap.prepared, 1);
  FillRecord gradient(&ctx);
  gradient.kind = kFillGradient;
  gradient.colour = LaneColor::Make(255, 0, 0, 255);
  gradient.Prepare();
  EXPECT_EQ(gradient.kind, kFillGradient);
  EXPECT_EQ(gradient.prepared, 0);
  testing::Scene scene;
  ctx.AddObject(scene.Rect(0, 0, 4, 2, &bitmap), &bitmap, nullptr, nullptr);
  ctx.AddObject(scene.Rect(4, 0, 8, 2, &gradient), &gradient, nullptr, nullptr);
  ctx.PaintBands();
  EXPECT_EQ(testing::PixelAt(s, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(testing::PixelAt(s, 5, 1), 0xFF0000FFu);
  // Without a surface nothing is prepared and nothing paints.
  RasterContext idle;
  FillRecord none(&idle);
  none.Prepare();
  EXPECT_EQ(none.prepared, 0);
  EXPECT_EQ(none.paint, DoNothingPaint);
}

TEST(RasterUnits, ScaleAndUnscale) {
  RasterContext ctx;
  ctx.factor = 4;
  SPoint p{-7, 9};
  ctx.UnscalePoint(&p);
  // -7 / 4 rounds to -2, where plain integer division would give -1. Scaling back gives -8 and 8,
  // so the round trip loses the remainder.
  EXPECT_EQ(p, (SPoint{-2, 2}));
  ctx.ScalePoint(&p);
  EXPECT_EQ(p, (SPoint{-8, 8}));
  SMatrix m;
  SMatrix::SetScale(0x40000, 0x40000, &m);
  m.tx = 400, m.ty = -400;
  for (bool v8 : {false, true}) {
    ctx.version8Rules = v8;
    SMatrix out;
    ctx.UnscaleMatrix(m, &out);
    SPoint q;
    SMatrix::TransformPoint(out, {10, 10}, &q);
    // Unscaling divides the 16.16 scale of 4.0 down to 1.0 and the offsets to 100 and -100, so
    // (10, 10) lands on (110, -90) under either rule set. Factor 1 below keeps the matrix: 4 * 10
    // + 400 = 440.
    EXPECT_EQ(q, (SPoint{110, -90})) << v8;
  }
  ctx.factor = 1;
  SMatrix same;
  ctx.UnscaleMatrix(m, &same);
  SPoint q;
  SMatrix::TransformPoint(same, {10, 10}, &q);
  EXPECT_EQ(q, (SPoint{440, -360}));
  const PackedShifts two = PackedPixelShifts(1);
  ASSERT_EQ(two.count, 4);
  // Four pixels share a byte and the first sits in its top two bits, hence a shift of 6.
  EXPECT_EQ(two.shifts[0], 6);
  EXPECT_EQ(PackedPixelShifts(4).count, 0);
}

}  // namespace
}  // namespace vxm
