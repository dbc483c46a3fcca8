// Clip events: the order of the queues, fire-once and repeatable events,
// keyPress records, handler methods by version, button-like frame jumps,
// the settings-panel filter and malformed clip-action data.
#include <string>
#include <vector>

#include "clip_events_fixture.h"
#include "core/script/script_object.h"
#include "core/script/security_context.h"

namespace vxm::test {
namespace {

using Lines = std::vector<std::string>;

// Sends events to clips and checks what is queued, what runs and in which order. DispatchClipEvent
// puts the matching attached actions and handler methods in the display list's queues, RunQueued
// executes them, and the tracing player collects their text; DispatchClipEventToAll reaches the
// clips by broadcast and can run the queue at once. Some tests read the trace lines, others
// inspect the queue records before they run, so lines and queues are cleared between steps. The
// first test needs no player and checks the mapping from event bit to index, where 1 << 5 gives 5.
TEST(ClipEventIndexTest, SingleBitsMapToTheirIndex) {
  for (int i = 0; i <= 18; ++i) EXPECT_EQ(ClipEventToIndex(1u << i), i) << i;
  // 0x3 and 0x40001 have two bits set, and 0x80000 is bit 19, the first one past the range.
  for (uint32_t bad : {0u, 0x3u, 0x80000u, 0x40001u, 0xFFFFFFFFu}) EXPECT_EQ(ClipEventToIndex(bad), -1) << bad;
}

TEST_F(ClipEventsTest, InitializeConstructFrameActionsAndLoadRunInQueueOrder) {
  StartMovie(7, Actions(7, {Record(kClipEventInitialize, "initialize"), Record(kClipEventConstruct, "construct"),
                            Record(kClipEventLoad, "load"), Record(kClipEventEnterFrame, "enterFrame")}));
  RunQueued();
  // The clip's load actions run before its own frame actions, although both belong to the same
  // first frame. EnterFrame is absent until the next frame.
  EXPECT_EQ(player_->lines, (Lines{"initialize", "construct", "load", "clipframe", "root"}));
  player_->lines.clear();
  player_->now += 1000;
  player_->DoFrame(true);
  // "clipframe" does not repeat because the clip has a single frame, and the second root frame has
  // no actions.
  EXPECT_EQ(player_->lines, (Lines{"enterFrame"}));
}

TEST_F(ClipEventsTest, FireOnceEventsWaitForTheNextEnterFrame) {
  StartMovie(6, Actions(6, {}));
  TimelineThread* clip = Clip();
  ASSERT_NE(clip, nullptr);
  struct Case {
    uint32_t event;
    bool again;  // delivered a second time before the next enterFrame
  };
  const Case cases[] = {
      {kClipEventLoad, false},       {kClipEventUnload, false},  {kClipEventData, false},
      {kClipEventInitialize, false}, {kClipEventConstruct, false}, {kClipEventMouseMove, true},
      {kClipEventPress, true},       {kClipEventKeyUp, true},      {kClipEventDragOut, true},
  };
  for (const Case& c : cases) {
    // Replaces the clip's records with a single one, so the results below concern this event
    // alone.
    tools::ClipActionData data = Actions(6, {Record(c.event, "x")});
    Bytes encoded = tools::EncodeClipActions(data);
    clip->clipEvents.Attach(encoded.data(), static_cast<int32_t>(encoded.size()), 6, nullptr, 0);
    ClearQueues();
    // Arms the fire-once events, so that a case does not depend on the one before it.
    clip->DispatchClipEvent(kClipEventEnterFrame);
    EXPECT_TRUE(clip->DispatchClipEvent(c.event)) << c.event;
    // For load the three dispatches give true, false and, after another enterFrame, true; for
    // mouseMove all three give true.
    EXPECT_EQ(clip->DispatchClipEvent(c.event), c.again) << c.event;
    clip->DispatchClipEvent(kClipEventEnterFrame);
    EXPECT_TRUE(clip->DispatchClipEvent(c.event)) << c.event;
  }
  // Not an event at all.
  EXPECT_FALSE(clip->DispatchClipEvent(0));
  // Bit 19 has no event index, so the dispatch reports that nothing was queued.
  EXPECT_FALSE(clip->DispatchClipEvent(0x80000));
  ClearQueues();
}

TEST_F(ClipEventsTest, KeyPressRecordsMatchTheirKeyCode) {
  StartMovie(6, Actions(6, {Record(kClipEventKeyPress, "enter", 13),
                            Record(kClipEventKeyPress | kClipEventPress, "press-or-enter", 13)}));
  TimelineThread* clip = Clip();
  struct Case {
    uint32_t event;
    uint8_t key;
    Lines expected;
  };
  // Key 14 matches neither record. Press ignores the key code, so the combined record runs for key
  // 0 as well as 13, while the keyPress-only record stays silent.
  const Case cases[] = {
      {kClipEventKeyPress, 13, {"enter", "press-or-enter"}},
      {kClipEventKeyPress, 14, {}},
      {kClipEventPress, 0, {"press-or-enter"}},
      {kClipEventPress, 13, {"press-or-enter"}},
  };
  RunQueued();
  for (const Case& c : cases) {
    player_->lines.clear();
    clip->DispatchClipEvent(c.event, c.key);
    RunQueued();
    EXPECT_EQ(player_->lines, c.expected) << c.event << " key " << int(c.key);
  }
}

TEST_F(ClipEventsTest, HandlerMethodsOnlyFromVersionSix) {
  for (int version : {5, 6}) {
    delete player_;
    player_ = nullptr;
    StartMovie(version, Actions(version, {Record(kClipEventPress, "attached")}));
    TimelineThread* clip = Clip();
    ASSERT_NE(clip, nullptr);
    RunQueued();
    // The value 1 is not a function. Finding the member is enough to queue a record, and the queue
    // is cleared before that record could run.
    clip->scriptObject->PutProperty(*player_, player_->InternNarrow("onPress", version), ScriptValue::InlineInt(1),
                                    0);
    ClearQueues();
    EXPECT_TRUE(clip->DispatchClipEvent(kClipEventPress));
    ActionQueue* q = list().queues[kQueueFrame];
    ASSERT_NE(q->head(), nullptr);
    EXPECT_EQ(q->head()->handler, -1);  // the attached actions, in both versions
    int handlers = 0;
    // Counts the records queued for the onPress method, which carry handler number 10; attached
    // actions carry -1.
    for (ActionRecord* r = q->head(); r != nullptr; r = r->next) handlers += r->handler == 10;
    EXPECT_EQ(handlers, version >= 6 ? 1 : 0) << version;
    ClearQueues();
  }
}

TEST_F(ClipEventsTest, EnterFrameHandlerMethodRunsEachFrame) {
  tools::MovieBuilder b(6);
  tools::ActionAssembler define;
  // The name is pushed before the anonymous function, so that the variable write finds both on the
  // stack and stores the function as the clip's onEnterFrame.
  define.Push(tools::PushItem::String("onEnterFrame")).BeginFunction("", {});
  define.Push(tools::PushItem::String("tick")).Op(kOpTrace).EndFunction();
  define.Op(kOpWriteVariable).End();
  tools::TagStream clip;
  clip.Tag(tools::EncodeFrameActions(define.Finish())).FrameEnd();
  b.tags().Tag(tools::EncodeSprite(kClipId, clip));
  tools::Placement p;
  p.characterId = kClipId;
  p.depth = kClipDepth;
  b.tags().Tag(tools::EncodePlacement(p)).FrameEnd().FrameEnd();
  ASSERT_NO_FATAL_FAILURE(PlayBuilt(b));
  RunQueued();
  // This first run has only defined the handler; its first "tick" belongs to the next frame.
  EXPECT_TRUE(player_->lines.empty());
  for (int frame = 1; frame <= 3; ++frame) {
    player_->now += 1000;
    player_->DoFrame(true);
    // One more line per frame: a handler run twice, or skipped, would break the count at once.
    EXPECT_EQ(player_->lines.size(), size_t(frame));
  }
  EXPECT_EQ(player_->lines.front(), "tick");
}

TEST_F(ClipEventsTest, ButtonLikeEventsJumpToTheirLabelAndStop) {
  struct Case {
    uint32_t event;
    bool labelFlag;
    // Frame 0 is the unlabelled frame that StartMovie writes first, so the labels start at 1.
    int32_t frame;  // 1 "_up", 2 "_over", 3 "_down"
  };
  // DragOut is listed twice because the label flag decides its target: "_up" when set, "_over"
  // when not.
  const Case cases[] = {
      {kClipEventRollOver, false, 2},      {kClipEventRelease, false, 2}, {kClipEventPress, false, 3},
      {kClipEventDragOver, false, 3},      {kClipEventRollOut, false, 1}, {kClipEventReleaseOutside, false, 1},
      {kClipEventDragOut, true, 1},        {kClipEventDragOut, false, 2},
  };
  // No handlers and no clip actions: the label alone decides.
  StartMovie(6, Actions(6, {}), false, {"_up", "_over", "_down"});
  TimelineThread* clip = Clip();
  ASSERT_NE(clip, nullptr);
  for (const Case& c : cases) {
    // Back to frame 0 and playing before the dispatch, so that both the jump and the stop must
    // come from this event.
    clip->GotoFrame(0, true);
    clip->Play(false);
    clip->DispatchClipEvent(c.event, 0, c.labelFlag);
    EXPECT_EQ(clip->currentFrame, c.frame) << c.event;
    EXPECT_EQ(clip->flags & kTlPlaying, 0) << c.event;
  }
  // Below version 6 nothing moves.
  delete player_;
  player_ = nullptr;
  StartMovie(5, Actions(5, {}), false, {"_up", "_over", "_down"});
  Clip()->DispatchClipEvent(kClipEventRollOver);
  EXPECT_EQ(Clip()->currentFrame, 0);
}

TEST_F(ClipEventsTest, KeyHandlerMethodsOnlyOnTheFocusedClip) {
  StartMovie(6, Actions(6, {Record(kClipEventKeyDown, "attached")}));
  TimelineThread* clip = Clip();
  RunQueued();
  clip->scriptObject->PutProperty(*player_, player_->InternNarrow("onKeyDown", 6), ScriptValue::InlineInt(1), 0);
  // Counts the queued onKeyDown method calls, which carry handler number 6, apart from the
  // attached actions.
  auto handlerRecords = [&] {
    int n = 0;
    for (ActionRecord* r = list().queues[kQueueFrame]->head(); r != nullptr; r = r->next) n += r->handler == 6;
    return n;
  };
  ClearQueues();
  clip->DispatchClipEvent(kClipEventKeyDown);
  EXPECT_EQ(Queued(kQueueFrame), 1);  // the attached actions run regardless
  EXPECT_EQ(handlerRecords(), 0);
  // The keyboard focus owner counts, with or without a focus rectangle.
  ClearQueues();
  player_->input.keyboardFocusOwner = clip->displayObject;
  clip->DispatchClipEvent(kClipEventKeyDown);
  EXPECT_EQ(handlerRecords(), 1);
  ClearQueues();
  player_->input.keyboardFocusOwner = nullptr;
  // The display list's focus object without a keyboard focus owner is not enough to call the
  // method.
  list().focusObject = clip->displayObject;
  clip->DispatchClipEvent(kClipEventKeyDown);
  EXPECT_EQ(handlerRecords(), 0);
  list().focusObject = nullptr;
  ClearQueues();
}

TEST_F(ClipEventsTest, BroadcastRunsAtOnceAndHonoursTheSettingsPanel) {
  StartMovie(6, Actions(6, {Record(kClipEventMouseDown, "down"), Record(kClipEventEnterFrame, "enter")}));
  RunQueued();
  // The first frame is due at once: the run-now step lets it advance.
  player_->lines.clear();
  player_->DispatchClipEventToAll(kClipEventMouseDown, true);
  EXPECT_EQ(player_->lines, (Lines{"down", "enter"}));
  // Now no frame is due.
  player_->lines.clear();
  player_->DispatchClipEventToAll(kClipEventMouseDown, true);
  EXPECT_EQ(player_->lines, (Lines{"down"}));

  player_->lines.clear();
  // With the panel open the broadcast is swallowed before anything is traced.
  player_->settingsPanelOpen = true;
  player_->DispatchClipEventToAll(kClipEventMouseDown, true);
  EXPECT_TRUE(player_->lines.empty());
  // A movie of exact domains still hears it.
  Clip()->scriptObject->securityContext()->exactDomains = true;
  player_->DispatchClipEventToAll(kClipEventMouseDown, true);
  EXPECT_EQ(player_->lines, (Lines{"down"}));
  // Both switches are put back, since the steps below need an ordinary broadcast.
  Clip()->scriptObject->securityContext()->exactDomains = false;
  player_->settingsPanelOpen = false;
  // A pending update-after-event repaints once, after the run.
  player_->updateAfterEventPending = true;
  int updates = player_->screenUpdates;
  player_->DispatchClipEventToAll(kClipEventMouseDown, true);
  // The broadcast adds exactly one repaint and uses up the request.
  EXPECT_EQ(player_->screenUpdates, updates + 1);
  EXPECT_FALSE(player_->updateAfterEventPending);
  // Nothing queued: nothing runs and the request waits.
  player_->updateAfterEventPending = true;
  updates = player_->screenUpdates;
  // The clip has no rollOver record, so this broadcast queues nothing.
  player_->DispatchClipEventToAll(kClipEventRollOver, true);
  EXPECT_EQ(player_->screenUpdates, updates);
  EXPECT_TRUE(player_->updateAfterEventPending);
  player_->updateAfterEventPending = false;
  // Without runNow the actions wait in the queue.
  player_->lines.clear();
  player_->DispatchClipEventToAll(kClipEventMouseDown, false);
  EXPECT_TRUE(player_->lines.empty());
  RunQueued();
  EXPECT_EQ(player_->lines, (Lines{"down"}));
}

TEST_F(ClipEventsTest, RecordsRunWithinTheirOwnLength) {
  // Two records without end opcodes: each must stop at its own end.
  tools::ActionAssembler first;
  // There is no End here, unlike in TraceActions. If the interpreter ignored the record's length,
  // it would read on into the bytes that follow.
  first.Push(tools::PushItem::String("first")).Op(kOpTrace);
  tools::ActionAssembler second;
  second.Push(tools::PushItem::String("second")).Op(kOpTrace);
  // The records are built directly because the Record helper would append an end opcode.
  StartMovie(6, Actions(6, {{kClipEventMouseUp, 0, first.Finish()}, {kClipEventMouseUp, 0, second.Finish()}}));
  RunQueued();
  player_->lines.clear();
  player_->DispatchClipEventToAll(kClipEventMouseUp, true);
  EXPECT_EQ(player_->lines, (Lines{"first", "second"}));
}

// Damaged clip-action data: the walk of the block ends quietly; earlier
// records stay queued.
TEST_F(ClipEventsTest, MalformedRecordsEndTheWalkWithoutHarm) {
  StartMovie(6, Actions(6, {}));
  TimelineThread* clip = Clip();
  RunQueued();
  // Writes the lowest byte first: 1000, which is 0x3E8, becomes E8 03 00 00.
  auto u32 = [](Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  Bytes good;  // one mouseUp record of 3 bytes
  u32(good, kClipEventMouseUp);
  u32(good, 3);
  good.insert(good.end(), {0x07, 0x07, 0x00});
  // Puts an empty leading tag stream, an all-events word with every bit set and the good record in
  // front of the tail. The full word keeps any event from being ruled out early, so the walk
  // really reaches the damage.
  auto block = [&](const Bytes& tail) {
    Bytes b = {0, 0};
    u32(b, 0xFFFFFFFF);
    b.insert(b.end(), good.begin(), good.end());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  Bytes negative, pastEnd, keyPressEmpty, truncatedFlags, truncatedLength;
  u32(negative, kClipEventMouseUp);
  // As a signed 32-bit length this is negative.
  u32(negative, 0x80000000u);
  u32(pastEnd, kClipEventMouseUp);
  // Claims 1000 bytes of actions where none follow.
  u32(pastEnd, 1000);
  u32(keyPressEmpty, kClipEventMouseUp | kClipEventKeyPress);
  // A keyPress record needs a key byte, but a length of 0 leaves no room for it.
  u32(keyPressEmpty, 0);
  // Two of the four flag bytes, then the data ends.
  truncatedFlags = {0x20, 0x00};
  u32(truncatedLength, kClipEventMouseUp);
  // One of the four length bytes, then the data ends.
  truncatedLength.push_back(9);
  // The last block has an empty tail: the data stops right after the good record, without a
  // closing zero word.
  const Bytes cases[] = {block(negative), block(pastEnd), block(keyPressEmpty), block(truncatedFlags),
                         block(truncatedLength), block({})};
  for (const Bytes& data : cases) {
    clip->clipEvents.Attach(data.data(), static_cast<int32_t>(data.size()), 6, nullptr, 0);
    ClearQueues();
    EXPECT_TRUE(clip->DispatchClipEvent(kClipEventMouseUp));
    // Exactly one record: the good one is kept, and no damaged tail that also names mouseUp adds a
    // second.
    EXPECT_EQ(Queued(kQueueFrame), 1);
    // Makes the walk look for key codes too, the path that the empty keyPress record would upset.
    clip->DispatchClipEvent(kClipEventKeyPress, 0);
    EXPECT_FALSE(player_->IsMovieCorrupt());
  }
  // Data too short for its all-events word, and a broken leading tag stream.
  const Bytes tooShort = {0, 0, 1};
  clip->clipEvents.Attach(tooShort.data(), 3, 6, nullptr, 0);
  ClearQueues();
  EXPECT_FALSE(clip->DispatchClipEvent(kClipEventMouseUp));
  EXPECT_EQ(clip->clipEvents.AllEventFlags(), 0u);
  const Bytes brokenLead = {0xFF, 0xFF, 0xFF, 0x7F};
  clip->clipEvents.Attach(brokenLead.data(), 4, 6, nullptr, 0);
  // A damaged record merely ends the walk, but a broken leading stream marks the whole movie
  // corrupt. This case comes last because the loop above expects that mark to be unset.
  EXPECT_TRUE(player_->IsMovieCorrupt());
  ClearQueues();
}

TEST_F(ClipEventsTest, NarrowFlagsBelowVersionSix) {
  StartMovie(5, Actions(5, {Record(kClipEventMouseDown, "down"), Record(kClipEventLoad, "load")}));
  RunQueued();
  EXPECT_EQ(player_->lines, (Lines{"load", "clipframe", "root"}));
  // The flags must be exactly these two bits; reading them at the wrong width would add or lose
  // some.
  EXPECT_EQ(Clip()->clipEvents.AllEventFlags(), uint32_t(kClipEventMouseDown | kClipEventLoad));
}

}  // namespace
}  // namespace vxm::test
