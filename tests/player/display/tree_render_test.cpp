// The render traversal over display trees of builder movies, checked on
// real pixels: plain shapes, gradients, timeline masks, script masks, blend
// layers, visibility and colour transforms.
#include "display_tree_fixture.h"
#include "render/raster/blend_modes.h"

namespace vxm::test {
namespace {

using tools::EncodePlacement;
using tools::GradientStop;
using tools::MatrixRecord;

// Inside [x0, x1) x [y0, y1) in pixels.
bool In(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

TEST_F(DisplayTreeTest, RedSquareIsDrawnAtItsPlacement) {
  MovieBuilder b(8);
  // Pixels 5..15 square, placed 10 pixels right and 4 down.
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 100, 100, 300, 300)).Tag(EncodePlacement(PlaceAt(1, 1, 200, 80)));
  b.tags().FrameEnd();
  Start(b.Build());
  Draw();
  EXPECT_EQ(Mismatches([](int x, int y) { return In(x, y, 15, 9, 25, 19) ? kRed : kWhite; }, 0), 0);
}

TEST_F(DisplayTreeTest, LinearGradientRunsFromItsFirstToItsLastColour) {
  MovieBuilder b(8);
  // The gradient square (-16384..16384) scaled to 40 pixels wide, centred.
  MatrixRecord m = MatrixRecord::ScaleTranslate(0x10000 * 800 / 32768, 0x10000 * 800 / 32768, 400, 400);
  FillStyle g = FillStyle::Gradient(0x10, m, {GradientStop{0, {0, 0, 255, 255}}, GradientStop{255, {255, 0, 0, 255}}});
  b.tags().Tag(RectShape(1, g, 0, 0, 800, 800)).Tag(EncodePlacement(PlaceAt(1, 1))).FrameEnd();
  Start(b.Build());
  Draw();
  // Blue at the left, red at the right, red rising and blue falling across.
  EXPECT_LE(Distance(Pixel(0, 20), kBlue), 12);
  EXPECT_LE(Distance(Pixel(39, 20), kRed), 12);
  for (int x = 1; x < kSize; ++x) {
    EXPECT_GE((Pixel(x, 20) >> 16) & 0xFF, (Pixel(x - 1, 20) >> 16) & 0xFF) << x;
    EXPECT_LE(Pixel(x, 20) & 0xFF, Pixel(x - 1, 20) & 0xFF) << x;
  }
  const uint32_t mid = Pixel(20, 20);
  EXPECT_NEAR(int((mid >> 16) & 0xFF), 128, 12);
  EXPECT_NEAR(int(mid & 0xFF), 128, 12);
  EXPECT_EQ(Pixel(20, 5), Pixel(20, 35));  // constant down a column
}

TEST_F(DisplayTreeTest, TimelineMaskClipsTheSiblingsUpToItsClipDepth) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {0, 0, 0, 255}, 0, 0, 400, 800));      // mask: left half
  b.tags().Tag(Solid(2, {255, 0, 0, 255}, 0, 0, 800, 400));    // red top band
  b.tags().Tag(Solid(3, {0, 0, 255, 255}, 0, 400, 800, 800));  // blue bottom band
  tools::Placement mask = PlaceAt(1, 1);
  mask.clipDepth = 2;
  b.tags().Tag(EncodePlacement(mask)).Tag(EncodePlacement(PlaceAt(2, 2))).Tag(EncodePlacement(PlaceAt(3, 3)));
  b.tags().FrameEnd();
  Start(b.Build());
  Draw();
  // The mask itself is not drawn; red only in the left half, blue whole.
  EXPECT_EQ(Mismatches(
                [](int x, int y) {
                  if (y >= 20) return kBlue;
                  return x < 20 ? kRed : kWhite;
                },
                0),
            0);
}

TEST_F(DisplayTreeTest, NestedTimelineMasksIntersect) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {0, 0, 0, 255}, 0, 0, 400, 800));      // left half
  b.tags().Tag(Solid(2, {0, 0, 0, 255}, 0, 0, 800, 200));      // top quarter
  b.tags().Tag(Solid(3, {255, 0, 0, 255}, 0, 0, 800, 800));    // all red
  b.tags().Tag(Solid(4, {0, 0, 255, 255}, 0, 400, 800, 800));  // blue bottom half
  tools::Placement outer = PlaceAt(1, 1), inner = PlaceAt(2, 2);
  outer.clipDepth = 5;
  inner.clipDepth = 3;
  b.tags().Tag(EncodePlacement(outer)).Tag(EncodePlacement(inner)).Tag(EncodePlacement(PlaceAt(3, 3)));
  b.tags().Tag(EncodePlacement(PlaceAt(4, 4))).Tag(EncodePlacement(PlaceAt(4, 6, 0, -200))).FrameEnd();
  Start(b.Build());
  Draw();
  // Depth 3 inside both masks, depth 4 inside the outer one, depth 6 (blue
  // from row 30 up by 10 rows) unmasked.
  EXPECT_EQ(Mismatches(
                [](int x, int y) {
                  if (y < 10) return x < 20 ? kRed : kWhite;
                  if (y < 30) return kBlue;
                  return x < 20 ? kBlue : kWhite;
                },
                0),
            0);
}

TEST_F(DisplayTreeTest, ScriptMaskIsNotDrawnAndClipsItsPartner) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {0, 255, 0, 255}, 100, 100, 300, 300));  // the mask, green
  b.tags().Tag(Solid(2, {255, 0, 0, 255}, 0, 0, 800, 800));      // the masked, red
  b.tags().Tag(EncodePlacement(PlaceAt(2, 1))).Tag(EncodePlacement(PlaceAt(1, 2))).FrameEnd();
  Sprite* s = Start(b.Build());
  DisplayObject* masked = At(s->displayObject, 1);
  DisplayObject* mask = At(s->displayObject, 2);
  masked->SetExtrasLink(mask);
  mask->SetExtrasLink(masked);
  mask->flags |= kObjScriptMask;
  Draw();
  EXPECT_EQ(Mismatches([](int x, int y) { return In(x, y, 5, 5, 15, 15) ? kRed : kWhite; }, 0), 0);
  EXPECT_NE(mask->flags & kObjInRasterContext, 0u);
}

TEST_F(DisplayTreeTest, InvisibleClipDrawsNoneOfItsChildren) {
  MovieBuilder b(8);
  tools::TagStream inner;
  inner.Tag(EncodePlacement(PlaceAt(1, 1))).FrameEnd();
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 400, 400)).Tag(tools::EncodeSprite(2, inner));
  b.tags().Tag(EncodePlacement(PlaceAt(2, 1))).Tag(EncodePlacement(PlaceAt(1, 2, 400, 400))).FrameEnd();
  Sprite* s = Start(b.Build());
  Draw();
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(30, 30), kRed);
  DisplayObject* clip = At(s->displayObject, 1);
  clip->flags &= ~kObjVisible;
  clip->Invalidate();
  Draw();
  EXPECT_EQ(Pixel(10, 10), kWhite);
  EXPECT_EQ(Pixel(30, 30), kRed);
}

TEST_F(DisplayTreeTest, ColourTransformsConcatenateDownTheTree) {
  MovieBuilder b(8);
  tools::TagStream inner;
  tools::Placement halfGreen = PlaceAt(1, 1);
  halfGreen.colorTransform = tools::ColorTransformRecord{true, false, {256, 128, 256, 256}, {0, 0, 0, 0}, -1};
  inner.Tag(EncodePlacement(halfGreen)).FrameEnd();
  b.tags().Tag(Solid(1, {255, 255, 255, 255}, 0, 0, 800, 800)).Tag(tools::EncodeSprite(2, inner));
  tools::Placement noRed = PlaceAt(2, 1);
  noRed.colorTransform = tools::ColorTransformRecord{true, false, {0, 256, 256, 256}, {0, 0, 0, 0}, -1};
  b.tags().Tag(EncodePlacement(noRed)).FrameEnd();
  Start(b.Build());
  Draw();
  EXPECT_LE(Distance(Pixel(20, 20), 0xFF0080FF), 1);
}

TEST_F(DisplayTreeTest, MultiplyClipDarkensWhatLiesBelow) {
  MovieBuilder b(8);
  tools::TagStream inner;
  inner.Tag(EncodePlacement(PlaceAt(2, 1))).FrameEnd();
  b.tags().Tag(Solid(1, {255, 255, 0, 255}, 0, 0, 800, 800));    // yellow ground
  b.tags().Tag(Solid(2, {128, 255, 255, 255}, 0, 0, 400, 800));  // half-red cyan-ish, left half
  b.tags().Tag(tools::EncodeSprite(3, inner));
  tools::Placement clip = PlaceAt(3, 2);
  clip.code = 70;
  clip.blendMode = kBlendMultiply;
  b.tags().Tag(EncodePlacement(PlaceAt(1, 1))).Tag(EncodePlacement(clip)).FrameEnd();
  Start(b.Build());
  Draw();
  // Multiply: (128,255,255) x (255,255,0) = (128,255,0) on the left; the
  // ground alone on the right.
  EXPECT_LE(Distance(Pixel(10, 20), 0xFF80FF00), 2);
  EXPECT_EQ(Pixel(30, 20), 0xFFFFFF00);
}

TEST_F(DisplayTreeTest, BlendedClipAppliesItsColourTransformOnceToTheComposedLayer) {
  MovieBuilder b(8);
  tools::TagStream inner;
  // Two overlapping half-transparent white squares inside the clip.
  inner.Tag(EncodePlacement(PlaceAt(1, 1))).Tag(EncodePlacement(PlaceAt(1, 2, 200, 0))).FrameEnd();
  b.tags().Tag(Solid(1, {255, 255, 255, 255}, 0, 0, 400, 800)).Tag(tools::EncodeSprite(2, inner));
  tools::Placement clip = PlaceAt(2, 1);
  clip.code = 70;
  clip.blendMode = kBlendLayer;
  // Alpha halved: applied to the layer, the overlap is as light as the rest;
  // applied to each child, the overlap would be darker.
  clip.colorTransform = tools::ColorTransformRecord{true, false, {0, 0, 0, 128}, {0, 0, 0, 0}, -1};
  b.tags().Tag(EncodePlacement(clip)).FrameEnd();
  Start(b.Build());
  Draw();
  const uint32_t single = Pixel(5, 20), overlap = Pixel(15, 20);
  EXPECT_LE(Distance(single, 0xFF7F7F7F), 2);
  EXPECT_EQ(single, overlap);
  EXPECT_EQ(Pixel(35, 20), kWhite);
}

TEST_F(DisplayTreeTest, MorphIsDrawnAtItsPlacementRatio) {
  // A red 10-pixel square at the origin turning into a blue 20-pixel one at
  // (20, 20) pixels.
  tools::MorphDef m;
  m.code = 46;
  m.startBounds = {0, 200, 0, 200, -1};
  m.endBounds = {400, 800, 400, 800, -1};
  tools::MorphFillStyle fill;
  fill.startColor = {255, 0, 0, 255};
  fill.endColor = {0, 0, 255, 255};
  m.fills.push_back(fill);
  ShapeRecords start(ShapeFormat::ForCode(46), 1, 0);
  start.StyleChange({{{0, 0}}, 1u, {}, {}, nullptr, -1}).Line(200, 0).Line(0, 200).Line(-200, 0).Line(0, -200);
  start.EndShape();
  ShapeRecords end(ShapeFormat::ForCode(46), 0, 0);
  end.MoveTo(400, 400).Line(400, 0).Line(0, 400).Line(-400, 0).Line(0, -400).EndShape();
  m.startEdges = start.Finish(true);
  m.endEdges = end.Finish(true);
  struct Case {
    uint16_t ratio;
    int x0, x1;  // pixels covered on the diagonal
    uint32_t colour;
  } cases[] = {{0, 0, 10, kRed}, {32768, 10, 25, 0xFF800080}, {65535, 20, 40, kBlue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    TearDown();
    SetUp();
    MovieBuilder b(8);
    tools::Placement p = PlaceAt(1, 1);
    p.ratio = c.ratio;
    b.tags().Tag(tools::EncodeMorph(m)).Tag(EncodePlacement(p)).FrameEnd();
    Sprite* s = Start(b.Build());
    Draw();
    EXPECT_FALSE(player_->corruptMovie());
    for (int i = 0; i < kSize; ++i) {
      const bool inside = i >= c.x0 && i < c.x1 - 1;
      if (inside) {
        EXPECT_LE(Distance(Pixel(i, i), c.colour), 2) << i;
      } else if (i < c.x0 - 1 || i > c.x1) {
        EXPECT_EQ(Pixel(i, i), kWhite) << i;
      }
    }
    // Bounds: the character's rectangles interpolated at the ratio.
    const SRect& r = At(s->displayObject, 1)->bounds;
    EXPECT_NEAR(r.xmin, c.x0 * kFactor, 1);
    EXPECT_NEAR(r.xmax, c.x1 * kFactor, 1);
  }
}

TEST_F(DisplayTreeTest, CorruptMorphRaisesTheCorruptFlagAndACorruptShapeOnlyStopsItsOwnBuild) {
  {
    MovieBuilder b(8);
    tools::MorphDef m;
    m.startBounds = m.endBounds = {0, 200, 0, 200, -1};
    m.fills.push_back(tools::MorphFillStyle{});
    ShapeRecords start(ShapeFormat::ForCode(46), 1, 0);
    start.StyleChange({{{0, 0}}, 1u, {}, {}, nullptr, -1}).Line(200, 0).Line(0, 200).EndShape();
    m.startEdges = start.Finish(true);
    m.endEdges = start.Finish(true);
    m.forcedEndOffset = 0x7FFFFF00;  // far past the movie data
    b.tags().Tag(tools::EncodeMorph(m)).Tag(EncodePlacement(PlaceAt(1, 1))).FrameEnd();
    Start(b.Build());
    EXPECT_FALSE(player_->corruptMovie());  // placing it is fine; building it is not
    Draw();
    EXPECT_TRUE(player_->corruptMovie());
  }
  TearDown();
  SetUp();
  {
    MovieBuilder b(8);
    tools::EncodedTag broken = Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200);
    broken.body.resize(broken.body.size() - 3);  // records cut short
    b.tags().Tag(broken).Tag(Solid(2, {0, 0, 255, 255}, 400, 0, 600, 200));
    b.tags().Tag(EncodePlacement(PlaceAt(1, 1))).Tag(EncodePlacement(PlaceAt(2, 2))).FrameEnd();
    Start(b.Build());
    Draw();
    EXPECT_FALSE(player_->corruptMovie());
    EXPECT_EQ(Pixel(25, 5), kBlue);  // the sound shape still draws
  }
}

}  // namespace
}  // namespace vxm::test
