// Pointer input of the player: buttons driven by moves and presses with
// their actions run, cursor and capture, deduplicated moves, the order of
// clip events and Mouse listeners, mouseMove outside the window and the
// wheel by version, drags with a constraint and the drop target.
#include <gtest/gtest.h>

#include "input_player_fixture.h"
#include "player/display/display_object.h"
#include "player/timeline/timeline_thread.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::ClipActionData;

// The helpers share character ids. AddSquareClip defines shape 1 and sprite 5, and AddEventClip
// defines sprite 5 too, so a movie should use one of them, once, and must not define shape 1 again
// beside AddSquareClip. All of them add tags to the current frame and therefore have to run before
// its FrameEnd.
class MouseInputTest : public InputPlayerTest {
 protected:
  // A frame script that makes an object a listener of Mouse (see AddListenerOwner).
  static void AddMouseListenerScript(tools::MovieBuilder& b) {
    ActionAssembler a;
    AddListenerOwner(a, "Mouse");
    a.Op(0x00);
    b.tags().Tag(tools::EncodeFrameActions(a.Finish()));
  }
  // Sprite 5, a 10x10 px square (character 1, defined here) at its origin.
  static void AddSquareClip(tools::MovieBuilder& b) {
    // The shape comes before the sprite whose inner timeline places it.
    b.tags().Tag(Square(1));
    tools::TagStream inner;
    inner.Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
    inner.FrameEnd();
    b.tags().Tag(tools::EncodeSprite(5, inner));
  }
  // An empty sprite (5) placed at (x, y) px whose clip event traces `text`.
  static void AddEventClip(tools::MovieBuilder& b, uint16_t depth, int32_t x, int32_t y, int version,
                           uint32_t event, const char* text) {
    // With nothing inside, the clip can't be hit by the pointer. A trace from it shows that the
    // event was sent to clips in general, wherever the pointer is.
    tools::TagStream empty;
    empty.FrameEnd();
    b.tags().Tag(tools::EncodeSprite(5, empty));
    tools::Placement clip = PlaceAt(5, depth, x, y);
    ClipActionData data;
    // Has to be the version given to Movie, because the form of the event flags in the file
    // depends on it.
    data.version = version;
    data.records.push_back({event, 0, Trace(text)});
    clip.clipActions = data;
    b.tags().Tag(tools::EncodePlacement(clip));
  }
  // Version 8: a button at (0,0)-(10,10) px tracing "a<t>", another at
  // (40,0) tracing "b<t>", and listener owners Mouse when `listeners`.
  void PlayTwoButtons(bool listeners = false) {
    // The digit in a trace is the bit number of the transition: 0 roll over, 1 roll out, 2 press,
    // 4 drag out and 6 release outside.
    tools::MovieBuilder b = Movie(8);
    b.tags().Tag(Square(1));
    b.tags().Tag(TracingButton(2, "a"));
    b.tags().Tag(TracingButton(3, "b"));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1, 0, 0)));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(3, 2, 40, 0)));
    if (listeners) {
      AddMouseListenerScript(b);
    }
    b.tags().FrameEnd();
    Play(b.Build());
  }
};

TEST_F(MouseInputTest, PressingAButtonAndReleasingOutsideRunsPressDragOutReleaseOutside) {
  PlayTwoButtons();
  player_->OnMouseMove(5, 5, false);
  EXPECT_EQ(player_->Take(), (Traces{"a0"}));
  EXPECT_EQ(player_->cursor, 2) << "the hand over a button";
  player_->OnMouseDown(5, 5);
  EXPECT_EQ(player_->Take(), (Traces{"a2"}));
  EXPECT_TRUE(player_->captured) << "the capture holds while a button is pressed";
  EXPECT_EQ(globals_.buttonHeld, 1u);
  // Leaving with the button held gives drag out (4) instead of roll out (1), and the capture keeps
  // the later release coming to the player, so button a can finish with 6.
  player_->OnMouseMove(80, 80, false);
  EXPECT_EQ(player_->Take(), (Traces{"a4"}));
  player_->OnMouseUp(80, 80);
  EXPECT_EQ(player_->Take(), (Traces{"a6"}));
  EXPECT_FALSE(player_->captured);
  EXPECT_EQ(player_->cursor, 1);
  EXPECT_EQ(globals_.buttonHeld, 0u);
}

TEST_F(MouseInputTest, AMoveStraightFromOneButtonOntoAnotherRollsOutThenOver) {
  PlayTwoButtons();
  player_->OnMouseMove(5, 5, false);
  player_->Take();
  // x = 45 lies inside the second button (40 to 50), so a single move has to produce both
  // transitions, the old button's first.
  player_->OnMouseMove(45, 5, false);
  EXPECT_EQ(player_->Take(), (Traces{"a1", "b0"}));
}

TEST_F(MouseInputTest, AMoveToTheSamePointDoesNothingUnlessForced) {
  // The point (60, 60) is off both buttons, so the listener is what makes each handled move
  // visible.
  PlayTwoButtons(true);
  player_->OnMouseMove(60, 60, false);
  EXPECT_EQ(player_->Take(), (Traces{"Mouse:onMouseMove"}));
  player_->OnMouseMove(60, 60, false);
  EXPECT_TRUE(player_->Take().empty());
  player_->OnMouseMove(60, 60, true);
  EXPECT_EQ(player_->Take(), (Traces{"Mouse:onMouseMove"}));
}

TEST_F(MouseInputTest, ClipEventsRunBeforeTheListenersAndButtonActionsAfter) {
  tools::MovieBuilder b = Movie(8);
  b.tags().Tag(Square(1));
  b.tags().Tag(TracingButton(2, "a"));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1, 0, 0)));
  // The clip stands at (50, 50) while the press is at (5, 5): mouseDown reaches it all the same.
  // Its trace and the listener's come first, and the button's own action follows them.
  AddEventClip(b, 2, 50, 50, 8, 0x10, "clip:mouseDown");
  AddMouseListenerScript(b);
  b.tags().FrameEnd();
  Play(b.Build());
  player_->OnMouseMove(5, 5, false);
  player_->Take();
  player_->OnMouseDown(5, 5);
  EXPECT_EQ(player_->Take(), (Traces{"clip:mouseDown", "Mouse:onMouseDown", "a2"}));
}

// One combination of movie version and button state. buttonDown means that the press happens
// inside the window, before the pointer leaves it.
struct OutsideCase {
  int version;
  bool buttonDown;
  bool expectClipEvent;
};

class MouseMoveOutside : public MouseInputTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(MouseMoveOutside, ReachesClipsOutsideTheWindowOnlyFromVersion6WithTheButtonDown) {
  const OutsideCase& c = GetParam();
  tools::MovieBuilder b = Movie(c.version);
  AddEventClip(b, 1, 50, 50, c.version, 0x08, "move");
  b.tags().FrameEnd();
  Play(b.Build());
  player_->OnMouseMove(50, 50, false);
  EXPECT_EQ(player_->Take(), (Traces{"move"})) << "inside: always";
  if (c.buttonDown) player_->OnMouseDown(50, 50);
  // Drops whatever the press traced, so that the count below belongs to the outside move alone.
  player_->Take();
  // The window is 100 pixels wide, so x = 150 is outside it.
  player_->OnMouseMove(150, 50, false);
  EXPECT_EQ(player_->Take().size(), c.expectClipEvent ? 1u : 0u);
}

// Each condition also appears without the other: version 5 with the button down and version 6 with
// it up both expect nothing.
INSTANTIATE_TEST_SUITE_P(ByVersion, MouseMoveOutside,
                         ::testing::Values(OutsideCase{5, false, false}, OutsideCase{5, true, false},
                                           OutsideCase{6, false, false}, OutsideCase{6, true, true}));

TEST_F(MouseInputTest, TheWheelCallsListenersFromVersion6WithTheDeltaAndTheClipUnderThePointer) {
  for (int version : {5, 8}) {
    SCOPED_TRACE(version);
    // Replaces the player for each version. The calls stay paired with those the test framework
    // makes before and after the body, so each player is deleted once; globals_ is shared by both
    // rounds.
    TearDown();
    SetUp();
    tools::MovieBuilder b = Movie(version);
    if (version >= 6) {
      AddMouseListenerScript(b);
    }
    b.tags().FrameEnd();
    Play(b.Build());
    EXPECT_FALSE(player_->OnMouseWheel(-3, 10, 10));
    // The delta arrives as the first argument after the event name, which the listener traces as a
    // second line. Version 5 gets no listener script here, so nothing is traced.
    const Traces expected = version >= 6 ? Traces{"Mouse:onMouseWheel", "-3"} : Traces{};
    EXPECT_EQ(player_->Take(), expected);
  }
}

TEST_F(MouseInputTest, LeavingTheWindowRollsTheButtonOut) {
  PlayTwoButtons();
  player_->OnMouseMove(5, 5, false);
  player_->Take();
  player_->SetMouseOutside(true);
  EXPECT_EQ(player_->Take(), (Traces{"a1"}));
  // While the pointer is outside, the button state is -1, distinct from the 0 it returns to once
  // the pointer is back inside.
  EXPECT_EQ(player_->input.buttonState, -1);
  player_->SetMouseOutside(false);
  EXPECT_EQ(player_->input.buttonState, 0);
}

TEST_F(MouseInputTest, EventsAreDroppedWhileNotPlayingButTheHeldFlagFollowsThePresses) {
  PlayTwoButtons();
  // The moves and presses still reach the player, but no action may run. buttonHeld lives in the
  // globals and has to follow the physical button even then, or it would be out of step when
  // playing resumes.
  player_->playing = false;
  player_->OnMouseMove(5, 5, false);
  player_->OnMouseDown(5, 5);
  EXPECT_TRUE(player_->Take().empty());
  EXPECT_EQ(globals_.buttonHeld, 1u);
  player_->OnMouseUp(5, 5);
  EXPECT_EQ(globals_.buttonHeld, 0u);
}

TEST_F(MouseInputTest, AClipWithAnOnPressMethodActsAsAButton) {
  tools::MovieBuilder b = Movie(8);
  AddSquareClip(b);
  b.tags().Tag(tools::EncodePlacement(PlaceAt(5, 1, 20, 20, "c")));
  ActionAssembler a;
  // Builds c.onPress = function: the object, the member name and the function value go on the
  // stack in that order, and 0x4F stores the member. The empty function name makes the function a
  // value on the stack.
  a.Push(tools::PushItem::String("c")).Op(0x1C).Push(tools::PushItem::String("onPress"));
  a.BeginFunction("", {});
  a.Push(tools::PushItem::String("c:onPress")).Op(0x26);
  a.EndFunction();
  a.Op(0x4F).Op(0x00);
  b.tags().Tag(tools::EncodeFrameActions(a.Finish()));
  b.tags().FrameEnd();
  Play(b.Build());
  DisplayObject* clip = AtDepth(1);
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->HasButtonHandlers()) << "the handler method counts";
  // The clip covers 20 to 30 pixels on both axes, so (25, 25) hits its square.
  player_->OnMouseMove(25, 25, false);
  EXPECT_EQ(player_->cursor, 2);
  player_->OnMouseDown(25, 25);
  EXPECT_EQ(player_->Take(), (Traces{"c:onPress"}));
}

class DragTest : public MouseInputTest {
 protected:
  // A named clip (a 10x10 square inside) at (20,20) px, and a named target clip at (60,60).
  void PlayClips() {
    tools::MovieBuilder b = Movie(8);
    AddSquareClip(b);
    b.tags().Tag(tools::EncodePlacement(PlaceAt(5, 1, 60, 60, "target")));
    // The dragged clip gets the higher depth, so it lies above the target when both are under the
    // pointer.
    b.tags().Tag(tools::EncodePlacement(PlaceAt(5, 2, 20, 20, "dragged")));
    b.tags().FrameEnd();
    Play(b.Build());
    dragged_ = AtDepth(2);
    ASSERT_NE(dragged_, nullptr);
    ASSERT_NE(dragged_->timeline, nullptr);
  }
  // Points into the player's display list; the test doesn't own it.
  DisplayObject* dragged_ = nullptr;
};

TEST_F(DragTest, TheConstraintIsStoredInTwipsAndSaturates) {
  PlayClips();
  // The corners are given in pixels and in reverse order, (100, 50) before (0, 0). They are stored
  // sorted and multiplied by 20, which gives 0..2000 and 0..1000.
  player_->StartDrag(dragged_->timeline, false, true, 100, 50, 0, 0);
  const SRect& c = player_->input.dragConstraint;
  EXPECT_EQ((std::vector<int32_t>{c.xmin, c.xmax, c.ymin, c.ymax}), (std::vector<int32_t>{0, 2000, 0, 1000}));
  EXPECT_TRUE(player_->dragStarted);
  // 2000000000 pixels times 20 is far beyond 32 bits, so each x edge must stop at the limit of its
  // type instead of wrapping around.
  player_->StartDrag(dragged_->timeline, false, true, -2000000000, 0, 2000000000, 10);
  EXPECT_EQ(player_->input.dragConstraint.xmin, INT32_MIN);
  EXPECT_EQ(player_->input.dragConstraint.xmax, INT32_MAX);
}

TEST_F(DragTest, ALockedDragFollowsThePointerAndStopsAtTheConstraint) {
  PlayClips();
  player_->OnMouseMove(25, 25, false);
  player_->StartDrag(dragged_->timeline, true, true, 0, 0, 50, 30);
  // A locked drag puts the clip's origin on the pointer: (40, 10) pixels become (800, 200) twips.
  player_->OnMouseMove(40, 10, false);
  EXPECT_EQ(dragged_->matrix.tx, 800);
  EXPECT_EQ(dragged_->matrix.ty, 200);
  SPoint far{90, 90};
  // The point is both input and output: (90, 90) goes in and the clamped position comes back.
  player_->UpdateDrag(&far);
  EXPECT_EQ(dragged_->matrix.tx, 1000) << "x stops at the right edge (50 px)";
  EXPECT_EQ(dragged_->matrix.ty, 600) << "y stops at the bottom edge (30 px)";
  EXPECT_EQ(far.x, 50) << "the point reported back matches the clamped clip";
  EXPECT_EQ(far.y, 30);
}

TEST_F(DragTest, AnUnlockedDragKeepsTheOffsetFromThePointer) {
  PlayClips();
  player_->OnMouseMove(25, 25, false);
  player_->StartDrag(dragged_->timeline, false, false, 0, 0, 0, 0);
  // The drag began with the pointer 5 pixels right of and below the clip's origin at (20, 20). The
  // pointer at (35, 30) therefore puts the origin at (30, 25), or (600, 500) twips.
  player_->OnMouseMove(35, 30, false);
  EXPECT_EQ(dragged_->matrix.tx, 600);
  EXPECT_EQ(dragged_->matrix.ty, 500);
}

TEST_F(DragTest, TheDropTargetIsTheNamedClipUnderThePointerInSlashForm) {
  PlayClips();
  player_->OnMouseMove(25, 25, false);
  player_->StartDrag(dragged_->timeline, true, false, 0, 0, 0, 0);
  player_->OnMouseMove(65, 65, false);
  // Repaints after the move, so that the hit test at the release sees the clips where they are
  // now.
  player_->UpdateScreen();
  // The locked clip itself lies under the pointer at this point, so the search for a target has to
  // pass over it to reach the clip at (60, 60).
  player_->OnMouseUp(65, 65);
  ASSERT_NE(dragged_->extras().dropTargetPath, nullptr);
  EXPECT_STREQ(dragged_->extras().dropTargetPath, "/target");
  player_->StopDrag();
  EXPECT_EQ(player_->input.dragTarget, nullptr);
  player_->OnMouseMove(5, 5, false);
  // 1300 twips is the 65 pixels of the last dragged position.
  EXPECT_EQ(dragged_->matrix.tx, 1300) << "no longer dragged";
}

// The view is zoomed to the middle quarter (1000 twips across, 2 pixels a
// twentieth): a press outside the buttons drags it, up to the frame's edges.
TEST_F(MouseInputTest, APressOnAZoomedViewPansItWithinTheFrame) {
  PlayTwoButtons();
  player_->RecalcView(0);
  player_->ZoomByFactor(0x8000, nullptr);
  ASSERT_EQ(player_->zoomRect.xmin, 500);
  ASSERT_EQ(player_->zoomRect.Width(), 1000);
  // One pixel now covers 10 twips, so this point is (1000, 1300) in the movie, below both buttons,
  // which end at y = 200.
  player_->OnMouseMove(50, 80, false);
  player_->OnMouseDown(50, 80);
  EXPECT_TRUE(player_->captured);
  // The view moves against the pointer: 10 pixels to the left and up add 100 twips to xmin and
  // ymin, 500 to 600.
  player_->OnMouseMove(40, 70, false);
  EXPECT_EQ(player_->zoomRect.xmin, 600) << "10 pixels of travel move the view by 100 twips";
  EXPECT_EQ(player_->zoomRect.ymin, 600);
  EXPECT_EQ(player_->zoomRect.Width(), 1000);
  // From (40, 70) this would shift the view by 9400 twips right and 8300 up, so both axes run into
  // an edge while the size stays the same.
  player_->OnMouseMove(-900, 900, false);
  EXPECT_EQ(player_->zoomRect.xmax, 2000) << "stops at the frame's right edge";
  EXPECT_EQ(player_->zoomRect.ymin, 0) << "stops at the frame's top edge";
  player_->OnMouseUp(-900, 900);
  EXPECT_FALSE(player_->captured);
  // A copy, since the view's own rectangle could still change with the next move.
  const SRect panned = player_->zoomRect;
  player_->OnMouseMove(10, 10, false);
  EXPECT_EQ(player_->zoomRect.xmin, panned.xmin) << "the release ended the panning";
  EXPECT_TRUE(player_->Take().empty()) << "no button saw the panning press";
}

// Zoomed to the top-left quarter, the second button (twips 800..1000
// across) shows at pixels 80..100.
TEST_F(MouseInputTest, APressOnAButtonOfAZoomedViewDoesNotPan) {
  PlayTwoButtons();
  player_->RecalcView(0);
  player_->ZoomToRect(1000, 1000, 500, 500);
  ASSERT_EQ(player_->zoomRect.xmin, 0);
  // At 10 twips a pixel this is (850, 100) in the movie, inside the second button.
  player_->OnMouseMove(85, 10, false);
  player_->OnMouseDown(85, 10);
  EXPECT_EQ(player_->Take(), (Traces{"b0", "b2"}));
  // Leftward on purpose: a panning press would raise xmin from 0 to 150, whereas a move to the
  // right would be stopped at the frame's edge and look the same as no panning.
  player_->OnMouseMove(70, 30, false);
  EXPECT_EQ(player_->zoomRect.xmin, 0) << "the button took the press";
}

}  // namespace
}  // namespace vxm::test
