// The tree update and render data of display objects: which areas a change
// invalidates, which subtrees are visited, and when render data is built,
// rebuilt and freed; deep script-built trees.
#include <vector>

#include "display_tree_fixture.h"
#include "render/raster/blend_modes.h"
#include "render/raster/fill_record.h"
#include "render/raster/layer_stack.h"

namespace vxm::test {
namespace {

using tools::EncodePlacement;

std::vector<SRect> Dirty(const DisplaySurface& s) { return std::vector<SRect>(s.dirtyRects, s.dirtyRects + s.dirtyCount); }

// The rectangle grown as the tree update grows invalidations (2 x factor),
// within the stage.
SRect Grown(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, int f) {
  return SRect{std::max(0, xmin - 2 * f), xmax + 2 * f, std::max(0, ymin - 2 * f), ymax + 2 * f};
}

bool Covers(const std::vector<SRect>& rects, const SRect& r) {
  for (const SRect& d : rects)
    if (SRect::ContainsRect(d, r)) return true;
  return false;
}

class TreeUpdateTest : public DisplayTreeTest {
 protected:
  // Two squares side by side: depth 1 at pixels 0..10, depth 2 at 20..30.
  Sprite* TwoSquares() {
    MovieBuilder b(8);
    b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));
    b.tags().Tag(EncodePlacement(PlaceAt(1, 1))).Tag(EncodePlacement(PlaceAt(1, 2, 400, 0))).FrameEnd();
    return Start(b.Build());
  }
};

TEST_F(TreeUpdateTest, BoundsAreTheContentUnderTheConcatenatedMatrix) {
  Sprite* s = TwoSquares();
  Update();
  // 200 twips = 10 pixels = 40 raster units.
  const SRect& a = At(s->displayObject, 1)->bounds;
  const SRect& b = At(s->displayObject, 2)->bounds;
  EXPECT_EQ(a.xmin, 0);
  EXPECT_EQ(a.xmax, 40);
  EXPECT_EQ(b.xmin, 80);
  EXPECT_EQ(b.xmax, 120);
  EXPECT_EQ(b.ymax, 40);
}

TEST_F(TreeUpdateTest, MovingAnObjectInvalidatesItsOldAndNewBounds) {
  Sprite* s = TwoSquares();
  Draw();
  DisplayObject* o = At(s->displayObject, 1);
  EXPECT_NE(o->flags & kObjInRasterContext, 0u);
  list().stage->ClearDirty();
  o->matrix.ty = 400;  // 20 pixels down
  o->Invalidate();
  Update();
  const std::vector<SRect> d = Dirty(*list().stage);
  EXPECT_TRUE(Covers(d, Grown(0, 40, 0, 40, kFactor)));
  EXPECT_TRUE(Covers(d, Grown(0, 40, 80, 120, kFactor)));
  // The sibling was not touched: nothing of its area is dirty.
  for (const SRect& r : d) EXPECT_FALSE(SRect::Overlaps(r, SRect{90, 110, 10, 30}));
  EXPECT_EQ(o->flags & (kObjDirty | kObjInRasterContext), 0u);
  Draw();
  EXPECT_EQ(Pixel(5, 5), kWhite);
  EXPECT_EQ(Pixel(5, 25), kRed);
}

TEST_F(TreeUpdateTest, InvisibleObjectsInvalidateNothingBelowThemButGetBounds) {
  MovieBuilder b(8);
  tools::TagStream inner;
  inner.Tag(EncodePlacement(PlaceAt(1, 1))).FrameEnd();
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200)).Tag(tools::EncodeSprite(2, inner));
  b.tags().Tag(EncodePlacement(PlaceAt(2, 1))).FrameEnd();
  Sprite* s = Start(b.Build());
  DisplayObject* clip = At(s->displayObject, 1);
  clip->flags &= ~kObjVisible;
  Update();  // never drawn: nothing was in a raster context
  list().stage->ClearDirty();
  clip->matrix.tx = 200;
  clip->Invalidate();
  Update();
  EXPECT_EQ(list().stage->dirtyCount, 0);
  EXPECT_EQ(clip->firstChild->bounds.xmin, 40);  // recomputed all the same
}

TEST_F(TreeUpdateTest, UntouchedSubtreesAreNotVisited) {
  Sprite* s = TwoSquares();
  Draw();
  const uint64_t freed = list().renderDataFreed;
  DisplayObject* second = At(s->displayObject, 2);
  second->Invalidate();
  EXPECT_NE(s->displayObject->flags & kObjDescendantDirty, 0u);
  Update();
  // Only the changed object's render data went.
  EXPECT_EQ(list().renderDataFreed, freed + 1);
  EXPECT_EQ(second->edgeList, nullptr);
  EXPECT_NE(At(s->displayObject, 1)->edgeList, nullptr);
  EXPECT_EQ(s->displayObject->flags & kObjDescendantDirty, 0u);
}

TEST_F(TreeUpdateTest, RenderDataIsBuiltOnceRebuiltOnChangeAndFreedOnRemoval) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200)).Tag(EncodePlacement(PlaceAt(1, 1))).FrameEnd();
  b.tags().FrameEnd();
  b.tags().Tag(tools::EncodeRemove2(1)).FrameEnd();
  Sprite* s = Start(b.Build());
  s->StopPlaying();
  Draw();
  EXPECT_EQ(list().renderDataBuilt, 1u);
  Draw();  // nothing changed: the same render data draws again
  EXPECT_EQ(list().renderDataBuilt, 1u);
  EXPECT_EQ(list().renderDataFreed, 0u);
  At(s->displayObject, 1)->Invalidate();
  Draw();
  EXPECT_EQ(list().renderDataBuilt, 2u);
  EXPECT_EQ(list().renderDataFreed, 1u);
  s->GotoFrame(2, false);
  EXPECT_EQ(At(s->displayObject, 1), nullptr);
  EXPECT_EQ(list().renderDataFreed, 2u);
  Draw();
  EXPECT_EQ(Pixel(5, 5), kWhite);
}

TEST_F(TreeUpdateTest, Version8ShapeWithAZeroScaleBuildsNothingButVersion7Does) {
  for (int version : {7, 8}) {
    SCOPED_TRACE(version);
    TearDown();
    SetUp();
    MovieBuilder b(version);
    tools::Placement p = PlaceAt(1, 1);
    p.matrix = tools::MatrixRecord::ScaleTranslate(0, 0x10000, 0, 0);
    p.matrix->hasScale = true;
    b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200)).Tag(EncodePlacement(p)).FrameEnd();
    Sprite* s = Start(b.Build());
    Draw();
    DisplayObject* o = At(s->displayObject, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->HasRenderData(), version == 7);
  }
}

// A chain of nested empty clips made by hand, as a script would build it.
DisplayObject* NestChain(DisplayList& list, DisplayObject* parent, int depth) {
  for (int i = 0; i < depth; ++i) {
    DisplayObject* o = NewDisplayObject(list.gc);
    o->displayList = &list;
    o->flags = kObjVisible | kObjDirty;
    o->depth = 1;
    o->matrix.tx = 20;
    GcStore(o, &o->parent, parent);
    GcStore(parent, &parent->firstChild, o);
    parent = o;
  }
  return parent;
}

TEST_F(TreeUpdateTest, DeepScriptBuiltTreesAreWalkedWithoutExhaustingTheStack) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200)).FrameEnd();
  Sprite* s = Start(b.Build());
  constexpr int kDepth = 10000;
  DisplayObject* leaf = NestChain(list(), s->displayObject, kDepth);
  // Every level moves 1 pixel; the leaf's square moves back to 10 pixels.
  DisplayObject* shape = NewDisplayObject(list().gc);
  shape->displayList = &list();
  shape->flags = kObjVisible | kObjDirty;
  shape->SetCharacter(s->FindCharacter(1));
  shape->timeline = s;
  shape->matrix.tx = 200 - 20 * kDepth;
  GcStore(shape, &shape->parent, leaf);
  GcStore(leaf, &leaf->firstChild, shape);
  shape->PropagateDirty();
  Draw();
  EXPECT_NEAR(shape->bounds.xmin, 200 * kFactor / 20, 1);  // 16.16 stage scale
  EXPECT_EQ(Pixel(12, 5), kRed);
  EXPECT_EQ(Pixel(8, 5), kWhite);
  SRect r;
  s->displayObject->GetBounds(&r, false, false);
  EXPECT_EQ(r.xmin, 200);
  EXPECT_EQ(r.xmax, 400);
  s->displayObject->FreeRenderDataTree();
  EXPECT_FALSE(shape->HasRenderData());
}

TEST_F(TreeUpdateTest, Version7BoundsTransformTheCharacterBoundsAndVersion8TheEdgesPlusStroke) {
  struct Case {
    int version;
    int32_t halfWidth;  // of the bounds in raster units
  } cases[] = {
      // 45 degrees: the 400-twip square with a 40-twip stroke, 440 twips
      // across with it. v7 turns the stroked box: 440 * sqrt 2 / 2 / 5; v8
      // turns the edge box (400 * sqrt 2 / 2 / 5) and adds the 20-twip half
      // width / 5.
      {7, 62}, {8, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TearDown();
    SetUp();
    MovieBuilder b(c.version);
    tools::Placement p = PlaceAt(1, 1, 400, 400);
    p.matrix->hasRotate = true;
    p.matrix->hasScale = true;
    p.matrix->scaleX = p.matrix->scaleY = 46341;  // cos 45 in 16.16
    p.matrix->rotateSkew0 = 46341;
    p.matrix->rotateSkew1 = -46341;
    b.tags().Tag(RectShape(1, FillStyle::Solid({255, 0, 0, 255}), -200, -200, 200, 200, 40));
    b.tags().Tag(EncodePlacement(p)).FrameEnd();
    Sprite* s = Start(b.Build());
    Update();
    const SRect& r = At(s->displayObject, 1)->bounds;
    EXPECT_NEAR((r.xmax - r.xmin) / 2, c.halfWidth, 1);
    EXPECT_NEAR((r.xmax + r.xmin) / 2, 80, 1);  // centred on the placement
  }
}

TEST_F(TreeUpdateTest, TwentyFourNestedBlendedClipsEachGetALayerAndTheTwentyFifthNone) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200)).FrameEnd();
  Sprite* s = Start(b.Build());
  DisplayObject* leaf = NestChain(list(), s->displayObject, 25);
  int level = 0;
  for (DisplayObject* o = s->displayObject->firstChild; o != nullptr; o = o->firstChild, ++level) {
    o->matrix.tx = 0;
    o->SetBlendMode(uint8_t(kBlendMultiply + level % 10));  // modes 3..12 in turn
  }
  DisplayObject* shape = NewDisplayObject(list().gc);
  shape->displayList = &list();
  shape->flags = kObjVisible | kObjDirty;
  shape->SetCharacter(s->FindCharacter(1));
  shape->timeline = s;
  GcStore(shape, &shape->parent, leaf);
  GcStore(leaf, &leaf->firstChild, shape);
  shape->PropagateDirty();
  Draw();
  ASSERT_NE(shape->renderRecords, nullptr);
  const LayerStack* layers = shape->renderRecords->layers;
  ASSERT_NE(layers, nullptr);
  ASSERT_EQ(layers->count, LayerStack::kMaxLevels);
  for (int i = 0; i < LayerStack::kMaxLevels; ++i) EXPECT_EQ(layers->modes[i], kBlendMultiply + i % 10) << i;
}

}  // namespace
}  // namespace vxm::test
