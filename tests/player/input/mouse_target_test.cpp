// Mouse targets and hit tests over builder movies: buttons by their hit-state
// records, clips with button handlers by their content, timeline masks, fill
// rules and the topmost target by depth.
#include <gtest/gtest.h>

#include "tests/player/display/display_tree_fixture.h"
#include "core/script/script_object.h"
#include "player/movie/button_records.h"
#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "render/raster/fill_record.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"

namespace vxm::test {
namespace {

using tools::ButtonDef;
using tools::ButtonRecord;
using tools::MatrixRecord;
using tools::MovieBuilder;

constexpr uint32_t kPressEvent = 0x400;  // the press event of clip actions

// Two units meet in these tests: shapes and placements are given in twips, 20 to a pixel, while
// Target takes pixels. A Solid of 0..200 placed at 400 therefore covers pixels 20..30.
class MouseTargetTest : public DisplayTreeTest {
 protected:
  // A button whose only record is its hit area (a shape id at an offset).
  static tools::EncodedTag HitOnlyButton(uint16_t id, uint16_t shapeId, int32_t x, int32_t y) {
    ButtonDef b;
    b.id = id;
    ButtonRecord hit;
    // Bit 0x08 is the hit-area state on its own. With no up, over or down bit set the button draws
    // nothing, so a test that finds it can have done so only through this record.
    hit.states = 0x08;
    hit.characterId = shapeId;
    // The offset belongs to the record, so it adds to the button's own placement. A record moved
    // by 100 on a button placed at 0 reacts over pixels 5..15 for a 10 pixel shape.
    hit.matrix = MatrixRecord::Translate(x, y);
    b.records.push_back(hit);
    return tools::EncodeButton(b);
  }
  // A placement of a sprite with one clip-event record (empty actions) of `events`.
  static tools::Placement ClipWithEvents(uint16_t id, uint16_t depth, uint32_t events, int32_t x = 0) {
    tools::Placement p = PlaceAt(id, depth, x, 0);
    tools::ClipActionData data;
    data.version = 8;
    // The lone zero byte ends the action block at once. The clip carries the event, which is what
    // the handler check looks at, but nothing would run if the event fired.
    data.records.push_back({events, 0, tools::Bytes{0}});
    p.clipActions = data;
    return p;
  }
  DisplayObject* Target(int x, int y) { return list().MouseTargetAtPoint({x, y}); }
};

// Four objects overlap so that each query has a wrong answer at hand: a plain shape below, two
// buttons sharing pixels 5..10, and a second instance of the lower button's character elsewhere.
TEST_F(MouseTargetTest, AButtonIsFoundByItsHitAreaAloneAndTheTopmostByDepthWins) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));  // 10x10 pixels
  b.tags().Tag(HitOnlyButton(2, 1, 0, 0));
  b.tags().Tag(HitOnlyButton(3, 1, 100, 100));  // hit area 5..15 pixels from the button
  // It covers pixels 0..40 at the lowest depth. A null target at a point inside it shows that
  // drawn content alone does not count, not just that the spot is empty.
  b.tags().Tag(Solid(4, {0, 0, 255, 255}, 0, 0, 800, 800));  // a plain shape: never a target
  b.tags().Tag(tools::EncodePlacement(PlaceAt(4, 1, 0, 0)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 2, 0, 0)));      // pixels 0..10
  b.tags().Tag(tools::EncodePlacement(PlaceAt(3, 3, 0, 0)));      // pixels 5..15
  // This is character 2 again at another depth. The result has to be the placed instance, so pixel
  // 25,25 must give this object and not the one at depth 2.
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 4, 400, 400)));  // pixels 20..30
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  // The tests here that ask for a hit run a render pass first. The track-as-menu test asks for
  // none and leaves it out.
  list().RenderDirtyRegions();
  DisplayObject* a = At(m->displayObject, 2);
  DisplayObject* top = At(m->displayObject, 3);
  DisplayObject* far = At(m->displayObject, 4);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->kind(), kCharButton);
  EXPECT_EQ(a->firstChild, nullptr) << "the hit area is never placed";
  struct Case {
    int x, y;
    DisplayObject* expected;
  };
  // At 7,7 the point lies in both 0..10 and 5..15, so depth decides. At 17,3 it is right of both
  // ranges and still on the plain shape, so the answer is null.
  const Case cases[] = {
      {2, 2, a},        // the lower button alone
      {7, 7, top},      // both: the higher depth
      {13, 13, top},    // the upper alone
      {25, 25, far},    // the third
      {35, 35, nullptr},  // only the plain shape
      {17, 3, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(Target(c.x, c.y), c.expected) << c.x << "," << c.y;
  // No render pass follows, so the cleared flag has to take effect in the query itself. The search
  // then goes on to the button below instead of stopping at null.
  top->flags &= ~kObjVisible;
  EXPECT_EQ(Target(7, 7), a) << "an invisible button is no target";
}

// Both clips are instances of one sprite with the same content and differ only in position and
// event bits, so the events alone explain why one is a target and the other is not.
TEST_F(MouseTargetTest, AClipIsATargetOnlyWithButtonHandlersAndOverItsShapes) {
  tools::TagStream inner;
  inner.Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
  inner.FrameEnd();
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));
  b.tags().Tag(tools::EncodeSprite(2, inner));
  b.tags().Tag(tools::EncodePlacement(ClipWithEvents(2, 1, kPressEvent, 0)));   // pixels 0..10
  // This clip does have clip events, which separates "has some event" from "has a button event".
  // Only the second makes a clip a mouse target.
  b.tags().Tag(tools::EncodePlacement(ClipWithEvents(2, 2, 0x40001, 400)));     // load + construct, no button event: 20..30
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  list().RenderDirtyRegions();
  DisplayObject* pressable = At(m->displayObject, 1);
  DisplayObject* plain = At(m->displayObject, 2);
  ASSERT_NE(pressable, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(pressable->HasButtonHandlers());
  EXPECT_FALSE(plain->HasButtonHandlers());
  EXPECT_EQ(Target(5, 5), pressable);
  EXPECT_EQ(Target(15, 5), nullptr) << "outside the clip's shapes";
  EXPECT_EQ(Target(25, 5), nullptr) << "no button event on the clip";
  // ObjectAtPoint answers with the innermost shape, here the child at depth 1 of the plain clip.
  // It proves that the null target above is not caused by an empty spot.
  EXPECT_EQ(list().ObjectAtPoint({25, 5}), At(plain, 1)) << "the shape itself is there";
}

TEST_F(MouseTargetTest, ATimelineMaskHidesTheButtonsItMasksOutsideItsShape) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 400, 400));     // 20x20 pixels
  // The mask is 10 pixels wide and the button it masks is 20, so x 5 is inside both and x 15 is
  // inside the button alone.
  b.tags().Tag(Solid(5, {0, 0, 0, 255}, 0, 0, 200, 800));       // mask: left half
  b.tags().Tag(HitOnlyButton(2, 1, 0, 0));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1, 0, 0)));     // behind everything, 0..20
  tools::Placement mask = PlaceAt(5, 2, 0, 0);
  // The mask stands at depth 2 and reaches up to depth 3. Depth 1 is below it and depth 4 is
  // beyond it, so just one of the three buttons is masked.
  mask.clipDepth = 3;
  b.tags().Tag(tools::EncodePlacement(mask));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 3, 0, 0)));     // masked, 0..20
  // Its pixels 20..40 lie fully outside the mask's 0..10. If the mask were still applied past its
  // clip depth, this button could not be found at all.
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 4, 400, 400)));  // after the masked range, 20..40
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  list().RenderDirtyRegions();
  DisplayObject* behind = At(m->displayObject, 1);
  DisplayObject* masked = At(m->displayObject, 3);
  DisplayObject* after = At(m->displayObject, 4);
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(Target(5, 5), masked) << "inside the mask";
  // The point is in the masked button's hit area but cut off by the mask. The search must continue
  // to lower depths here, so the result is the button at depth 1 and not null.
  EXPECT_EQ(Target(15, 5), behind) << "outside the mask: the object behind";
  EXPECT_EQ(Target(30, 30), after) << "past the clip depth the mask does not apply";
}

// A clip with button handlers whose "hitArea" names another clip reacts
// over that clip's shapes only, even when the hit area is invisible.
TEST_F(MouseTargetTest, AClipWithAHitAreaReactsOnlyOverTheHitAreaShapes) {
  tools::TagStream inner;
  inner.Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
  inner.FrameEnd();
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));  // 10x10 pixels
  b.tags().Tag(tools::EncodeSprite(2, inner));
  b.tags().Tag(tools::EncodePlacement(ClipWithEvents(2, 1, kPressEvent, 0)));  // pixels 0..10
  // The area has no clip events, so it is no target of its own. It lends its shapes to the other
  // clip.
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 2, 400, 0)));                // the hit area: 20..30
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  list().RenderDirtyRegions();
  DisplayObject* pressable = At(m->displayObject, 1);
  DisplayObject* area = At(m->displayObject, 2);
  ASSERT_NE(pressable, nullptr);
  ASSERT_NE(area, nullptr);
  ASSERT_NE(pressable->timeline, nullptr);
  ASSERT_NE(area->timeline, nullptr);
  ScriptObject* object = pressable->timeline->scriptObject;
  ScriptObject* areaObject = area->timeline->scriptObject;
  ASSERT_NE(object, nullptr);
  ASSERT_NE(areaObject, nullptr);
  // This baseline is taken before the property exists, so the null after it can only come from
  // setting the hit area.
  ASSERT_EQ(Target(5, 5), pressable);
  ScriptValue areaValue;
  // The property holds the area's script object itself, not its name or path.
  areaValue.SetObject(*player_, areaObject);
  object->PutProperty(*player_, player_->InternCString("hitArea"), areaValue, 0);
  EXPECT_EQ(Target(5, 5), nullptr) << "the clip's own shape no longer counts";
  EXPECT_EQ(Target(25, 5), pressable) << "over the hit area";
  EXPECT_EQ(Target(35, 5), nullptr);
  // Visibility counts for the target, as the invisible button in the first test shows, but not for
  // a clip that serves as another's hit area.
  area->flags &= ~kObjVisible;
  EXPECT_EQ(Target(25, 5), pressable) << "an invisible hit area still counts";
  ScriptValue none;
  // The property is set to undefined, not deleted. A value that is not a clip has to fall back to
  // the clip's own content just as a missing property does.
  none.SetUndefined();
  object->PutProperty(*player_, player_->InternCString("hitArea"), none, 0);
  EXPECT_EQ(Target(5, 5), pressable) << "without a hit area the clip's content counts again";
}

// A clip with button handlers is hit over the shapes of its timeline masks
// too: after its children, each mask child is tested as content.
TEST_F(MouseTargetTest, AButtonClipIsHitOverItsTimelineMaskShapes) {
  tools::TagStream inner;
  tools::Placement mask = PlaceAt(5, 1, 0, 0);
  mask.clipDepth = 2;
  inner.Tag(tools::EncodePlacement(mask));           // mask: 0..20 x 0..40 pixels
  inner.Tag(tools::EncodePlacement(PlaceAt(1, 2, 0, 0)));  // masked: 0..10 pixels
  inner.FrameEnd();
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));
  // The mask shape is 20 by 40 pixels and the masked one 10 by 10. Pixel 15,30 is thus over the
  // mask and well clear of the masked shape.
  b.tags().Tag(Solid(5, {0, 0, 0, 255}, 0, 0, 400, 800));
  b.tags().Tag(tools::EncodeSprite(2, inner));
  b.tags().Tag(tools::EncodePlacement(ClipWithEvents(2, 1, kPressEvent, 0)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  list().RenderDirtyRegions();
  DisplayObject* pressable = At(m->displayObject, 1);
  ASSERT_NE(pressable, nullptr);
  EXPECT_EQ(Target(5, 5), pressable) << "over the masked shape";
  EXPECT_EQ(Target(15, 30), pressable) << "over the mask's shape alone";
  EXPECT_EQ(Target(25, 5), nullptr) << "outside both";
}

// One movie version and whether the masked button is found at a point that lies in both the mask's
// child and the button.
struct MaskVersionCase {
  int version;
  bool maskedFound;
};
class MaskVersionTest : public MouseTargetTest, public ::testing::WithParamInterface<MaskVersionCase> {};

// A mask clip with no shapes of its own: from version 6 its children's
// winding decides, before that only its own shapes (none).
TEST_P(MaskVersionTest, AMaskClipIsTestedByItsChildrenFromVersionSix) {
  const MaskVersionCase c = GetParam();
  tools::TagStream maskInner;
  maskInner.Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
  maskInner.FrameEnd();
  MovieBuilder b(c.version);
  b.tags().Tag(Solid(1, {0, 0, 0, 255}, 0, 0, 400, 400));
  b.tags().Tag(tools::EncodeSprite(3, maskInner));
  // The button uses the same 20x20 shape as the mask clip's child. Geometry is therefore equal in
  // all runs, and the version is the one thing that can change the answer at 5,5.
  b.tags().Tag(HitOnlyButton(2, 1, 0, 0));
  tools::Placement mask = PlaceAt(3, 1, 0, 0);
  mask.clipDepth = 2;
  b.tags().Tag(tools::EncodePlacement(mask));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 2, 0, 0)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  list().RenderDirtyRegions();
  DisplayObject* masked = At(m->displayObject, 2);
  ASSERT_NE(masked, nullptr);
  // In version 5 the mask clip counts as empty and hides the button everywhere. From version 6 the
  // child shape opens pixels 0..20, so the button shows through.
  EXPECT_EQ(Target(5, 5), c.maskedFound ? masked : nullptr);
  EXPECT_EQ(Target(30, 30), nullptr) << "outside mask and button";
}

// Versions 5 and 6 stand on the two sides of the change, and 8 checks that the newer rule stays in
// force.
INSTANTIATE_TEST_SUITE_P(Versions, MaskVersionTest,
                         ::testing::Values(MaskVersionCase{5, false}, MaskVersionCase{6, true},
                                           MaskVersionCase{8, true}));

TEST_F(MouseTargetTest, FillRulesDecideShapeHitsAndTheScratchBytesAreReset) {
  MovieBuilder b(8);
  b.tags().Tag(Ring(1, 800, 400));  // ring 0..40, hole 10..30
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  list().RenderDirtyRegions();
  DisplayObject* ring = At(m->displayObject, 1);
  ASSERT_NE(ring, nullptr);
  RenderState state = StageState();
  RenderState local;
  SMatrix own = ring->matrix;
  // HitTestShape is called directly here, so the test must supply what the tree walk would: the
  // stage matrix combined with the ring's own. The copy keeps Concat away from the ring's matrix.
  SMatrix::Concat(&own, &state.matrix, &local.matrix);
  struct Case {
    int x, y;
    bool hit;
  };
  // The ring's bands are 10 pixels wide. 35,20 is in the right band, 20,0 in the top one, and
  // 20,20 in the hole, which a rule that ignored the inner outline would wrongly fill.
  const Case cases[] = {{5, 5, true}, {20, 20, false}, {35, 20, true}, {20, 0, true}};
  for (const Case& c : cases) {
    // The extra unit moves the point off the pixel edge. Without it 20,0 would sit exactly on the
    // ring's outer border.
    SPoint p{c.x * kFactor + 1, c.y * kFactor + 1};
    EXPECT_EQ(ring->HitTestShape(local, nullptr, p, false), c.hit) << c.x << "," << c.y;
    // The test uses these bytes as scratch space on the shape's own records. One left set would
    // carry over into the next query, so they must be zero after hits and misses alike.
    for (FillRecord* f = ring->renderRecords; f != nullptr; f = f->chain) EXPECT_EQ(f->inside, 0);
  }
  EXPECT_FALSE(ring->HitTestShape(local, nullptr, {5 * kFactor, 5 * kFactor}, true))
      << "button mode: a shape has no button handlers";
}

TEST_F(MouseTargetTest, MaskWindingAndTheSiblingToContinueWith) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {0, 0, 0, 255}, 0, 0, 200, 200));
  tools::Placement mask = PlaceAt(1, 1, 0, 0);
  mask.clipDepth = 3;
  b.tags().Tag(tools::EncodePlacement(mask));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 2, 0, 0)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 3, 0, 0)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 4, 0, 0)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  list().RenderDirtyRegions();
  DisplayObject* maskObject = At(m->displayObject, 1);
  RenderState rootState;
  m->displayObject->GetGlobalMatrix(&rootState, false);
  const SPoint inside{5 * kFactor, 5 * kFactor}, outside{15 * kFactor, 5 * kFactor};
  EXPECT_EQ(maskObject->HitTestMask(rootState, nullptr, inside, true, nullptr), maskObject);
  EXPECT_EQ(maskObject->HitTestMask(rootState, nullptr, outside, true, nullptr), nullptr);
  // With the flag false the call says where the sibling walk goes on: inside the mask at the next
  // sibling, depth 2, and outside past the masked range 2..3, at depth 4. With true it returns the
  // mask itself or null.
  EXPECT_EQ(maskObject->HitTestMask(rootState, nullptr, inside, false, nullptr), At(m->displayObject, 2));
  EXPECT_EQ(maskObject->HitTestMask(rootState, nullptr, outside, false, nullptr), At(m->displayObject, 4));
  int32_t winding = 0;
  maskObject->HitTestMask(rootState, nullptr, inside, true, &winding);
  // Just a non-zero winding is required, since its sign depends on the direction of the outline.
  EXPECT_NE(winding, 0);
}

TEST_F(MouseTargetTest, TrackAsMenuComesFromTheButtonCharacterWithoutAScriptObject) {
  ButtonDef menu;
  menu.id = 2;
  menu.menuFlags = 1;
  menu.records.push_back({0x08, 1, 1, MatrixRecord(), {}, std::nullopt, std::nullopt});
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {0, 0, 0, 255}, 0, 0, 200, 200));
  b.tags().Tag(tools::EncodeButton(menu));
  b.tags().Tag(HitOnlyButton(3, 1, 0, 0));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1, 0, 0)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(3, 2, 400, 0)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  // The answer is read from the button's definition, where menuFlags is 1 for the first button and
  // left at its default for the second.
  EXPECT_TRUE(At(m->displayObject, 1)->GetTrackAsMenu());
  EXPECT_FALSE(At(m->displayObject, 2)->GetTrackAsMenu());
  EXPECT_TRUE(m->displayObject->GetScriptFlag("enabled", true)) << "no such property: the default";
}

}  // namespace
}  // namespace vxm::test
