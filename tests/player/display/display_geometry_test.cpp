// Geometry and display properties of display objects (scale, rotation,
// width and height against the matrix, blend modes by name), bounds with
// and without strokes, and the transform queries.
#include <cmath>
#include <cstring>

#include "core/script/script_string.h"
#include "tools/lib/button_tags.h"
#include "display_tree_fixture.h"
#include "player/movie/button_records.h"
#include "player/display/scale9_mapper.h"
#include "render/display/cached_bitmap.h"
#include "render/raster/blend_modes.h"

namespace vxm::test {
namespace {

using tools::EncodePlacement;

// Bounds come back in twips and the script properties work in pixels, so Width and Height multiply
// by 0.05, one pixel being 20 twips. The unscaled test square is therefore 10 x 5 pixels.
class GeometryTest : public DisplayTreeTest {
 protected:
  // A movie of the version with a 200 x 100 twip square placed at depth 1.
  DisplayObject* PlacedSquare(int version, uint16_t lineWidth = 0) {
    // The square has its corner at (100, 100), so in its parent it spans 100..300 x 100..200
    // twips, which is pixels 5..15 x 5..10. A non-zero lineWidth makes RectShape switch to the
    // shape form that stores edge bounds apart from the full bounds.
    MovieBuilder b(version);
    b.tags().Tag(RectShape(1, FillStyle::Solid({255, 0, 0, 255}), 0, 0, 200, 100, lineWidth));
    b.tags().Tag(EncodePlacement(PlaceAt(1, 1, 100, 100))).FrameEnd();
    return At(Start(b.Build())->displayObject, 1);
  }
  // Measured in the parent's space, so the object's own scale and rotation count. An empty
  // rectangle reads as 0 instead of the difference of its corner values.
  static double Width(DisplayObject* o) {
    SRect r;
    o->GetBounds(&r, false, false);
    return r.IsEmpty() ? 0.0 : r.Width() * 0.05;
  }
  static double Height(DisplayObject* o) {
    SRect r;
    o->GetBounds(&r, false, false);
    return r.IsEmpty() ? 0.0 : r.Height() * 0.05;
  }
  // Axis angles are held as 16.16 degrees: 65536 is one degree, and 90 degrees is 5898240.
  static double Degrees(int32_t fixed) { return fixed / 65536.0; }
};

TEST_F(GeometryTest, XScaleIsStoredExactlyAndBuildsTheMatrixInTheVersionsForm) {
  struct Case {
    int version;
    int32_t mode;
  } cases[] = {{7, kMatrixFixed}, {8, kMatrixFloat}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // gtest calls SetUp once for the whole test body, so each version tears the player down and
    // builds it anew. Ending the loop on SetUp leaves one live fixture for gtest's own TearDown;
    // stopping after TearDown would delete the pixel surface twice.
    TearDown();
    SetUp();
    DisplayObject* o = PlacedSquare(c.version);
    o->SetGeometryProperty(kPropXScale, 50);
    // The comparison is exact because the property keeps the number the script set, not one worked
    // back out of the matrix, which could carry rounding.
    EXPECT_EQ(o->xScale, 50.0);
    EXPECT_EQ(o->yScale, 100.0);
    EXPECT_EQ(o->matrix.mode, c.mode);
    EXPECT_EQ(o->matrix.GetA(), 0.5);
    EXPECT_EQ(o->matrix.GetD(), 1.0);
    if (c.mode == kMatrixFixed) {
      // Half scale in 16.16 form is 0.5 * 65536 = 32768. Only the fixed form is checked this way,
      // since the float form does not keep 16.16 words.
      EXPECT_EQ(o->matrix.a, 32768);
    }
    EXPECT_EQ(o->matrix.tx, 100);  // translation untouched
  }
}

TEST_F(GeometryTest, DecompositionOfASkewedMatrix) {
  for (int version : {7, 8}) {
    SCOPED_TRACE(version);
    TearDown();
    SetUp();
    DisplayObject* o = PlacedSquare(version);
    // The matrix starts in fixed form for both versions, which is why the raw word 32768 can stand
    // for 0.5. The mode check at the end then shows that decomposing brings a version 8 object to
    // float form and leaves version 7 fixed.
    SMatrix::SetIdentity(&o->matrix, false);
    o->matrix.c = 32768;  // y axis leans: x' = x + 0.5 y
    o->DecomposeMatrix();
    EXPECT_NEAR(o->xScale, 100.0, 0.5);
    // The y axis is the column (c, d) = (0.5, 1). Its length is sqrt(0.25 + 1), about 1.118, so
    // yScale reads about 111.8, and its angle is atan2(-c, d), about -26.57 degrees. The x axis
    // stays at 100 percent and 0 degrees.
    EXPECT_NEAR(o->yScale, 100.0 * std::sqrt(1.25), 0.5);
    EXPECT_NEAR(o->rotation, 0.0, 1e-9);
    EXPECT_NEAR(Degrees(o->yAxisAngle), std::atan2(-0.5, 1.0) * 180 / M_PI, 0.05);
    EXPECT_EQ(o->matrix.mode, version >= 8 ? kMatrixFloat : kMatrixFixed);
  }
}

TEST_F(GeometryTest, RotationKeepsTheSkewBetweenTheAxes) {
  DisplayObject* o = PlacedSquare(8);
  SMatrix::SetFromDoubles(&o->matrix, 1, 0, 0.5, 1, 100, 100);
  o->DecomposeMatrix();
  // With c = 0.5 the y axis sits about 26.57 degrees behind the x axis. Turning to 90 must carry
  // both along, to 90 and about 63.43, instead of squaring them up.
  const double skew = Degrees(o->yAxisAngle - o->xAxisAngle);
  o->SetGeometryProperty(kPropRotation, 90);
  // Decomposing again reads the angles back from the matrix. Without it the checks could pass on
  // fields the setter stored while the matrix itself was wrong.
  o->DecomposeMatrix();
  EXPECT_NEAR(Degrees(o->xAxisAngle), 90.0, 0.05);
  EXPECT_NEAR(Degrees(o->yAxisAngle - o->xAxisAngle), skew, 0.05);
  EXPECT_NEAR(o->yScale, 100.0 * std::sqrt(1.25), 0.5);
}

TEST_F(GeometryTest, WidthOfARotatedClipScalesItsXAxisAndKeepsRotationAndHeightScale) {
  DisplayObject* o = PlacedSquare(8);
  o->SetGeometryProperty(kPropRotation, 30);
  // At 30 degrees the 10 x 5 pixel square is 10 cos 30 + 5 sin 30 wide, about 11.16 pixels.
  const double w1 = Width(o);  // at unit scale
  const SMatrix unit = o->matrix;
  // The ratio of wanted to current width is 1 here, so the matrix words must come out identical,
  // not merely close. Otherwise a script that writes back the width it read would make the clip
  // drift.
  o->SetGeometryProperty(kPropWidth, w1);  // its own width: nothing changes
  EXPECT_EQ(o->matrix.a, unit.a);
  EXPECT_EQ(o->matrix.b, unit.b);
  EXPECT_EQ(o->matrix.d, unit.d);
  o->SetGeometryProperty(kPropWidth, 40);
  // The new xScale is the old one times wanted over current width, 40 / 11.16, about 358.4
  // percent. Only the x axis grows, so the rotated clip ends about 33.5 pixels wide, not 40: the
  // 2.5 pixels the y axis contributes stay as they were.
  EXPECT_NEAR(o->xScale, 40 / w1 * 100, 1e-9);
  EXPECT_NEAR(o->yScale, 100.0, 1e-9);
  EXPECT_EQ(o->rotation, 30.0);
  // The checks above read the stored properties; this rebuilds them from the matrix, hence the
  // looser tolerance.
  o->DecomposeMatrix();
  EXPECT_NEAR(o->rotation, 30.0, 0.01);
  EXPECT_NEAR(o->xScale, 40 / w1 * 100, 0.01);
}

TEST_F(GeometryTest, HeightScalesOnlyTheYAxisOfAnUnrotatedClip) {
  DisplayObject* o = PlacedSquare(7);
  o->SetGeometryProperty(kPropHeight, 20);  // 5 pixels to 20
  // The wanted 20 pixels over the current 5 gives a factor of 4, so yScale becomes 400. The
  // measured height may be off by one twip, 0.05 pixels.
  EXPECT_NEAR(o->yScale, 400.0, 1e-9);
  EXPECT_NEAR(o->xScale, 100.0, 1e-9);
  EXPECT_NEAR(Height(o), 20.0, 0.05);
}

TEST_F(GeometryTest, WidthOfAnEmptyClipSetsXScaleZero) {
  MovieBuilder b(8);
  tools::TagStream inner;
  inner.FrameEnd();
  b.tags().Tag(tools::EncodeSprite(2, inner)).Tag(EncodePlacement(PlaceAt(2, 1))).FrameEnd();
  DisplayObject* o = At(Start(b.Build())->displayObject, 1);
  // The sprite has a frame but no content, so its bounds are empty and there is no current width
  // to divide by. The scale falls to 0 instead of becoming infinite or not a number.
  o->SetGeometryProperty(kPropWidth, 100);
  EXPECT_EQ(o->xScale, 0.0);
  EXPECT_EQ(o->matrix.GetA(), 0.0);
}

TEST_F(GeometryTest, HugeScriptValuesSaturateInsteadOfWrapping) {
  DisplayObject* o = PlacedSquare(7);
  // 1e12 percent is a factor of 1e10, and times 65536 that is about 6.6e14, far past 32 bits.
  // Version 7 is used because its matrix holds integer words, where clamping shows.
  o->SetGeometryProperty(kPropXScale, 1e12);
  EXPECT_EQ(o->matrix.a, INT32_MAX);  // a wrapped product would be negative or small
  o->SetGeometryProperty(kPropXScale, -1e12);
  EXPECT_EQ(o->matrix.a, INT32_MIN);
  // Back to 100 percent, so that the rotations below are compared on ordinary entries and not on
  // clamped ones.
  o->SetGeometryProperty(kPropXScale, 100);
  // A rotation beyond the 16.16 range turns by whole turns first.
  o->SetGeometryProperty(kPropRotation, 1e12);  // = 280 degrees mod 360
  // Copied, because the next call rebuilds the object's matrix. 360 * 2777777777 is 999999999720,
  // which leaves 280, so both calls must give the same words.
  const SMatrix huge = o->matrix;
  o->SetGeometryProperty(kPropRotation, 280);
  EXPECT_EQ(huge.a, o->matrix.a);
  EXPECT_EQ(huge.b, o->matrix.b);
  EXPECT_EQ(huge.c, o->matrix.c);
}

TEST_F(GeometryTest, BlendModesByNameAndNumber) {
  DisplayObject* o = PlacedSquare(8);
  auto text = [this](const char* s) { return ScriptValue::Tagged(NewStringFromNarrow(*player_, s, 8), kTagString); };
  // The rows run in order on one object, so a refused value shows that the earlier mode survives:
  // "Multiply" leaves multiply, and the boolean leaves the normal that null had set. Integers are
  // words shifted left by three. Mode 20 is stored although no name belongs to it, and opaque is
  // accepted by name but reads back as null.
  struct Case {
    ScriptValue value;
    bool accepted;
    uint8_t stored;
    const char* name;  // read back
  } cases[] = {
      {text("multiply"), true, kBlendMultiply, "multiply"},
      {text("Multiply"), false, kBlendMultiply, "multiply"},  // names compare exactly
      {text("opaque"), true, kBlendOpaque, nullptr},
      {ScriptValue::Null(), true, kBlendNormal, "normal"},
      {ScriptValue::Bool(true), false, kBlendNormal, "normal"},
      {ScriptValue::FromWord(uintptr_t{20} << 3), true, 20, nullptr},  // the integer 20
      {ScriptValue::FromWord(uintptr_t{14} << 3), true, kBlendHardlight, "hardlight"},
      {ScriptValue::Undefined(), true, kBlendNormal, "normal"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(o->SetBlendModeFromValue(c.value), c.accepted);
    EXPECT_EQ(o->extras().blendMode, c.stored);
    const char* name = o->GetBlendModeName();
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.name);
    }
  }
}

TEST_F(GeometryTest, CacheAsBitmapReadsTheRequestAndTrueWithFilters) {
  DisplayObject* o = PlacedSquare(8);
  EXPECT_FALSE(o->GetCacheAsBitmap());
  o->SetCacheAsBitmap(false);
  EXPECT_FALSE(o->GetCacheAsBitmap());
  // Cleared by hand, so that the later check proves it was switching the cache on that marked the
  // object dirty.
  o->flags &= ~kObjDirty;
  o->SetCacheAsBitmap(true);
  EXPECT_TRUE(o->GetCacheAsBitmap());
  EXPECT_TRUE(list().cachedSurfacesExist);
  EXPECT_NE(o->flags & kObjDirty, 0u);
  o->SetCacheAsBitmap(false);
  EXPECT_FALSE(o->GetCacheAsBitmap());
  // Switching the cache off leaves cacheSurface allocated, and this line depends on that. The
  // getter answers true if either the script's request or the filter bit is set.
  o->extras().cacheSurface->requestedFlags |= kCacheFilters;  // a filter list asks for the cache too
  EXPECT_TRUE(o->GetCacheAsBitmap());
  // A cached clip draws as it would uncached.
  o->SetCacheAsBitmap(true);
  Draw();
  EXPECT_EQ(Pixel(10, 7), kRed);
}

TEST_F(GeometryTest, BoundsWithAndWithoutStrokesThroughNestedTransforms) {
  MovieBuilder b(8);
  tools::TagStream inner;
  inner.Tag(EncodePlacement(PlaceAt(1, 1, 100, 0))).FrameEnd();
  b.tags().Tag(RectShape(1, FillStyle::Solid({255, 0, 0, 255}), 0, 0, 200, 100, 40));
  b.tags().Tag(tools::EncodeSprite(2, inner));
  tools::Placement clip = PlaceAt(2, 1, 1000, 2000);
  // 0x20000 is 2.0 and 0x10000 is 1.0 in 16.16. Scaling x alone lets the checks tell the axes
  // apart: the 20-twip half stroke becomes 40 in x and stays 20 in y.
  clip.matrix = tools::MatrixRecord::ScaleTranslate(0x20000, 0x10000, 1000, 2000);
  clip.matrix->hasScale = true;
  b.tags().Tag(EncodePlacement(clip)).FrameEnd();
  DisplayObject* o = At(Start(b.Build())->displayObject, 1);
  SRect full, edges;
  o->GetBounds(&full, false, false);
  o->GetBounds(&edges, false, true);
  // The child at x 100 inside a clip scaled 2x at (1000, 2000).
  EXPECT_EQ(edges.xmin, 1000 + 2 * 100);
  EXPECT_EQ(edges.xmax, 1000 + 2 * 300);
  EXPECT_EQ(edges.ymin, 2000);
  EXPECT_EQ(edges.ymax, 2100);
  EXPECT_EQ(full.xmin, 1000 + 2 * 80);  // the 20-twip stroke half width, scaled
  EXPECT_EQ(full.xmax, 1000 + 2 * 320);
  EXPECT_EQ(full.ymin, 1980);
  EXPECT_EQ(full.ymax, 2120);
  SRect local;
  // In local form neither the 2x scale nor the (1000, 2000) offset enters; only the child's own
  // offset of 100 inside the clip does.
  o->GetStageBounds(&local, true);  // local edge bounds of the clip itself
  EXPECT_EQ(local.xmin, 100);
  EXPECT_EQ(local.xmax, 300);
  SRect shapeStage;
  o->firstChild->GetStageBounds(&shapeStage, false);
  EXPECT_TRUE(shapeStage.IsEmpty());  // shapes have no stage bounds
}

TEST_F(GeometryTest, ButtonStageBoundsCoverOnlyItsHitStateRecords) {
  for (bool secondForm : {false, true}) {
    SCOPED_TRACE(secondForm);
    TearDown();
    SetUp();
    MovieBuilder b(8);
    b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 100));   // up state
    b.tags().Tag(Solid(2, {0, 0, 255, 255}, 0, 0, 100, 400));   // hit area
    tools::ButtonDef button;
    button.id = 3;
    button.secondForm = secondForm;
    tools::ButtonRecord up, hit;
    up.states = kButtonStateUp;
    up.characterId = 1;
    hit.states = kButtonStateHit;
    hit.characterId = 2;
    hit.depth = 2;
    // The hit area is 100 x 400 at (40, 60) and the button is placed at x 1000, so both offsets
    // add up in the stage result. The up shape has another size, so using the wrong record would
    // change the numbers.
    hit.matrix = tools::MatrixRecord::Translate(40, 60);
    button.records = {up, hit};
    b.tags().Tag(tools::EncodeButton(button)).Tag(EncodePlacement(PlaceAt(3, 1, 1000, 0))).FrameEnd();
    DisplayObject* o = At(Start(b.Build())->displayObject, 1);
    ASSERT_NE(o, nullptr);
    SRect r;
    o->GetStageBounds(&r, false);
    // Stage raster units: (1000 + 40 .. 1000 + 140) x (60 .. 460) twips at 1/5.
    EXPECT_EQ(r.xmin, 1040 / 5);
    EXPECT_EQ(r.xmax, 1140 / 5);
    EXPECT_EQ(r.ymin, 60 / 5);
    EXPECT_EQ(r.ymax, 460 / 5);
    // The local form drops the record's matrix as well as the button's placement, so the hit
    // character's plain 0..100 x 0..400 comes back.
    o->GetStageBounds(&r, true);  // the hit record's own, untransformed
    EXPECT_EQ(r.xmin, 0);
    EXPECT_EQ(r.xmax, 100);
    EXPECT_EQ(r.ymax, 400);
  }
}

TEST_F(GeometryTest, RotatedContentBoundsGrowByTheScaledStrokeWidth) {
  DisplayObject* o = PlacedSquare(8, 40);
  SMatrix m;
  // With b = 2 and c = -2, x' is -2y and y' is 2x. The matrix passed in stands alone: the square's
  // own placement at (100, 100) does not show in the result.
  SMatrix::SetFromDoubles(&m, 0, 2, -2, 0, 0, 0);  // 90 degrees, scale 2
  SRect r;
  o->GetContentBoundsUnder(m, &r);
  // Edge bounds 0..200 x 0..100 turn into x -200..0, y 0..400, then grow by
  // the 20-twip half width times 2.
  EXPECT_EQ(r.xmin, -240);
  EXPECT_EQ(r.xmax, 40);
  EXPECT_EQ(r.ymin, -40);
  EXPECT_EQ(r.ymax, 440);
}

TEST_F(GeometryTest, ConcatenatedMatrixAndPixelBounds) {
  DisplayObject* o = PlacedSquare(8);
  Update();
  SMatrix m;
  o->GetConcatenatedMatrix(&m);
  // Stage raster units back to twips: the object's own placement.
  EXPECT_NEAR(m.GetA(), 1.0, 1e-3);
  EXPECT_NEAR(m.GetD(), 1.0, 1e-3);
  EXPECT_NEAR(m.tx, 100, 1);
  DisplayObject* level = o->parent;
  DrawingCommands* d = level->EnsureDrawingCommands();
  ASSERT_NE(d, nullptr);
  d->BeginFill(0x00FF00, 100, false);
  d->MoveTo(400, 400);
  // 610 twips is 30.5 pixels, chosen so that xmax has to round outward to 31. The 500 below is
  // exactly 25 pixels and must stay 25.
  d->LineTo(610, 400);
  d->LineTo(610, 500);
  d->EndFill();
  SRect px;
  level->GetPixelBounds(&px);
  // The union of the drawing (400..610 x 400..500) and the square
  // (100..300 x 100..200) in device pixels, rounded outward.
  EXPECT_EQ(px.xmin, 5);
  EXPECT_EQ(px.ymin, 5);
  EXPECT_EQ(px.xmax, 31);
  EXPECT_EQ(px.ymax, 25);
}

TEST_F(GeometryTest, DrawingCommandsDrawAndTheirChangesRepaint) {
  DisplayObject* square = PlacedSquare(8);
  DisplayObject* level = square->parent;
  DrawingCommands* d = level->EnsureDrawingCommands();
  ASSERT_NE(d, nullptr);
  d->BeginFill(0x0000FF, 100, false);
  d->MoveTo(400, 400);
  d->LineTo(600, 400);
  d->LineTo(600, 600);
  d->LineTo(400, 600);
  d->EndFill();
  // Pixel (25, 25) covers twips 500..520, inside the drawn square, and pixel (10, 6) lies inside
  // the placed one. One draw thus shows the level's own drawing together with its child.
  Draw();
  EXPECT_EQ(Pixel(25, 25), kBlue);
  EXPECT_EQ(Pixel(10, 6), kRed);
  d->Clear();
  // Clear has to mark the level dirty itself, since nothing here calls Invalidate after it.
  EXPECT_NE(level->flags & kObjDirty, 0u);
  Draw();
  EXPECT_EQ(Pixel(25, 25), kWhite);
  EXPECT_EQ(Pixel(10, 6), kRed);
}

TEST_F(GeometryTest, Scale9MapperIsChosenOnlyWhereTheGridApplies) {
  DisplayObject* o = PlacedSquare(8);
  RenderState state = StageState();
  // The mapper is built in memory the caller supplies, so the raw buffer needs the type's
  // alignment as well as its size. A returned pointer equal to the slot means a mapper was made;
  // null means plain drawing.
  alignas(Scale9Mapper) unsigned char buffer[sizeof(Scale9Mapper)];
  auto* slot = reinterpret_cast<Scale9Mapper*>(buffer);
  EXPECT_EQ(o->GetScale9Mapper(state, slot, nullptr), nullptr);  // no grid
  // The square is 200 x 100 in its own space, so this grid leaves borders of 50 twips at the sides
  // and 25 at top and bottom. Moving xmin to 0 later takes away the left border, and the mapper
  // with it.
  o->SetScale9Grid(SRect{50, 150, 25, 75});
  const Scale9Mapper* own = o->GetScale9Mapper(state, slot, nullptr);
  ASSERT_EQ(own, slot);
  EXPECT_EQ(own->grid.xmin, 50);
  o->SetScale9Grid(SRect{0, 150, 25, 75});  // no left border
  EXPECT_EQ(o->GetScale9Mapper(state, slot, nullptr), nullptr);
  // The usable grid is put back first, so that only the rotation can be the reason for the null
  // that follows.
  o->SetScale9Grid(SRect{50, 150, 25, 75});
  SMatrix::SetFromDoubles(&o->matrix, 0.8, 0.6, -0.6, 0.8, 0, 0);  // rotated: no slices
  EXPECT_EQ(o->GetScale9Mapper(state, slot, nullptr), nullptr);

  // A shape inside a grid owner draws with the owner's grid, chained.
  Scale9Mapper parent(true, state.matrix);
  alignas(Scale9Mapper) unsigned char childBuffer[sizeof(Scale9Mapper)];
  // With its own grid emptied, the object can only get a mapper through the parent passed in. The
  // chained one carries the object's matrix as its inner step, hence tx 40.
  o->SetScale9Grid(SRect());
  SMatrix::SetFromDoubles(&o->matrix, 1, 0, 0, 1, 40, 0);
  const Scale9Mapper* chained =
      o->GetScale9Mapper(state, reinterpret_cast<Scale9Mapper*>(childBuffer), &parent);
  ASSERT_NE(chained, nullptr);
  EXPECT_EQ(chained->inner.tx, 40);
  // A clip does not pass the grid on.
  DisplayObject* level = o->parent;
  EXPECT_EQ(level->GetScale9Mapper(state, reinterpret_cast<Scale9Mapper*>(childBuffer), &parent), nullptr);
}

TEST_F(GeometryTest, Scale9GridKeepsTheCornersOfAStretchedClip) {
  MovieBuilder b(8);
  // One 400 x 400 twip shape: blue border 100 twips wide on the left, red rest.
  ShapeDef def;
  def.code = 32;
  def.bounds = {0, 400, 0, 400, -1};
  def.styles.fills = {FillStyle::Solid({0, 0, 255, 255}), FillStyle::Solid({255, 0, 0, 255})};
  // The style index widths come from the fill list, so the fills must be in place before the
  // records are written. Fill 1 is blue and fill 2 is red.
  ShapeRecords r(ShapeFormat::ForCode(32), def.styles.FillBits(), def.styles.LineBits());
  r.StyleChange({{{0, 0}}, 1u, {}, {}, nullptr, -1}).Line(100, 0).Line(0, 400).Line(-100, 0).Line(0, -400);
  r.StyleChange({{{100, 0}}, 2u, {}, {}, nullptr, -1}).Line(300, 0).Line(0, 400).Line(-300, 0).Line(0, -400);
  r.EndShape();
  def.records = r.Finish();
  // The shape sits inside a sprite so that the grid belongs to the clip and reaches the shape
  // through the chained mapper.
  tools::TagStream inner;
  inner.Tag(EncodePlacement(PlaceAt(1, 1))).FrameEnd();
  b.tags().Tag(tools::EncodeShape(def)).Tag(tools::EncodeSprite(3, inner));
  tools::Placement clip = PlaceAt(3, 1);
  clip.matrix = tools::MatrixRecord::ScaleTranslate(0x20000, 0x10000, 0, 0);  // twice as wide
  clip.matrix->hasScale = true;
  b.tags().Tag(EncodePlacement(clip)).FrameEnd();
  DisplayObject* o = At(Start(b.Build())->displayObject, 1);
  Draw();
  EXPECT_EQ(Pixel(7, 10), kBlue);  // without a grid the border stretches to 10 pixels
  // The grid keeps 100 twips at each side. Of the 800 twips the clip now spans, the sides take 5
  // pixels each and the middle stretches from 10 pixels to 30, so pixel 7 turns from blue to red
  // and pixel 38 lies in the right strip.
  o->SetScale9Grid(SRect{100, 300, 100, 300});
  o->Invalidate();
  Draw();
  // The left border stays 100 twips (5 pixels) wide; the clip spans 40.
  EXPECT_EQ(Pixel(2, 10), kBlue);
  EXPECT_EQ(Pixel(7, 10), kRed);
  EXPECT_EQ(Pixel(38, 10), kRed);
}

}  // namespace
}  // namespace vxm::test
