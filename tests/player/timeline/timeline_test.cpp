/*
 * Builds small movies tag by tag with MovieBuilder, loads them through the fixture and drives the
 * root Sprite with AdvanceFrame, GotoFrame and Play. Results are read from the display list by
 * depth, from the timeline's flags and current frame, and from the action queues. Queued records
 * stay until a queue is cleared, so a test that counts the effect of one step clears the queue
 * just before it. Start leaves a movie on frame 0 with that frame's tags already applied, while
 * the streaming and malformed cases call GotoFrame themselves.
 */
#include "player/movie/character.h"
#include "player/timeline/clip_events.h"
#include "player/display/display_list.h"
#include "player/movie/tag_codes.h"
#include "timeline_fixture.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {
namespace {

using tools::EncodeFrameActions;
using tools::EncodeFrameLabel;

// Frame actions whose first byte names their frame.
Bytes Actions(uint8_t frame) { return Bytes{0x96, frame, 0x00}; }

// Walks the queue's linked list and compares the byte at index 1, because Actions puts the
// constant 0x96 at index 0 and the frame number after it.
int CountActionsOf(ActionQueue* q, uint8_t frame) {
  int n = 0;
  // The null test must come first: && then skips the byte access for a record that carries no
  // actions.
  for (ActionRecord* r = q->head(); r != nullptr; r = r->next) n += r->actions != nullptr && r->actions[1] == frame;
  return n;
}

// Frames count from 0, so three FrameEnd tags give frames 0 to 2. The third advance wraps while
// kTlLoop is set and stops on frame 2 once it is cleared.
TEST_F(TimelineTest, LoopsAtTheEndUnlessStopped) {
  MovieBuilder b(6);
  for (int i = 0; i < 3; ++i) b.tags().FrameEnd();
  Sprite* s = Start(b.Build());
  EXPECT_EQ(s->currentFrame, 0);
  s->AdvanceFrame();
  s->AdvanceFrame();
  EXPECT_EQ(s->currentFrame, 2);
  s->AdvanceFrame();  // past the last frame: back to frame 0
  EXPECT_EQ(s->currentFrame, 0);
  EXPECT_NE(s->flags & kTlPlaying, 0u);
  s->flags &= ~kTlLoop;
  s->AdvanceFrame();
  s->AdvanceFrame();
  s->AdvanceFrame();
  EXPECT_EQ(s->currentFrame, 2);
  // Two flags track playing: reaching the end clears kTlPlaying, but kTlPlayingCommanded stays
  // set, so a stop at the end can be told from a clip that was ordered to stop.
  EXPECT_EQ(s->flags & kTlPlaying, 0u);
  EXPECT_NE(s->flags & kTlPlayingCommanded, 0u);
  s->Play(true);  // a stopped, non-looping clip at its end restarts
  EXPECT_EQ(s->currentFrame, 0);
  EXPECT_NE(s->flags & kTlPlaying, 0u);
}

// Two advances must not enter frame 0 again. The count of 1 at the end covers the queueing done by
// Start, so a rewind would show up as a second record.
TEST_F(TimelineTest, OneFrameMovieStaysOnItsFrame) {
  MovieBuilder b(6);
  b.tags().Tag(EncodeFrameActions(Actions(0))).FrameEnd();
  Sprite* s = Start(b.Build());
  s->AdvanceFrame();
  s->AdvanceFrame();
  EXPECT_EQ(s->currentFrame, 0);
  EXPECT_EQ(s->flags & kTlPlaying, 0u);  // a one-frame timeline never rewinds
  EXPECT_NE(s->flags & kTlPlayingCommanded, 0u);
  EXPECT_EQ(CountActionsOf(list().queues[kQueueFrame], 0), 1);
}

TEST_F(TimelineTest, PlaceMoveRemoveByDepth) {
  MovieBuilder b(6);
  // Depth 3 is filled before depth 1, yet the list reads {1, 3}: children are ordered by depth,
  // not by the order of their place tags.
  b.tags().Tag(Shape(1)).Tag(Place(1, 3, 100)).Tag(Place(1, 1, 50)).FrameEnd();
  b.tags().Tag(Move(3, 400)).Tag(Place(9, 2)).FrameEnd();  // id 9 is not defined
  // The two removal tags address their target differently: the first gives just depth 1, the
  // second gives character 1 together with depth 3.
  b.tags().Tag(tools::EncodeRemove2(1)).Tag(tools::EncodeRemove(1, 3)).FrameEnd();
  Sprite* s = Start(b.Build());
  EXPECT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(At(s->displayObject, 3)->matrix.tx, 100);
  s->AdvanceFrame();
  EXPECT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(At(s->displayObject, 3)->matrix.tx, 400);
  // Placing the undefined id 9 adds nothing at depth 2 and is not treated as corruption; the rest
  // of the frame still applies.
  EXPECT_FALSE(player_->corruptMovie());
  s->AdvanceFrame();
  EXPECT_TRUE(Depths(s->displayObject).empty());
}

// The same shape is placed twice, and just the second tag has a colour transform. Depth 1 must
// report the neutral addition of 0, and depth 2 the 10 put in additions[0].
TEST_F(TimelineTest, PlaceCharacterWithAndWithoutColorTransform) {
  MovieBuilder b(5);
  tools::ColorTransformRecord cx;
  cx.hasAdditions = true;
  cx.additions[0] = 10;
  b.tags().Tag(Shape(1)).Tag(tools::EncodePlace(1, 1, tools::MatrixRecord::Translate(20, 0)));
  b.tags().Tag(tools::EncodePlace(1, 2, tools::MatrixRecord::Translate(20, 0), cx)).FrameEnd();
  Sprite* s = Start(b.Build());
  ASSERT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(At(s->displayObject, 1)->extras().colorTransform.redAdd, 0);
  EXPECT_EQ(At(s->displayObject, 2)->extras().colorTransform.redAdd, 10);
}

// Each frame f queues Actions(f), so the queue shows which frames ran their scripts. Going from 0
// to 4 passes frames 1 to 3 silently and leaves one record, for frame 4.
TEST_F(TimelineTest, ForwardJumpRunsOnlyTheTargetFramesActions) {
  MovieBuilder b(6);
  for (uint8_t f = 0; f < 6; ++f) b.tags().Tag(EncodeFrameActions(Actions(f))).FrameEnd();
  Sprite* s = Start(b.Build());
  ActionQueue* q = list().queues[kQueueFrame];
  q->Clear();
  ASSERT_EQ(s->GotoFrame(4, true), 0);
  EXPECT_EQ(s->currentFrame, 4);
  EXPECT_EQ(q->Count(), 1);
  EXPECT_EQ(CountActionsOf(q, 4), 1);
  q->Clear();
  s->AdvanceFrame();
  EXPECT_EQ(CountActionsOf(q, 5), 1);
  q->Clear();
  EXPECT_EQ(s->GotoFrame(2, true), 0);  // backward: frames 0..1 replay without actions
  EXPECT_EQ(q->Count(), 1);
  EXPECT_EQ(CountActionsOf(q, 2), 1);
  q->Clear();
  EXPECT_EQ(s->GotoFrame(2, true), 0);  // the same frame changes nothing
  EXPECT_EQ(q->Count(), 0);
  // The return value differs from 0 here although the playhead does move: a request for frame 50
  // of six ends on frame 5. Callers can't read a nonzero result as "nothing happened".
  EXPECT_EQ(s->GotoFrame(50, true), 2);  // past the end: the last frame
  EXPECT_EQ(s->currentFrame, 5);
}

// Frame 0 fills depths 1 and 2, frame 1 moves depth 1 to 300, and frame 2 adds depth 5 and removes
// depth 2. Seeking back to frame 0 must undo all of that while reusing the clip at depth 1, whose
// character is the same in both states.
TEST_F(TimelineTest, BackwardSeekKeepsClipsOfTheSameCharacter) {
  MovieBuilder b(6);
  tools::TagStream inner;
  inner.FrameEnd();
  b.tags().Tag(Shape(1)).Tag(tools::EncodeSprite(2, inner));
  b.tags().Tag(Place(2, 1, 0, "kept")).Tag(Place(1, 2)).FrameEnd();
  b.tags().Tag(Move(1, 300)).FrameEnd();
  b.tags().Tag(Place(1, 5)).Tag(tools::EncodeRemove2(2)).FrameEnd();
  Sprite* s = Start(b.Build());
  s->AdvanceFrame();
  s->AdvanceFrame();
  ASSERT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1, 5}));
  DisplayObject* clip = At(s->displayObject, 1);
  TimelineThread* clipTimeline = clip->timeline;
  // A script-placed object and its state survive the rebuild too.
  PlaceRecord r;
  r.flags = kPlaceHasCharacter | kPlaceByScript;
  r.character = s->FindCharacter(1);
  // This gives depth 16387, far above the depths the tags use, so the scripted object can't
  // collide with a timeline placement.
  r.depth = 16384 + 3;
  DisplayObject* scripted = list().PlaceObject(s->displayObject, &r);
  ASSERT_NE(scripted, nullptr);
  ASSERT_EQ(s->GotoFrame(0, true), 0);
  EXPECT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1, 2, 16387}));
  // Pointer equality is the point: a new clip with equal properties would lose the state of the
  // old one and leave references to it behind.
  EXPECT_EQ(At(s->displayObject, 1), clip);
  EXPECT_EQ(clip->timeline, clipTimeline);
  EXPECT_EQ(clip->matrix.tx, 0);  // took frame 0's placement again
  EXPECT_EQ(At(s->displayObject, 16387), scripted);
  // The rebuild parent is set just for the length of a seek; left in place, it could make later
  // placements act as part of a rebuild.
  EXPECT_EQ(list().rebuildParent, nullptr);
  // A clip moved by script keeps its place through a rebuild.
  clip->flags |= kObjMovedByScript;
  // The advance runs frame 1's move to 300 and the seek replays frame 0's placement at 0. The
  // value 777 surviving both shows that the script flag blocks timeline moves as well as rebuilds.
  clip->matrix.tx = 777;
  s->AdvanceFrame();
  ASSERT_EQ(s->GotoFrame(0, true), 0);
  EXPECT_EQ(At(s->displayObject, 1), clip);
  EXPECT_EQ(clip->matrix.tx, 777);
}

// The second argument is the first frame to search, and it is included: starting at 3 finds the
// label on frame 3. Starting at 4 gives -1, so the search doesn't wrap to the beginning.
TEST_F(TimelineTest, LabelsIgnoreCase) {
  MovieBuilder b(6);
  b.tags().FrameEnd().FrameEnd().FrameEnd().Tag(EncodeFrameLabel("INTRO")).FrameEnd().FrameEnd();
  Sprite* s = Start(b.Build());
  EXPECT_EQ(s->FindLabel("intro", 0), 3);
  EXPECT_EQ(s->FindLabel("Intro", 3), 3);
  EXPECT_EQ(s->FindLabel("intro", 4), -1);
  EXPECT_EQ(s->FindLabel("outro", 0), -1);
  EXPECT_EQ(s->currentFrame, 0);  // the search leaves the timeline alone
  ASSERT_EQ(s->GotoFrame(3, true), 0);
  ASSERT_NE(s->label, nullptr);
  // Matching ignores case, but the stored label keeps the spelling from the movie.
  EXPECT_STREQ(s->label, "INTRO");
}

// Sprite 2 has two init tags and only the first, Actions(7), is queued. The tag for id 9, which
// has no definition, queues nothing. The queue is deliberately not cleared, so a repeat after the
// loop would raise the count.
TEST_F(TimelineTest, InitActionsRunOncePerSprite) {
  MovieBuilder b(6);
  b.tags().Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd()));
  b.tags().Tag(tools::EncodeInitActions(2, Actions(7))).Tag(tools::EncodeInitActions(2, Actions(8)));
  b.tags().Tag(tools::EncodeInitActions(9, Actions(9))).FrameEnd();
  b.tags().FrameEnd();
  Sprite* s = Start(b.Build());
  ActionQueue* q = list().queues[kQueueInitialize];
  EXPECT_EQ(q->Count(), 1);
  EXPECT_EQ(CountActionsOf(q, 7), 1);
  s->AdvanceFrame();
  s->AdvanceFrame();  // loops to frame 0 again: the sprite's init actions ran already
  EXPECT_EQ(q->Count(), 1);
}

// A clip with unload actions can't vanish at once, because its queued actions still need its
// timeline. It moves from depth d to -1 - d, so 4 becomes -5 and depth 4 is free, until
// RemoveUnloadedClips drops it.
TEST_F(TimelineTest, UnloadingClipWaitsAtNegativeDepth) {
  MovieBuilder b(6);
  tools::ClipActionData actions;
  actions.records.push_back({kClipEventUnload, 0, Actions(1)});
  tools::Placement p;
  p.characterId = 2;
  p.depth = 4;
  p.clipActions = actions;
  b.tags().Tag(tools::EncodeSprite(2, tools::TagStream().FrameEnd())).Tag(tools::EncodePlacement(p)).FrameEnd();
  b.tags().Tag(tools::EncodeRemove2(4)).FrameEnd();
  Sprite* s = Start(b.Build());
  DisplayObject* clip = At(s->displayObject, 4);
  ASSERT_NE(clip, nullptr);
  list().queues[kQueueFrame]->Clear();
  s->AdvanceFrame();
  EXPECT_EQ(Depths(s->displayObject), (std::vector<int32_t>{-5}));
  EXPECT_EQ(At(s->displayObject, -5), clip);
  // The timeline keeps the original depth of 4; only the display object carries the negative one.
  EXPECT_EQ(clip->timeline->depth, 4);
  EXPECT_EQ(CountActionsOf(list().queues[kQueueFrame], 1), 1);  // its unload actions
  EXPECT_TRUE(list().unloadsPending);
  EXPECT_EQ(list().RemoveAtDepth(s->displayObject, -5), nullptr);  // already unloaded
  list().RemoveUnloadedClips();
  EXPECT_TRUE(Depths(s->displayObject).empty());
  // Its queued unload record was cancelled with its timeline.
  EXPECT_EQ(CountActionsOf(list().queues[kQueueFrame], 1), 0);
}

TEST_F(TimelineTest, ControlSettingsTags) {
  MovieBuilder b(6);
  b.tags().Tag(tools::EncodeScriptLimits(1000, 90)).Tag(Shape(1)).Tag(Place(1, 2));
  b.tags().Tag(tools::EncodeTabIndex(2, 7)).Tag(tools::EncodeBackgroundColor({0x11, 0x22, 0x33, 255})).FrameEnd();
  Sprite* s = Start(b.Build());
  EXPECT_EQ(player_->maxRecursion, 1000);
  // The tag asks for 90 seconds and the player stores 60000 ms, so the time limit is capped at one
  // minute.
  EXPECT_EQ(player_->scriptTimeLimitMs, 60000u);
  // The tab index tag names depth 2, so it has to follow the tag that places an object there.
  EXPECT_EQ(At(s->displayObject, 2)->extras().tabIndex, 7);
  // The colour is packed with alpha in the top byte and red in the lowest: 0x11, 0x22, 0x33
  // becomes 0xFF332211.
  EXPECT_EQ(list().backgroundColor, 0xFF332211);
}

TEST_F(TimelineTest, DefinitionsOfSoundsAndVideos) {
  MovieBuilder b(6);
  tools::SoundDef refused;
  refused.id = 3;
  // A sound with 11 in the upper four bits of its format byte defines no character, so the lookup
  // of id 3 returns null.
  refused.format = 11 << 4;
  refused.data = {1, 2, 3};
  tools::SoundDef kept;
  kept.id = 4;
  kept.format = 0x3E;
  kept.sampleCount = 100;
  kept.data = {1, 2, 3, 4};
  tools::VideoStream empty;
  empty.id = 5;
  empty.frameCount = 0;
  tools::VideoStream video;
  video.id = 6;
  video.frameCount = 256;
  video.width = 10;
  video.height = 4;
  b.tags().Tag(tools::EncodeSound(refused)).Tag(tools::EncodeSound(kept));
  b.tags().Tag(tools::EncodeVideoStream(empty)).Tag(tools::EncodeVideoStream(video));
  b.tags().Tag(tools::EncodeVideoFrame(6, 300, {9, 9, 9})).Tag(tools::EncodeVideoFrame(5, 1, {1})).FrameEnd();
  Sprite* s = Start(b.Build());
  EXPECT_EQ(s->FindCharacter(3), nullptr);
  Character* sound = s->FindCharacter(4);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->kind, kCharSound);
  EXPECT_EQ(sound->sampleCount, 100u);
  EXPECT_EQ(sound->soundLength, 4);
  Character* v = s->FindCharacter(6);
  ASSERT_NE(v, nullptr);
  // Bounds are in twentieths of a pixel, so a width of 10 gives 200.
  EXPECT_EQ(v->bounds.xmax, 200);
  // Frame 300 of a 256-frame video wraps to slot 44, since 300 - 256 = 44, and doesn't write past
  // the table.
  EXPECT_EQ(v->frameLengths[44], 3);
  EXPECT_EQ(v->frameData[44][0], 9);
  ASSERT_NE(s->FindCharacter(5), nullptr);
  // A video with no frames is still defined, but has no frame table, so the frame sent for it is
  // dropped.
  EXPECT_EQ(s->FindCharacter(5)->frameData, nullptr);
}

// Both shapes use id 1. The bound of 200 belongs to the first, so the later one with 999 was
// ignored. An export of the undefined id 8 creates no entry.
TEST_F(TimelineTest, ExportsAndFirstDefinitionWins) {
  MovieBuilder b(6);
  tools::ShapeDef second;
  second.id = 1;
  second.bounds = {0, 999, 0, 999, -1};
  b.tags().Tag(Shape(1)).Tag(tools::EncodeShape(second)).Tag(tools::EncodeExports({{1, "Box"}, {8, "Nothing"}}));
  b.tags().FrameEnd();
  Sprite* s = Start(b.Build());
  Character* c = s->FindCharacter(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->bounds.xmax, 200);
  EXPECT_EQ(s->FindExport("box"), c);
  EXPECT_EQ(s->FindExport("Nothing"), nullptr);
}

TEST_F(TimelineTest, StreamingMovieWaitsForItsFrames) {
  MovieBuilder b(6);
  b.tags().Tag(Shape(1)).FrameEnd().Tag(Place(1, 1)).FrameEnd().FrameEnd();
  Bytes file = b.Build();
  auto* s = new (gc_) Sprite(player_);
  player_->SetLevel(0, s);
  // Holding back the last six bytes leaves frame 1 without its end, so just frame 0 counts as
  // loaded and the advance has to wait.
  size_t part = file.size() - 6;
  ASSERT_TRUE(s->PushMovieBytes(file.data(), part));
  ASSERT_TRUE(s->headerRead);
  EXPECT_EQ(s->GotoFrame(0, false), 0);
  EXPECT_EQ(s->framesLoaded, 1);
  s->AdvanceFrame();
  EXPECT_EQ(s->currentFrame, 0);  // frame 1 has not arrived
  ASSERT_TRUE(s->PushMovieBytes(file.data() + part, file.size() - part));
  EXPECT_EQ(s->framesLoaded, Movie::kAllFramesLoaded);
  s->AdvanceFrame();
  EXPECT_EQ(s->currentFrame, 1);
  EXPECT_EQ(Depths(s->displayObject), (std::vector<int32_t>{1}));
}

// Malformed movies: every cut of a movie and damaged lengths play without
// crashing; a bad tag header flags the movie as corrupt.
TEST_F(TimelineTest, TruncatedAndMalformedMovies) {
  MovieBuilder b(6);
  b.tags().Tag(Shape(1)).Tag(tools::EncodeSprite(2, tools::TagStream().Tag(Place(1, 1)).FrameEnd()));
  b.tags().Tag(Place(2, 1, 10, "clip")).Tag(EncodeFrameActions(Actions(0))).FrameEnd();
  b.tags().Tag(tools::EncodeRemove2(1)).FrameEnd();
  Bytes file = b.Build();
  // Starting at 0 includes the empty file. Nothing is asserted inside the loop, because many cuts
  // are legitimately unplayable; the calls just have to return.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    tools::MovieFileOptions options;
    options.truncateAt = cut;
    Bytes bytes = b.Build(options);
    Sprite* s = Load(bytes, 1);
    s->GotoFrame(0, false);
    s->AdvanceFrame();
    s->GotoFrame(0, true);
    // The level must let go of the sprite before the delete, or the player would keep a dangling
    // pointer.
    player_->SetLevel(1, nullptr);
    delete s;
  }
  MovieBuilder bad(6);
  bad.tags().Tag(Shape(1)).Raw({0x3F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}).FrameEnd();
  Sprite* s = Load(bad.Build(), 2);
  // The damaged tag is met when the frame runs, so GotoFrame is the call that reports it.
  EXPECT_EQ(s->GotoFrame(0, false), kTagCorrupt);
  EXPECT_TRUE(player_->corruptMovie());
  tools::MovieFileOptions huge;
  huge.forcedLength = 0xFFFFFFFFu;
  Sprite* refused = Load(MovieBuilder(6).Build(huge), 3);
  EXPECT_FALSE(refused->headerRead);
  // With no header accepted there is no timeline to run, and GotoFrame hands back the stored load
  // error.
  EXPECT_EQ(refused->GotoFrame(0, false), refused->loadError);
}

}  // namespace
}  // namespace vxm::test
