// Display-object teardown: mask partners let go, unload rules of child
// removal, idempotent release, and the small tree queries.
#include <gtest/gtest.h>

#include "display_tree_fixture.h"
#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "tools/lib/control_tags.h"

namespace vxm::test {
namespace {

using tools::MovieBuilder;

// The event bit that ClipWith puts into a clip's action record; it makes removal wait for the
// clip's handler.
constexpr uint32_t kUnload = 0x4;

class DisplayTeardownTest : public DisplayTreeTest {
 protected:
  static tools::Placement ClipWith(uint16_t id, uint16_t depth, uint32_t events) {
    tools::Placement p = PlaceAt(id, depth);
    tools::ClipActionData data;
    data.records.push_back({events, 0, tools::Bytes{0x96, 0x02, 0x00, 0x08, 0x01, 0x00}});  // push "\1"
    p.clipActions = data;
    return p;
  }
  // A version 6 movie, stopped, whose depth 1 holds a container clip (sprite
  // 4) of the inner frame: its character 1 a red square, 3 an empty clip.
  // The container, or null.
  DisplayObject* StartContainer(const tools::TagStream& inner) {
    // The inner frame's contents become the container's children, so each test decides what sits
    // below depth 1.
    tools::TagStream empty;
    empty.FrameEnd();
    MovieBuilder b(6);
    b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));
    b.tags().Tag(tools::EncodeSprite(3, empty));
    b.tags().Tag(tools::EncodeSprite(4, inner));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(4, 1)));
    b.tags().FrameEnd();
    Sprite* m = Start(b.Build());
    // Stopped, so that playback does not change the tree while a test takes it apart.
    m->StopPlaying();
    return At(m->displayObject, 1);
  }
};

TEST_F(DisplayTeardownTest, RemovingAMaskedObjectLetsItsMaskDrawAgainAndRemovingAMaskUnmasks) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));  // pixels 0..10
  b.tags().Tag(Solid(2, {0, 0, 255, 255}, 0, 0, 800, 800));  // the whole stage
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 2)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  DisplayObject* masked = At(m->displayObject, 1);
  DisplayObject* mask = At(m->displayObject, 2);
  // The lambda captures both pointers by reference, so the second half can reassign them and use
  // it again. Each object links to the other, but only the mask carries the script mask flag.
  auto link = [&] {
    mask->flags |= kObjScriptMask;
    mask->SetExtrasLink(masked);
    masked->SetExtrasLink(mask);
    masked->Invalidate();
    mask->Invalidate();
  };
  link();
  Draw();
  EXPECT_EQ(Pixel(5, 5), kBlue) << "the red mask is not drawn";
  EXPECT_EQ(Pixel(20, 20), kWhite) << "the blue shape shows only inside the mask";

  ASSERT_TRUE(list().RemoveObject(masked));
  // Removing the masked object has to clear both the partner link and the flag on the survivor. A
  // link left behind would point at a removed object, and a flag left behind would keep the red
  // square hidden.
  EXPECT_EQ(mask->extras().maskPartner, nullptr);
  EXPECT_EQ(mask->flags & kObjScriptMask, 0u);
  Draw();
  EXPECT_EQ(Pixel(5, 5), kRed) << "the former mask is drawn as itself";

  // The other way round: the mask goes, the masked object is drawn whole.
  b = MovieBuilder(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));
  b.tags().Tag(Solid(2, {0, 0, 255, 255}, 0, 0, 800, 800));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 2)));
  b.tags().FrameEnd();
  // Started on level 1, so it draws over what is left of the first movie.
  Sprite* second = Start(b.Build(), 1);
  second->StopPlaying();
  masked = At(second->displayObject, 1);
  mask = At(second->displayObject, 2);
  link();
  ASSERT_TRUE(list().RemoveObject(mask));
  EXPECT_EQ(masked->extras().maskPartner, nullptr);
  Draw();  // under ASan a dangling mask link would be read here
  // The mask covered only pixels 0..10, so blue at (20, 20) shows that the object is no longer
  // clipped.
  EXPECT_EQ(Pixel(20, 20), kBlue);
}

TEST_F(DisplayTeardownTest, UnloadKeepsTheWaitingClipAndLaterSiblingClipsButNotShapes) {
  // A container clip: depth 1 a plain clip, 2 a clip with an unload handler,
  // 3 a shape, 4 a plain clip after it.
  tools::TagStream inner;
  inner.Tag(tools::EncodePlacement(PlaceAt(3, 1)));
  inner.Tag(tools::EncodePlacement(ClipWith(3, 2, kUnload)));
  inner.Tag(tools::EncodePlacement(PlaceAt(1, 3)));
  inner.Tag(tools::EncodePlacement(PlaceAt(3, 4)));
  inner.FrameEnd();
  DisplayObject* container = StartContainer(inner);
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(Depths(container), (std::vector<int32_t>{1, 2, 3, 4}));
  DisplayObject* waiting = At(container, 2);
  DisplayObject* later = At(container, 4);

  // True means that something below still waits for its unload handler. Depth 1 comes before the
  // waiting clip and goes at once, as does the shape at 3, while the clip at 4 stays because it
  // follows the waiting one.
  EXPECT_TRUE(list().UnloadChildren(container));
  EXPECT_EQ(Depths(container), (std::vector<int32_t>{2, 4})) << "the clip before and the shape go at once";
  // The container remembers the first child that was kept; the later clip is reached through the
  // sibling chain.
  EXPECT_EQ(container->extras().retainedChildren, waiting);
  EXPECT_EQ(At(container, 4), later);
  EXPECT_NE(waiting->timeline->flags & kTlUnloaded, 0u);
  EXPECT_NE(later->timeline->flags & kTlUnloaded, 0u);
  EXPECT_TRUE(list().unloadsPending);
  EXPECT_FALSE(list().UnloadChildren(waiting)) << "nothing below it waits";
}

TEST_F(DisplayTeardownTest, UnloadWithoutHandlersRemovesEveryChild) {
  tools::TagStream inner;
  inner.Tag(tools::EncodePlacement(PlaceAt(3, 1)));
  inner.Tag(tools::EncodePlacement(PlaceAt(1, 2)));
  inner.FrameEnd();
  DisplayObject* container = StartContainer(inner);
  // Nothing has a handler, so nothing waits: the answer is false, the child list is empty at once
  // and no retained child is recorded.
  EXPECT_FALSE(list().UnloadChildren(container));
  EXPECT_TRUE(Depths(container).empty());
  EXPECT_EQ(container->extras().retainedChildren, nullptr);
}

TEST_F(DisplayTeardownTest, DestroyReleasesOnceAndLeavesTheSharedDefaults) {
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 1)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  DisplayObject* o = At(m->displayObject, 1);
  Character* shown = o->character;
  // Taken before the teardown, because the count must drop by exactly one however often the object
  // is released.
  const uint32_t users = shown->users;
  // Drawing creates the render data; the next steps add drawing commands and a private copy of the
  // extras, so Destroy has one of each to release.
  Draw();
  ASSERT_TRUE(o->HasRenderData());
  ASSERT_NE(o->EnsureDrawingCommands(), nullptr);
  o->SetTabIndex(7);
  ASSERT_TRUE(o->HasPrivateExtras());
  o->Destroy();
  EXPECT_FALSE(o->HasRenderData());
  EXPECT_EQ(o->character, nullptr);
  EXPECT_EQ(shown->users, users - 1);
  EXPECT_FALSE(o->HasPrivateExtras());
  // With the private copy gone, extras() falls back to the shared defaults. Reading -1 shows that
  // the 7 went with the copy and never reached them.
  EXPECT_EQ(o->extras().tabIndex, -1);
  EXPECT_EQ(o->GetDrawingCommands(), nullptr);
  EXPECT_TRUE(o->name.IsUndefined());
  o->Destroy();  // again: nothing left to release
  EXPECT_EQ(shown->users, users - 1);
  // Destroy empties the object but leaves it linked in its parent, so the list can still find and
  // remove it.
  ASSERT_TRUE(list().RemoveObject(o));  // the removal's own teardown finds nothing either
  EXPECT_EQ(shown->users, users - 1);
}

TEST_F(DisplayTeardownTest, SmallQueries) {
  tools::TagStream inner;
  inner.Tag(tools::EncodePlacement(PlaceAt(1, 1)));
  inner.FrameEnd();
  MovieBuilder b(8);
  b.tags().Tag(Solid(1, {255, 0, 0, 255}, 0, 0, 200, 200));
  b.tags().Tag(tools::EncodeSprite(2, inner));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 2)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  DisplayObject* clip = At(m->displayObject, 1);
  DisplayObject* leaf = At(clip, 1);
  DisplayObject* sibling = At(m->displayObject, 2);
  // An object counts as its own descendant, and the walk upward reaches the root. A child is no
  // ancestor of its parent, siblings are unrelated, and a null ancestor gives false.
  struct Case {
    DisplayObject* object;
    DisplayObject* ancestor;
    bool expected;
  };
  const Case cases[] = {
      {leaf, leaf, true},     {leaf, clip, true},     {leaf, m->displayObject, true},
      {leaf, list().root, true}, {clip, leaf, false}, {leaf, sibling, false},
      {leaf, nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.object->IsDescendantOf(c.ancestor), c.expected);
  leaf->SetTabIndex(3);
  // Resetting brings back the default of -1 from a value that had been changed.
  leaf->ResetTabIndex();
  EXPECT_EQ(leaf->extras().tabIndex, -1);
  EXPECT_EQ(leaf->GetPlayer(), player_);
  EXPECT_EQ(leaf->GetDisplayList(), &list());
}

}  // namespace
}  // namespace vxm::test
