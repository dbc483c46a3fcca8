/*
 * Drives the display list directly and checks what it does to the tree: depth order, refused or
 * doubled depths, automatic names, shared extras, dirty marks and depth swaps. The fixture tests
 * start a small movie through Stage, and those that need children hand PlaceObject records filled
 * in by the test, so no placement tag is involved. Results are read back from the child chain, the
 * flags and the timelines. The action queue tests use the same movies as targets and follow
 * records through adding, prepending, moving and cancelling. The last test needs no player and
 * covers the reset of a placement record.
 */
#include "core/script/script_string.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "tests/player/timeline/timeline_fixture.h"

namespace vxm::test {
namespace {

class DisplayListTest : public TimelineTest {
 protected:
  // A movie of the version whose dictionary holds shape 1 and empty clip 2.
  Sprite* Stage(int version) {
    // The movie's frame places nothing, so the tree starts without children and the exact depth
    // lists in the tests hold only what they placed.
    MovieBuilder b(version);
    b.tags().Tag(Shape(1)).Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd())).FrameEnd();
    return Start(b.Build(), 0);
  }
  DisplayObject* PlaceAt(Sprite* s, uint16_t id, int32_t depth) {
    // Only the character flag is set; the other optional parts of the record keep their defaults.
    // Null comes back when the list refuses the placement.
    PlaceRecord r;
    r.flags = kPlaceHasCharacter;
    r.character = s->FindCharacter(id);
    r.depth = depth;
    r.owner = s;
    return list().PlaceObject(s->displayObject, &r);
  }
};

TEST_F(DisplayListTest, ChildrenStayInDepthOrder) {
  Sprite* s = Stage(6);
  // Placed out of order, so that the list has to insert at the front, in the middle and at the
  // end. Gaps between depths are kept as they are.
  for (int32_t d : {5, 1, 3, 16384, 2}) ASSERT_NE(PlaceAt(s, 1, d), nullptr);
  EXPECT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1, 2, 3, 5, 16384}));
  EXPECT_NE(list().RemoveAtDepth(s->displayObject, 3), nullptr);
  // The depth is empty by now, so the second removal returns null and leaves the siblings alone.
  EXPECT_EQ(list().RemoveAtDepth(s->displayObject, 3), nullptr);
  EXPECT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1, 2, 5, 16384}));
}

TEST_F(DisplayListTest, SameDepthByVersion) {
  Sprite* v5 = Stage(5);
  DisplayObject* first = PlaceAt(v5, 1, 4);
  DisplayObject* second = PlaceAt(v5, 1, 4);
  ASSERT_NE(second, nullptr);
  // Version 5 accepts a second object at a taken depth and links it before the older one. Version
  // 6 refuses it with null and keeps the first.
  EXPECT_EQ(v5->displayObject->firstChild, second);
  EXPECT_EQ(second->next, first);
  // The level lets go of the movie before it is deleted; otherwise the player would still hold the
  // freed sprite when the next movie starts at level 0.
  player_->SetLevel(0, nullptr);
  delete v5;
  Sprite* v6 = Stage(6);
  ASSERT_NE(PlaceAt(v6, 1, 4), nullptr);
  EXPECT_EQ(PlaceAt(v6, 1, 4), nullptr);
  EXPECT_EQ(Depths(v6->displayObject), (std::vector<int32_t>{4}));
}

TEST_F(DisplayListTest, PlacementWithoutCharacterFlagsCorruptMovie) {
  Sprite* s = Stage(6);
  PlaceRecord r;
  // No flags are set, so the record names no character. That yields no object and marks the whole
  // movie corrupt.
  r.depth = 1;
  EXPECT_EQ(list().PlaceObject(s->displayObject, &r), nullptr);
  EXPECT_TRUE(player_->corruptMovie());
}

TEST_F(DisplayListTest, AutomaticNamesForClipsOnly) {
  Sprite* s = Stage(6);
  DisplayObject* shape = PlaceAt(s, 1, 1);
  DisplayObject* clip = PlaceAt(s, 2, 2);
  DisplayObject* clip2 = PlaceAt(s, 2, 3);
  EXPECT_TRUE(shape->name.IsUndefined());
  ASSERT_TRUE(clip->name.IsName());
  // The shape was placed first but used up no number, so the first clip is instance1.
  EXPECT_STREQ(clip->name.String()->ToUtf8Copy(), "instance1");
  EXPECT_STREQ(clip2->name.String()->ToUtf8Copy(), "instance2");
  EXPECT_NE(clip->flags & kObjAutomaticName, 0u);
  EXPECT_EQ(shape->flags & kObjAutomaticName, 0u);
  ASSERT_NE(clip->timeline, nullptr);
  EXPECT_EQ(clip->timeline->displayObject, clip);
  // A shape has no timeline of its own and points at that of the sprite it sits in, while a clip
  // gets its own, linked back to its object.
  EXPECT_EQ(shape->timeline, s);
}

TEST_F(DisplayListTest, ExtrasStaySharedUntilAFieldChanges) {
  Sprite* s = Stage(6);
  DisplayObject* a = PlaceAt(s, 1, 1);
  DisplayObject* b = PlaceAt(s, 1, 2);
  EXPECT_FALSE(a->HasPrivateExtras());
  EXPECT_EQ(&a->extras(), &b->extras());
  // Writing the value already in force must not make a private copy. Only a real change does, and
  // that copy must leave both the other object and the shared defaults at -1.
  a->SetTabIndex(-1);  // the value it has
  EXPECT_FALSE(a->HasPrivateExtras());
  a->SetTabIndex(4);
  EXPECT_TRUE(a->HasPrivateExtras());
  EXPECT_FALSE(b->HasPrivateExtras());
  EXPECT_EQ(a->extras().tabIndex, 4);
  EXPECT_EQ(b->extras().tabIndex, -1);
  EXPECT_EQ(SharedDefaultExtras()->tabIndex, -1);
  EXPECT_EQ(a->rotation, 0.0);
  EXPECT_EQ(a->xScale, 100.0);
  EXPECT_EQ(a->yScale, 100.0);
}

TEST_F(DisplayListTest, InvalidateMarksAncestorsOnce) {
  Sprite* s = Stage(6);
  DisplayObject* clip = PlaceAt(s, 2, 1);
  PlaceRecord r;
  r.flags = kPlaceHasCharacter;
  r.character = s->FindCharacter(1);
  r.depth = 1;
  DisplayObject* inner = list().PlaceObject(clip, &r);
  ASSERT_NE(inner, nullptr);
  // Placing may already have marked the chain, so every mark up to the root is cleared first.
  // After Invalidate the object carries only the dirty flag, and its ancestors only the descendant
  // one.
  for (DisplayObject* o = inner; o != nullptr; o = o->parent) o->flags &= ~(kObjDirty | kObjDescendantDirty);
  list().needsUpdate = false;
  inner->Invalidate();
  EXPECT_NE(inner->flags & kObjDirty, 0u);
  EXPECT_EQ(inner->flags & kObjDescendantDirty, 0u);
  EXPECT_NE(clip->flags & kObjDescendantDirty, 0u);
  EXPECT_NE(list().root->flags & kObjDescendantDirty, 0u);
  EXPECT_TRUE(list().needsUpdate);
}

TEST_F(DisplayListTest, SwapDepthsMovesOrExchanges) {
  Sprite* s = Stage(6);
  DisplayObject* a = PlaceAt(s, 2, 1);
  DisplayObject* b = PlaceAt(s, 2, 5);
  // Both depths are taken, so the objects trade places. In the next call depth 9 is empty and the
  // object simply moves there, leaving 5 free.
  list().SwapDepths(s->displayObject, 1, s->displayObject, 5);
  EXPECT_EQ(a->depth, 5);
  EXPECT_EQ(b->depth, 1);
  EXPECT_EQ(s->displayObject->firstChild, b);
  EXPECT_EQ(a->timeline->depth, 5);
  EXPECT_NE(a->flags & kObjMovedByScript, 0u);
  EXPECT_NE(b->flags & kObjMovedByScript, 0u);
  list().SwapDepths(s->displayObject, 5, s->displayObject, 9);
  EXPECT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1, 9}));
  EXPECT_EQ(At(s->displayObject, 9), a);
  // Neighbours in either order.
  list().SwapDepths(s->displayObject, 9, s->displayObject, 1);
  // Depths 9 and 1 are now next to each other in the chain, and the later one was passed first.
  // Relinking must neither lose a sibling nor join the chain to itself.
  EXPECT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1, 9}));
  EXPECT_EQ(At(s->displayObject, 1), a);
}

TEST_F(DisplayListTest, ActionTargetByVersion) {
  for (int version : {5, 6}) {
    Sprite* s = Stage(version);
    DisplayObject* clip = PlaceAt(s, 2, 1);
    PlaceRecord r;
    r.flags = kPlaceHasCharacter;
    r.character = s->FindCharacter(1);
    r.depth = 1;
    DisplayObject* inner = list().PlaceObject(clip, &r);
    // The shape resolves to the clip around it and the clip to itself, alike in both versions.
    EXPECT_EQ(inner->GetActionTarget(), clip->timeline) << version;
    EXPECT_EQ(clip->GetActionTarget(), clip->timeline) << version;
    player_->SetLevel(0, nullptr);
    delete s;
  }
}

TEST_F(DisplayListTest, QueuesDropHandlersBelowVersion6AndCloseOnAbort) {
  Sprite* v5 = Stage(5);
  ActionQueue* q = list().queues[kQueueFrame];
  const uint8_t code[] = {0};
  EXPECT_FALSE(q->Add(player_, nullptr, 0, v5, 1, nullptr));  // onEnterFrame handler of a version 5 clip
  EXPECT_TRUE(q->Add(player_, code, 0, v5, -1, nullptr));
  // No security context was passed, so the record takes the one of its target.
  EXPECT_EQ(q->head()->security, &v5->security);
  q->SetClosed(true);
  EXPECT_FALSE(q->Add(player_, code, 0, v5, -1, nullptr));
  q->SetClosed(false);
  EXPECT_FALSE(q->Add(player_, code, 0, nullptr, -1, nullptr));  // neither target nor context
  // Closing refused the new record but dropped none, so the one added before is still there.
  EXPECT_EQ(q->Count(), 1);
  q->PopHead();
  EXPECT_TRUE(q->empty());
  // Taking the last record must clear the tail too, or the next Add would link behind a record no
  // longer in the queue.
  EXPECT_EQ(q->tail(), nullptr);
}

TEST_F(DisplayListTest, PrependAndMoveRecords) {
  Sprite* s = Stage(6);
  DisplayObject* clip = PlaceAt(s, 2, 1);
  TimelineThread* t = clip->timeline;
  const uint8_t code[4] = {1, 2, 3, 4};
  ActionQueue* frame = list().queues[kQueueFrame];
  ActionQueue* loading = list().queues[kQueueLoading];
  // The addresses of the code bytes serve as labels. After the prepend the order is 3, 0, 1, 2,
  // with 1 and 3 aimed at the clip and 0 and 2 at the movie.
  frame->Add(player_, &code[0], 0, s, -1, nullptr);
  frame->Add(player_, &code[1], 1, t, -1, nullptr);
  frame->Add(player_, &code[2], 2, s, -1, nullptr);
  loading->Add(player_, &code[3], 3, t, -1, nullptr);
  frame->PrependQueue(loading);
  EXPECT_TRUE(loading->empty());
  ASSERT_EQ(frame->Count(), 4);
  EXPECT_EQ(frame->head()->actions, &code[3]);
  auto* held = new (gc_) ActionQueue();
  // Record 3 is aimed at the clip as well, but as head it is skipped, so only record 1 moves. That
  // leaves 3, 0 and 2, of which cancelling for the movie marks two.
  frame->MoveRecordsForTarget(t, held, true);  // the head stays
  EXPECT_EQ(frame->Count(), 3);
  EXPECT_EQ(held->Count(), 1);
  EXPECT_EQ(held->head()->actions, &code[1]);
  frame->CancelForTarget(s, false);
  int cancelled = 0;
  for (ActionRecord* r = frame->head(); r != nullptr; r = r->next) cancelled += r->cancelled();
  EXPECT_EQ(cancelled, 2);
  EXPECT_EQ(frame->Count(), 3);  // cancelled records keep their place
  delete held;
}

TEST(PlaceRecordTest, InitTailEmptiesTheFieldsAfterTheRenderState) {
  PlaceRecord r;
  SMatrix::SetScale(2 << 16, 3 << 16, &r.matrix);
  r.colorTransform.alphaMul = 128;
  r.flags = kPlaceHasCharacter;
  // The made-up addresses here and in initObject are only compared with null, never followed.
  r.character = reinterpret_cast<Character*>(uintptr_t{64});
  r.depth = 7;
  r.ratio = 9;
  r.clipDepth = 11;
  r.name = ScriptValue::InlineInt(1);
  r.clipActionsLength = 5;
  r.initObject = reinterpret_cast<ScriptObject*>(uintptr_t{128});
  r.blendMode = 4;
  r.cacheAsBitmap = 1;
  SMatrix matrix = r.matrix;
  // The matrix and the color transform come before the tail and must survive. The fields after
  // them go back to empty, except that blendMode returns to 1 and not 0.
  r.InitTail();
  EXPECT_EQ(r.matrix.a, matrix.a);
  EXPECT_EQ(r.matrix.d, matrix.d);
  EXPECT_EQ(r.colorTransform.alphaMul, 128);
  EXPECT_EQ(r.flags, 0u);
  EXPECT_EQ(r.character, nullptr);
  EXPECT_EQ(r.owner, nullptr);
  EXPECT_EQ(r.depth, 0);
  EXPECT_EQ(r.ratio, 0);
  EXPECT_EQ(r.clipDepth, 0);
  EXPECT_TRUE(r.name.IsUndefined());
  EXPECT_EQ(r.clipActions, nullptr);
  EXPECT_EQ(r.clipActionsLength, 0);
  EXPECT_EQ(r.initObject, nullptr);
  EXPECT_EQ(r.filterList, nullptr);
  EXPECT_EQ(r.cacheAsBitmap, 0);
  EXPECT_EQ(r.blendMode, 1);
}

}  // namespace
}  // namespace vxm::test
