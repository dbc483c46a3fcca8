// Keyboard input: script key codes, keyDown/keyUp routing to clips and Key
// listeners, key conditions of buttons and key-press clip actions, Tab
// order with and without tab indexes and its wrap at both ends, arrow
// navigation, Enter on the focused button and a focus moved during keyDown.
#include <gtest/gtest.h>

#include "input_player_fixture.h"
#include "player/display/display_object.h"
#include "player/input/key_event.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::ClipActionData;

// One row of the key table. The first three fields go into KeyEvent::Make while shift and the
// argument after it stay false, so a shifted character such as '!' must be recognised from the
// character alone. An expected value of -1 means the key has no script code.
struct CodeCase {
  uint32_t code;
  bool special;
  bool numpad;
  int32_t expected;
};

class ScriptKeyCodes : public ::testing::TestWithParam<CodeCase> {};

// The second check has to come after the call: it reads the member in which GetScriptKeyCode keeps
// its result.
TEST_P(ScriptKeyCodes, MapKeysAndCharactersLikeAUsKeyboard) {
  const CodeCase& c = GetParam();
  KeyEvent e = KeyEvent::Make(c.code, c.special, false, false, c.numpad);
  EXPECT_EQ(e.GetScriptKeyCode(), c.expected);
  EXPECT_EQ(e.scriptKeyCode, c.expected) << "cached";
}

// Shifted characters give the code of the key that carries them: '!' gives 49, the code of '1',
// and 'a' gives 65, the code of 'A'. The special flag changes how the number is read, so 52 as a
// special key gives 123, while special 99 has no mapping and gives -1. On the numeric pad '5'
// gives 101 instead of its character code 53. Characters 19 and 0xE9 come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptKeyCodes,
    ::testing::Values(CodeCase{'+', false, true, 107}, CodeCase{'?', false, false, 191},
                      CodeCase{52, true, false, 123}, CodeCase{kKeyLeft, true, false, 37},
                      CodeCase{kKeyTab, true, false, 9}, CodeCase{kKeyShift, true, false, 16},
                      CodeCase{99, true, false, -1}, CodeCase{'a', false, false, 65}, CodeCase{'Z', false, false, 90},
                      CodeCase{'!', false, false, 49}, CodeCase{')', false, false, 48},
                      CodeCase{'5', false, true, 101}, CodeCase{'.', false, true, 110},
                      CodeCase{'"', false, false, 222}, CodeCase{'~', false, false, 192},
                      CodeCase{19, false, false, 19}, CodeCase{' ', false, false, 32},
                      CodeCase{0xE9, false, false, 0xE9}));

// Buttons are identified by their index in the position list: index i gets the letter 'a' + i, the
// character id 10 + i and the depth i + 1. Focused() takes the 1 off again, so its result can be
// compared directly with an index into that list.
class KeyboardInputTest : public InputPlayerTest {
 protected:
  // Buttons tracing "<letter><transition>" at the given pixel positions,
  // depths 1, 2, ...
  void PlayButtons(const std::vector<SPoint>& at) {
    // Shape 1 has to be defined first, because the records of each tracing button refer to
    // character 1.
    tools::MovieBuilder b = Movie(8);
    b.tags().Tag(Square(1));
    for (size_t i = 0; i < at.size(); ++i) {
      const uint16_t id = uint16_t(10 + i);
      b.tags().Tag(TracingButton(id, std::string(1, char('a' + i))));
      b.tags().Tag(tools::EncodePlacement(PlaceAt(id, uint16_t(i + 1), at[i].x, at[i].y)));
    }
    b.tags().FrameEnd();
    Play(b.Build());
  }
  // Which button (by depth - 1) has the navigation focus; -1 none.
  int Focused() {
    DisplayObject* o = player_->input.navigationFocus.object;
    return o == nullptr ? -1 : o->depth - 1;
  }
  // Sends one Tab and returns the index focused afterwards. A null boundary lets the focus wrap at
  // the ends. With a pointer the focus stays at the end, and the pointer receives -1 at the start
  // of the order or 1 at its end.
  int Tab(bool shift = false, int* boundary = nullptr) {
    KeyEvent e = KeyEvent::Make(kKeyTab, true, shift);
    player_->OnKeyChar(e, boundary);
    return Focused();
  }
};

TEST_F(KeyboardInputTest, TabVisitsButtonsByPositionAndWrapsAtBothEnds) {
  // Keys xmin/3 + 2*ymin (twips): (40,0) 266, (0,20) 800, (0,0) 0, (80,30) 1733.
  PlayButtons({{40, 0}, {0, 20}, {0, 0}, {80, 30}});
  // In ascending order the keys 0, 266, 800 and 1733 belong to buttons 2, 0, 1 and 3; the fifth
  // Tab wraps to 2.
  std::vector<int> visited;
  for (int i = 0; i < 5; ++i) visited.push_back(Tab());
  EXPECT_EQ(visited, (std::vector<int>{2, 0, 1, 3, 2}));
  EXPECT_EQ(Tab(true), 3) << "Shift+Tab on the first wraps to the last";
  int boundary = 0;
  Tab();  // to the first again
  ASSERT_EQ(Focused(), 2);
  EXPECT_EQ(Tab(true, &boundary), 2) << "with a boundary the focus stays";
  EXPECT_EQ(boundary, -1);
  Tab(true);  // wraps to the last
  // Reset so that the 1 expected below can't be confused with the -1 left by the earlier call.
  boundary = 0;
  EXPECT_EQ(Tab(false, &boundary), 3);
  EXPECT_EQ(boundary, 1);
}

// The buttons at depths 1 and 3 have no index and drop out of the order. Depth 4 with index 1
// precedes depth 2 with index 7, so Tab visits 3, then 1, then wraps to 3. The gap between 1 and 7
// disappears in the keys, which become 0 and 1.
TEST_F(KeyboardInputTest, OnceAnObjectHasATabIndexOnlyObjectsWithOneAreReached) {
  PlayButtons({{0, 0}, {20, 0}, {40, 0}, {60, 0}});
  AtDepth(4)->SetTabIndex(1);
  AtDepth(2)->SetTabIndex(7);
  int32_t count = 0;
  FocusCandidate* list = player_->BuildTabOrder(&count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[0].object, AtDepth(4));
  EXPECT_EQ(list[1].object, AtDepth(2));
  EXPECT_EQ(list[0].key, 0) << "keys are renumbered in order";
  EXPECT_EQ(list[1].key, 1);
  std::vector<int> visited;
  for (int i = 0; i < 3; ++i) visited.push_back(Tab());
  EXPECT_EQ(visited, (std::vector<int>{3, 1, 3}));
}

// Both buttons at 30 pixels have the key 600 / 3 + 0 = 200, and the third has 0. The sort must be
// stable: depth 1 was collected before depth 2 and has to stay ahead of it.
TEST_F(KeyboardInputTest, EqualKeysKeepTheirCollectionOrder) {
  PlayButtons({{30, 0}, {30, 0}, {0, 0}});
  int32_t count = 0;
  FocusCandidate* list = player_->BuildTabOrder(&count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[0].object, AtDepth(3));
  EXPECT_EQ(list[1].object, AtDepth(1));
  EXPECT_EQ(list[2].object, AtDepth(2));
}

TEST_F(KeyboardInputTest, EnterPressesAndReleasesTheFocusedButton) {
  PlayButtons({{0, 0}, {40, 0}});
  Tab();
  ASSERT_EQ(Focused(), 0);
  player_->Take();
  KeyEvent enter = KeyEvent::Make(kKeyEnter, true);
  EXPECT_EQ(player_->OnKeyChar(enter, nullptr), 1);
  // Only the last two traces are compared, press (2) and then release (3), so a transition traced
  // before the press doesn't matter.
  const Traces t = player_->Take();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ((Traces{t[t.size() - 2], t.back()}), (Traces{"a2", "a3"}));
}

TEST_F(KeyboardInputTest, ArrowsMoveTheFocusToTheNearestObjectInTheirDirection) {
  PlayButtons({{0, 0}, {40, 0}, {80, 0}, {0, 50}});
  Tab();
  ASSERT_EQ(Focused(), 0);
  KeyEvent right = KeyEvent::Make(kKeyRight, true), down = KeyEvent::Make(kKeyDown, true),
           left = KeyEvent::Make(kKeyLeft, true);
  player_->OnKeyChar(right, nullptr);
  EXPECT_EQ(Focused(), 1);
  player_->OnKeyChar(right, nullptr);
  EXPECT_EQ(Focused(), 2);
  player_->OnKeyChar(left, nullptr);
  EXPECT_EQ(Focused(), 1);
  // From (40, 0) the only button further down is the one at (0, 50). It is reached although it
  // isn't straight below.
  player_->OnKeyChar(down, nullptr);
  EXPECT_EQ(Focused(), 3);
  player_->OnKeyChar(down, nullptr);
  EXPECT_EQ(Focused(), 3) << "nothing below: the focus stays";
}

TEST_F(KeyboardInputTest, AFocusMovedByAScriptDuringKeyDownMakesTheFollowingTabDoNothing) {
  PlayButtons({{0, 0}, {40, 0}});
  Tab();
  ASSERT_EQ(Focused(), 0);
  // What Selection.setFocus does while the keyDown events run.
  player_->input.keyDownDispatch = 1;
  player_->SetSelectionFocus(AtDepth(2));
  // Clears bit 0 alone, as at the end of the dispatch, so that another bit set during the focus
  // change survives until the Tab arrives.
  player_->input.keyDownDispatch &= uint8_t(~1u);
  KeyEvent tab = KeyEvent::Make(kKeyTab, true);
  // The ignored Tab still counts as used and returns 1. It also leaves keyDownDispatch at 0, which
  // is why just one Tab is swallowed.
  EXPECT_EQ(player_->OnKeyChar(tab, nullptr), 1);
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(player_->input.keyDownDispatch, 0);
  Tab();
  EXPECT_EQ(Focused(), 1) << "the next Tab moves again";
}

TEST_F(KeyboardInputTest, KeyDownAndKeyUpReachClipsThenKeyListeners) {
  tools::MovieBuilder b = Movie(8);
  tools::TagStream empty;
  empty.FrameEnd();
  // The sprite has no content, so the clip gets its key events without any shape or focus.
  b.tags().Tag(tools::EncodeSprite(5, empty));
  tools::Placement clip = PlaceAt(5, 1, 0, 0);
  ClipActionData data;
  data.version = 8;
  // The middle value of a record is a key code. It is 0 here because keyDown and keyUp run for any
  // key, unlike the key-press event in the next test.
  data.records.push_back({0x40, 0, Trace("clip:keyDown")});
  data.records.push_back({0x80, 0, Trace("clip:keyUp")});
  clip.clipActions = data;
  b.tags().Tag(tools::EncodePlacement(clip));
  ActionAssembler a;
  AddListenerOwner(a, "Key");
  a.Op(0x00);
  b.tags().Tag(tools::EncodeFrameActions(a.Finish()));
  b.tags().FrameEnd();
  Play(b.Build());
  KeyEvent k = KeyEvent::Make('k', false);
  player_->OnKeyDown(k);
  EXPECT_EQ(player_->Take(), (Traces{"clip:keyDown", "Key:onKeyDown"}));
  EXPECT_EQ(player_->input.keyIsDown, 1);
  EXPECT_EQ(player_->input.lastKey.code, uint32_t('k'));
  player_->OnKeyUp(k);
  EXPECT_EQ(player_->Take(), (Traces{"clip:keyUp", "Key:onKeyUp"}));
  EXPECT_EQ(player_->input.keyIsDown, 0);
}

TEST_F(KeyboardInputTest, KeyConditionsOfButtonsAndKeyPressClipActionsRunForTheirKeyOnly) {
  tools::MovieBuilder b = Movie(8);
  b.tags().Tag(Square(1));
  tools::ButtonDef button;
  button.id = 2;
  tools::ButtonRecord r;
  r.states = 0x0F;
  r.characterId = 1;
  button.records.push_back(r);
  // The key sits above the nine transition bits (0 to 8) of the condition: 'k' is 107, and 107 <<
  // 9 is 0xD600, which still fits 16 bits. With the low bits zero, no mouse transition runs this
  // action.
  button.condActions.push_back({uint16_t('k' << 9), Trace("button:k")});
  b.tags().Tag(tools::EncodeButton(button));
  b.tags().Tag(tools::EncodePlacement(PlaceAt(2, 1, 0, 0)));
  tools::TagStream inner;
  inner.Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
  inner.FrameEnd();
  b.tags().Tag(tools::EncodeSprite(5, inner));
  tools::Placement clip = PlaceAt(5, 2, 40, 0);
  ClipActionData data;
  data.version = 8;
  // The key-press event names its key in the record, so Enter runs it and 'k' and 'j' don't.
  data.records.push_back({0x20000, uint8_t(kKeyEnter), Trace("clip:enter")});
  clip.clipActions = data;
  b.tags().Tag(tools::EncodePlacement(clip));
  b.tags().FrameEnd();
  Play(b.Build());
  KeyEvent k = KeyEvent::Make('k', false), j = KeyEvent::Make('j', false), enter = KeyEvent::Make(kKeyEnter, true);
  EXPECT_EQ(player_->OnKeyChar(k, nullptr), 1);
  EXPECT_EQ(player_->Take(), (Traces{"button:k"}));
  EXPECT_EQ(player_->OnKeyChar(j, nullptr), 0) << "no handler, no focus: unused";
  EXPECT_TRUE(player_->Take().empty());
  EXPECT_EQ(player_->OnKeyChar(enter, nullptr), 1);
  EXPECT_EQ(player_->Take(), (Traces{"clip:enter"}));
}

TEST_F(KeyboardInputTest, LosingTheWindowFocusDropsTheKeyboardFocus) {
  PlayButtons({{0, 0}});
  Tab();
  ASSERT_EQ(Focused(), 0);
  // Checked before the window loses the focus, because the null expected at the end would prove
  // nothing if no rectangle had been shown.
  EXPECT_NE(player_->displayList().focusObject, nullptr) << "the focus rectangle is shown";
  player_->HandleWindowFocus(false);
  EXPECT_EQ(Focused(), -1);
  EXPECT_EQ(player_->input.selectionFocus, nullptr);
  EXPECT_EQ(player_->displayList().focusObject, nullptr);
}

}  // namespace
}  // namespace vxm::test
