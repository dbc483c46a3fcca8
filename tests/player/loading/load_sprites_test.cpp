// Sprites that loads deliver into: stream-target sprites, and a movie that
// takes the place of a clip with the clip's placement.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "player/movie/character.h"
#include "player/timeline/clip_events.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::Bytes;

// Every test gets a new fixture, so its globals and player start fresh. A test builds a short
// movie, starts it in level 0, swaps a clip for a loaded movie and reads the outcome from the
// display list under the root.
class LoadSpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  // The player is deleted here, while globals_ still exists, because it was given the address of
  // that member.
  void TearDown() override { delete player_; }

  // Level 0 playing a movie whose frames are given; frame 0 shown.
  Sprite* Start(tools::MovieBuilder& b) {
    Bytes file = b.Build();
    Sprite* root = player_->levelZero();
    // The checks are EXPECT, not ASSERT, because gtest's fatal checks only compile in functions
    // that return void. A failure here is reported but the test still goes on with root.
    EXPECT_TRUE(root->PushMovieBytes(file.data(), file.size()));
    EXPECT_EQ(root->GotoFrame(0, false), 0);
    return root;
  }
  // Looks at direct children only and compares the signed depth exactly, so At(root, -5) finds a
  // removed clip that still waits for its unload actions. Returns null when the depth is empty.
  static DisplayObject* At(const DisplayObject* parent, int32_t depth) {
    for (DisplayObject* o = parent->firstChild; o != nullptr; o = o->next) {
      if (o->depth == depth) return o;
    }
    return nullptr;
  }
  // Lists all direct children in list order, so comparing the whole vector also catches a record
  // too many or one left behind.
  static std::vector<int32_t> Depths(const DisplayObject* parent) {
    std::vector<int32_t> out;
    for (const DisplayObject* o = parent->firstChild; o != nullptr; o = o->next) out.push_back(o->depth);
    return out;
  }
  // Gives the fields distinctive values (300, 40, 25, 7, 9, "box") so that a value lost in a
  // replacement can't pass for a default. Character 2 must be defined by the movie first. The
  // handler's event matters on removal: with the unload event, a clip removed from depth 4 stays
  // in the list at depth -5.
  static tools::Placement ClipAt(uint16_t depth, bool unloadHandler) {
    tools::Placement p;
    p.characterId = 2;
    p.depth = depth;
    p.matrix = tools::MatrixRecord::Translate(300, 40);
    tools::ColorTransformRecord ct;
    ct.hasAdditions = true;
    ct.additions[0] = 25;
    p.colorTransform = ct;
    p.ratio = 7;
    p.name = "box";
    p.clipDepth = 9;
    tools::ClipActionData actions;
    actions.records.push_back({unloadHandler ? kClipEventUnload : kClipEventEnterFrame, 0, Bytes{0x96, 1, 0}});
    p.clipActions = actions;
    return p;
  }

  PlayerGlobals globals_;
  Player* player_ = nullptr;
};

TEST_F(LoadSpritesTest, StreamTargetSpritesAreBoundToThePlayer) {
  Sprite* target = player_->NewLoadTargetSprite();
  Sprite* holder = player_->NewLoadHolderSprite();
  ASSERT_NE(target, nullptr);
  ASSERT_NE(holder, nullptr);
  for (Sprite* s : {target, holder}) {
    EXPECT_EQ(s->player, player_);
    EXPECT_EQ(s->displayList, &player_->displayList());
    EXPECT_NE(s->scriptObject, nullptr);
    // Having no display object also means that such a sprite can't be replaced by a movie, which
    // the last test checks.
    EXPECT_EQ(s->displayObject, nullptr);
    EXPECT_EQ(s->nextLevel, nullptr) << "in no level list";
  }
  EXPECT_EQ(target->loadMode, Sprite::kLoadIntoTarget);
  EXPECT_EQ(holder->loadMode, Sprite::kLoadIntoHolder);
  EXPECT_TRUE(holder->IsRootMovie());
  // Neither sprite was placed or put in a level list, so the test deletes both itself, before
  // TearDown deletes their player.
  delete target;
  delete holder;
}

TEST_F(LoadSpritesTest, TheMovieTakesTheClipsPlacement) {
  tools::MovieBuilder b(6);
  b.tags().Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd())).Tag(tools::EncodePlacement(ClipAt(4, false)));
  b.tags().FrameEnd();
  Sprite* root = Start(b);
  DisplayObject* old = At(root->displayObject, 4);
  ASSERT_NE(old, nullptr);
  ASSERT_NE(old->timeline, nullptr);
  // Set by hand, as nothing in this movie moves the clip by script; it lets the test see that
  // flags reach the new record.
  old->flags |= kObjMovedByScript;
  // What is compared later is copied out now, since the old record leaves the display list during
  // the replacement and must not be read afterwards.
  const SMatrix matrix = old->matrix;
  const SColorTransform colors = old->extras().colorTransform;
  // The address is kept, not the bytes: the movie has to point at the very same action data as the
  // clip did.
  const uint8_t* clipActions = old->timeline->clipActions;
  const int32_t clipActionsLength = old->timeline->clipActionsLength;
  ASSERT_NE(clipActions, nullptr);
  // Proves that the placement took effect; otherwise two records full of defaults would agree and
  // the later comparisons would show nothing.
  ASSERT_EQ(matrix.tx, 300);
  ASSERT_EQ(colors.redAdd, 25);
  ScriptValue name = old->name;

  Sprite* movie = player_->ReplaceClipWithMovie(old->timeline);
  ASSERT_NE(movie, nullptr);
  DisplayObject* placed = At(root->displayObject, 4);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(Depths(root->displayObject), std::vector<int32_t>{4}) << "the old clip is gone";
  EXPECT_EQ(placed->timeline, movie);
  EXPECT_EQ(movie->displayObject, placed);
  EXPECT_TRUE(movie->IsRootMovie());
  EXPECT_EQ(movie->depth, 4);
  ASSERT_NE(placed->character, nullptr);
  EXPECT_EQ(placed->character->kind, kCharLoadedMovie);
  EXPECT_EQ(placed->character->id, kLoadedMovieId);
  // The links are checked both ways: record to movie through timeline and character, and movie
  // back to record through displayObject.
  EXPECT_EQ(placed->character->loadedMovie, movie);
  EXPECT_EQ(placed->matrix.tx, matrix.tx);
  EXPECT_EQ(placed->matrix.ty, matrix.ty);
  EXPECT_EQ(placed->extras().colorTransform.redAdd, colors.redAdd);
  EXPECT_EQ(placed->extras().ratio, 7);
  EXPECT_EQ(placed->extras().clipDepth, 9);
  EXPECT_EQ(placed->name.word, name.word);
  EXPECT_EQ(movie->clipActions, clipActions);
  EXPECT_EQ(movie->clipActionsLength, clipActionsLength);
  EXPECT_NE(placed->flags & kObjMovedByScript, 0u) << "display flags carry over";
  // The clip was named "box" by its placement, so the new record must not count as automatically
  // named.
  EXPECT_FALSE(placed->flags & kObjAutomaticName);
}

// Frame 0 places a clip with an unload handler at depth 4; the next frame removes it and places
// another there. Replacing the first clip must then act on the record now at 4, not on the one at
// -5.
TEST_F(LoadSpritesTest, AnUnloadingClipIsReplacedThroughTheLiveRecordOfItsDepth) {
  tools::MovieBuilder b(6);
  b.tags().Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd())).Tag(tools::EncodePlacement(ClipAt(4, true)));
  b.tags().FrameEnd();
  b.tags().Tag(tools::EncodeRemove2(4)).Tag(tools::EncodePlacement(ClipAt(4, false))).FrameEnd();
  b.tags().Tag(tools::EncodeRemove2(4)).FrameEnd();
  Sprite* root = Start(b);
  // Taken before the advance, while the first clip is still at depth 4; afterwards At(4) would
  // return the second clip.
  TimelineThread* unloading = At(root->displayObject, 4)->timeline;
  root->AdvanceFrame();  // the first clip waits at -5 for its unload actions; a new one is at 4
  ASSERT_EQ(Depths(root->displayObject), (std::vector<int32_t>{-5, 4}));
  TimelineThread* live = At(root->displayObject, 4)->timeline;
  Sprite* movie = player_->ReplaceClipWithMovie(unloading);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(At(root->displayObject, -5), unloading->displayObject) << "the unloading clip is left alone";
  EXPECT_EQ(At(root->displayObject, 4)->timeline, movie);
  // After the replacement live serves only as an address to compare and is not dereferenced.
  EXPECT_NE(live, nullptr);
  EXPECT_NE(live, unloading);
}

// Covers three ways to have nothing to replace: an unloading clip whose depth has no successor, a
// sprite that was never placed, and null. Each returns null, and the first must leave the list as
// it was.
TEST_F(LoadSpritesTest, NothingIsReplacedWithoutADisplayRecord) {
  tools::MovieBuilder b(6);
  b.tags().Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd())).Tag(tools::EncodePlacement(ClipAt(4, true)));
  b.tags().FrameEnd();
  b.tags().Tag(tools::EncodeRemove2(4)).FrameEnd();
  Sprite* root = Start(b);
  TimelineThread* unloading = At(root->displayObject, 4)->timeline;
  root->AdvanceFrame();
  ASSERT_EQ(Depths(root->displayObject), std::vector<int32_t>{-5});
  EXPECT_EQ(player_->ReplaceClipWithMovie(unloading), nullptr) << "no live record at depth 4";
  EXPECT_EQ(Depths(root->displayObject), std::vector<int32_t>{-5});

  Sprite* loose = player_->NewLoadTargetSprite();
  EXPECT_EQ(player_->ReplaceClipWithMovie(loose), nullptr);
  EXPECT_EQ(player_->ReplaceClipWithMovie(nullptr), nullptr);
  delete loose;
}

}  // namespace
}  // namespace vxm::test
