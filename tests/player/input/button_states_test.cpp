// Buttons and the mouse-tracking state machine over builder movies: the
// children each state shows, the transitions of every path through the
// machine with their condition actions, track-as-menu, disabled buttons,
// a move from one button onto another, release actions of the first form,
// button sounds and the take-over of a re-created button.
#include <gtest/gtest.h>

#include <vector>

#include "core/script/script_object.h"
#include "tests/player/display/display_tree_fixture.h"
#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {
namespace {

using tools::ButtonDef;
using tools::ButtonRecord;
using tools::MatrixRecord;

constexpr int kStateShift = 13;

// Actions that identify their transition: push t, pop.
Bytes MarkerActions(int t) {
  tools::ActionAssembler a;
  a.Push(tools::PushItem::Integer(t)).Op(0x17).Op(0x00);
  return a.Finish();
}

// The transitions whose marker actions are queued (in order) since `from`.
std::vector<int> QueuedMarkers(DisplayList& list) {
  std::vector<int> out;
  for (ActionRecord* r = list.queues[kQueueFrame]->head(); r != nullptr; r = r->next) {
    if (r->actions != nullptr && r->actions[0] == 0x96) out.push_back(r->actions[4]);
  }
  return out;
}

class ButtonStatesTest : public DisplayTreeTest {
 protected:
  // Shapes 1..4: up, over, down, hit (10x10 pixels each).
  void AddShapes(MovieBuilder& b) {
    for (uint16_t id = 1; id <= 4; ++id) b.tags().Tag(Solid(id, {uint8_t(60 * id), 0, 0, 255}, 0, 0, 200, 200));
  }
  // A second-form button with one record per state at depths 1..4 and a
  // condition record for every transition 0..8.
  static ButtonDef FullButton(uint16_t id, uint8_t menuFlags = 0) {
    ButtonDef b;
    b.id = id;
    b.menuFlags = menuFlags;
    const uint8_t states[4] = {0x01, 0x02, 0x04, 0x08};
    for (int i = 0; i < 4; ++i) {
      ButtonRecord r;
      r.states = states[i];
      r.characterId = uint16_t(i + 1);
      r.depth = uint16_t(i + 1);
      b.records.push_back(r);
    }
    for (int t = 0; t <= 8; ++t) b.condActions.push_back({uint16_t(1u << t), MarkerActions(t)});
    return b;
  }
  Sprite* StartButtons(int version, const std::vector<ButtonDef>& buttons, const std::vector<tools::EncodedTag>& extra = {}) {
    MovieBuilder b(version);
    AddShapes(b);
    for (const tools::EncodedTag& t : extra) b.tags().Tag(t);
    uint16_t depth = 10;
    for (const ButtonDef& def : buttons) {
      b.tags().Tag(tools::EncodeButton(def));
      b.tags().Tag(tools::EncodePlacement(PlaceAt(def.id, depth, (depth - 10) * 400, 0)));
      depth = uint16_t(depth + 10);
    }
    b.tags().FrameEnd();
    Sprite* m = Start(b.Build());
    m->StopPlaying();
    return m;
  }
  static int StateOf(const DisplayObject* o) { return int((o->flags & kObjButtonStateMask) >> kStateShift); }
  // Depths (relative to the button) of the children shown.
  static std::vector<int> Shown(const DisplayObject* button) {
    std::vector<int> d;
    for (const DisplayObject* c = button->firstChild; c != nullptr; c = c->next) d.push_back(c->depth - button->depth);
    return d;
  }
  void ClearQueue() { list().queues[kQueueFrame]->Clear(); }
};

TEST_F(ButtonStatesTest, APlacedButtonShowsItsUpStateAndNeverItsHitArea) {
  Sprite* m = StartButtons(8, {FullButton(20)});
  DisplayObject* button = At(m->displayObject, 10);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(StateOf(button), 1);
  EXPECT_EQ(Shown(button), (std::vector<int>{1})) << "child depth = record depth + button depth";
  EXPECT_EQ(button->firstChild->depth, 11);
  for (int state : {2, 3, 4, 0, 1}) {
    list().SetButtonState(button, state, false);
    EXPECT_EQ(StateOf(button), state);
    const std::vector<int> expected = state == 0 ? std::vector<int>{} : state == 1 ? std::vector<int>{1}
                                      : state == 3 ? std::vector<int>{3} : std::vector<int>{2};
    EXPECT_EQ(Shown(button), expected) << "state " << state;
  }
}

TEST_F(ButtonStatesTest, AStateChangeRemovesOnlyTheChildrenTheNewStateHides) {
  ButtonDef def = FullButton(20);
  def.records[0].states = 0x03;  // up and over share the record at depth 1
  Sprite* m = StartButtons(8, {def});
  DisplayObject* button = At(m->displayObject, 10);
  ASSERT_NE(button, nullptr);
  DisplayObject* shared = button->firstChild;
  ASSERT_NE(shared, nullptr);
  list().SetButtonState(button, 2, false);
  EXPECT_EQ(Shown(button), (std::vector<int>{1, 2}));
  EXPECT_EQ(button->firstChild, shared) << "the record shown in both states stays";
}

struct TrackCase {
  const char* name;
  uint8_t menuFlags;
  // Steps: 'o' over the button (up), 'O' over it pressed, 'n' elsewhere up, 'N' elsewhere pressed.
  const char* steps;
  std::vector<int> transitions;
  std::vector<int> states;  // button state after each step
  uint32_t finalTracking;
};

class ButtonTracking : public ButtonStatesTest, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(ButtonTracking, FollowsThePointerThroughTheStates) {
  const TrackCase& c = GetParam();
  Sprite* m = StartButtons(8, {FullButton(20, c.menuFlags)});
  DisplayObject* button = At(m->displayObject, 10);
  ASSERT_NE(button, nullptr);
  ClearQueue();
  std::vector<int> states;
  for (const char* s = c.steps; *s != '\0'; ++s) {
    const bool over = *s == 'o' || *s == 'O';
    const bool down = *s == 'O' || *s == 'N';
    list().TrackMouse(over ? button : nullptr, down);
    states.push_back(StateOf(button));
  }
  EXPECT_EQ(QueuedMarkers(list()), c.transitions);
  EXPECT_EQ(states, c.states);
  EXPECT_EQ(list().trackingState, c.finalTracking);
  EXPECT_EQ(list().trackedObject, c.finalTracking == DisplayList::kTrackIdle ? nullptr : button);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ButtonTracking,
    ::testing::Values(
        TrackCase{"PressAndRelease", 0, "oOo", {0, 2, 3}, {2, 3, 2}, DisplayList::kTrackOver},
        TrackCase{"ReleaseOutside", 0, "oONn", {0, 2, 4, 6}, {2, 3, 4, 1}, DisplayList::kTrackIdle},
        TrackCase{"DragOutAndBackOver", 0, "oONO", {0, 2, 4, 5}, {2, 3, 4, 3}, DisplayList::kTrackDown},
        TrackCase{"RollOverAndOut", 0, "oon", {0, 1}, {2, 2, 1}, DisplayList::kTrackIdle},
        TrackCase{"PressedOutsideIsIgnored", 0, "NO", {}, {1, 1}, DisplayList::kTrackIdle},
        TrackCase{"MenuDragsOnto", 1, "NOo", {7, 3}, {1, 3, 2}, DisplayList::kTrackOver},
        TrackCase{"MenuDragsOff", 1, "ON", {7, 8}, {3, 1}, DisplayList::kTrackIdle}),
    [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

TEST_F(ButtonStatesTest, MovingFromOneButtonOntoAnotherRollsOutThenOverInOneChange) {
  ButtonDef a = FullButton(20), b = FullButton(21);
  for (auto& ca : b.condActions) ca.actions = MarkerActions(ca.conditions == 1 ? 100 : 101);
  Sprite* m = StartButtons(8, {a, b});
  DisplayObject* first = At(m->displayObject, 10);
  DisplayObject* second = At(m->displayObject, 20);
  ASSERT_NE(second, nullptr);
  list().TrackMouse(first, false);
  ClearQueue();
  EXPECT_TRUE(list().TrackMouse(second, false));
  EXPECT_EQ(QueuedMarkers(list()), (std::vector<int>{1, 100})) << "A's rollOut, then B's rollOver";
  EXPECT_EQ(StateOf(first), 1);
  EXPECT_EQ(StateOf(second), 2);
  EXPECT_EQ(list().trackedObject, second);
}

TEST_F(ButtonStatesTest, ADisabledButtonStaysUpAndQueuesNothing) {
  Sprite* m = StartButtons(8, {FullButton(20)});
  DisplayObject* button = At(m->displayObject, 10);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->timeline, nullptr);
  ASSERT_EQ(button->timeline->displayObject, button) << "a version-8 button has its script holder";
  ScriptObject* object = button->timeline->scriptObject;
  ASSERT_NE(object, nullptr);
  ScriptValue no;
  no.SetBool(false);
  object->PutProperty(*player_, player_->InternCString("enabled"), no, 0);
  ClearQueue();
  EXPECT_FALSE(list().TrackMouse(button, false));
  EXPECT_FALSE(list().TrackMouse(button, true));
  EXPECT_EQ(StateOf(button), 1);
  EXPECT_TRUE(QueuedMarkers(list()).empty());
  EXPECT_EQ(list().trackedObject, nullptr);
}

TEST_F(ButtonStatesTest, TheFirstFormRunsItsActionsOnReleaseOnlyWithItsColourTransforms) {
  ButtonDef def;
  def.id = 20;
  def.secondForm = false;
  ButtonRecord up;
  up.states = 0x03;
  up.characterId = 1;
  def.records.push_back(up);
  def.actions = MarkerActions(42);
  tools::ColorTransformRecord tint;
  tint.hasMultipliers = true;
  tint.multipliers[0] = 128;
  MovieBuilder b(5);
  AddShapes(b);
  b.tags().Tag(tools::EncodeButton(def));
  b.tags().Tag(tools::EncodeButtonColor(20, {tint}));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(20, 10)));
  b.tags().FrameEnd();
  Sprite* movie = Start(b.Build());
  DisplayObject* button = At(movie->displayObject, 10);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->firstChild, nullptr);
  EXPECT_EQ(button->firstChild->extras().colorTransform.redMul, 128);
  ClearQueue();
  list().TrackMouse(button, false);
  list().TrackMouse(button, true);
  EXPECT_TRUE(QueuedMarkers(list()).empty()) << "nothing before the release";
  list().TrackMouse(button, false);
  EXPECT_EQ(QueuedMarkers(list()), (std::vector<int>{42}));
}

TEST_F(ButtonStatesTest, SoundsStartOnTheTransitionsOfTheirSlots) {
  tools::SoundDef sound;
  sound.id = 9;
  sound.format = 0x0E;
  sound.sampleCount = 4;
  sound.data = Bytes(8, 0);
  std::array<tools::ButtonSoundSlot, 4> slots{};
  slots[1].soundId = 9;  // rollOver (and idle -> down by menu)
  slots[2].soundId = 9;  // press
  MovieBuilder b(8);
  AddShapes(b);
  b.tags().Tag(tools::EncodeSound(sound));
  b.tags().Tag(tools::EncodeButton(FullButton(20)));
  b.tags().Tag(tools::EncodeButtonSound(20, slots));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(20, 10)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  DisplayObject* button = At(m->displayObject, 10);
  ASSERT_NE(button, nullptr);
  const int before = player_->soundStarts;
  list().TrackMouse(button, false);  // rollOver: slot 1
  EXPECT_EQ(player_->soundStarts, before + 1);
  list().TrackMouse(button, true);  // press: slot 2
  EXPECT_EQ(player_->soundStarts, before + 2);
  list().TrackMouse(button, false);  // release: slot 3 is empty
  list().TrackMouse(nullptr, false);  // rollOut: slot 0 is empty
  EXPECT_EQ(player_->soundStarts, before + 2);
}

TEST_F(ButtonStatesTest, ConditionRecordsRunningPastTheTagAreNotQueued) {
  ButtonDef def = FullButton(20);
  def.forcedActionOffset = 0x7FF0;  // far past the tag
  Sprite* m = StartButtons(8, {def});
  DisplayObject* button = At(m->displayObject, 10);
  ASSERT_NE(button, nullptr);
  ClearQueue();
  EXPECT_TRUE(list().TrackMouse(button, false));
  EXPECT_EQ(StateOf(button), 2) << "the state changes all the same";
  EXPECT_TRUE(QueuedMarkers(list()).empty());
}

TEST_F(ButtonStatesTest, ARecreatedButtonAtTheSamePlaceTakesTheTrackingOver) {
  MovieBuilder b(8);
  AddShapes(b);
  b.tags().Tag(tools::EncodeButton(FullButton(20)));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(20, 10)));
  b.tags().FrameEnd();
  b.tags().Tag(tools::EncodeRemove2(10));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(20, 10)));
  b.tags().FrameEnd();
  Sprite* m = Start(b.Build());
  m->StopPlaying();
  DisplayObject* old = At(m->displayObject, 10);
  ASSERT_NE(old, nullptr);
  list().TrackMouse(old, false);
  list().TrackMouse(old, true);
  ASSERT_EQ(list().trackingState, DisplayList::kTrackDown);
  m->GotoFrame(1, false);
  DisplayObject* fresh = At(m->displayObject, 10);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(list().trackedObject, fresh);
  EXPECT_EQ(StateOf(fresh), 3) << "the new button shows the down state it took over";
  ClearQueue();
  list().TrackMouse(fresh, false);
  EXPECT_EQ(QueuedMarkers(list()), (std::vector<int>{3}));
}

}  // namespace
}  // namespace vxm::test
