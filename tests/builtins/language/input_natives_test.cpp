// Key, Mouse, Stage, Selection, System.IME, Accessibility and
// System.setClipboard, over a player whose host answers are set by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "builtins/clip/selection_focus.h"
#include "tests/builtins/clip/clip_test_movie.h"
#include "core/base/geometry.h"
#include "core/script/script_object.h"
#include "native_call_helper.h"
#include "natives_fixture.h"
#include "platform/window/clipboard_store.h"
#include "platform/window/virtual_keys.h"
#include "player/display/display_object.h"
#include "player/input/key_event.h"
#include "core/script/security_context.h"
#include "player/timeline/timeline_thread.h"

namespace vxm::test {
namespace {

// A player with a window of 640 x 480 whose focus, input method and host
// commands the test controls and records.
class HostedPlayer : public Player, public PlayerHost {
 public:
  explicit HostedPlayer(PlayerGlobals* globals) : Player(globals) {}
  bool HasFocus() override { return focused; }
  int GetImeOpen() override { return imeOpen; }
  // Stores the state for the next GetImeOpen, so a script's write can be read back through the
  // same host; the 1 is the answer handed to the caller.
  int SetImeOpen(int open) override {
    imeOpen = open;
    return 1;
  }
  int GetImeConversionMode() override { return imeMode; }
  int SetImeConversionMode(int mode) override {
    imeMode = mode;
    return 1;
  }
  // The rectangle is filled as the x pair, then the y pair: 0 to 640 across and 0 to 480 down.
  // Client and view rectangles agree, and the stage tests take their numbers from them.
  void GetClientRect(SRect* rect) override { *rect = SRect{0, 640, 0, 480}; }
  void GetViewRect(SRect* rect) override { *rect = SRect{0, 640, 0, 480}; }
  // Counts instead of painting, which lets a test compare the count before and after a call.
  void PaintDirtyNow() override { ++paints; }
  // The player is its own host, so what it asks of the host lands in the overrides and fields
  // here.
  PlayerHost* GetHost() override { return this; }
  // Records command and argument as one string joined by a space. A null argument becomes empty
  // text, which leaves the space at the end.
  bool HandleHostCommand(const char* command, const char* argument) override {
    commands.push_back(std::string(command) + " " + (argument != nullptr ? argument : ""));
    return true;
  }
  PixelSurface* ConstructScreenSurface(int, int, int, int) override { return nullptr; }
  void BlitToWindow(PixelSurface*, int, int, int, int) override {}
  void InvalidateDeviceRect(const SRect&) override {}

  bool focused = true;
  int imeOpen = 0;
  // A mode without a name: the input method test reads it back as "UNKNOWN" before it sets one.
  int imeMode = 7;
  int paints = 0;
  std::vector<std::string> commands;
};

// Fixture for natives that depend on the window: it puts a HostedPlayer in the place of the
// fixture's player, and tests change the host's answers through hosted_.
class InputNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    // Both pointers name the same object. The player is built on the fixture's globals_ and must
    // be initialised before the movie version is set.
    player_ = hosted_ = new HostedPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    UseMovieVersion(8);
    // Key state is set through free functions, not through the player, so it would carry over from
    // one test to the next. It is cleared here and again in TearDown.
    ResetKeyState();
  }
  void TearDown() override {
    ResetKeyState();
    NativesTest::TearDown();
  }
  ScriptValue Call(NativeDispatcher d, int32_t index, std::initializer_list<ScriptValue> args = {}) {
    return Keep(CallNative(p(), d, index, args).result);
  }
  // A value of another type is reported as a failure without ending the test; -12345 then stands
  // in for it and matches none of the expected numbers.
  double Number(ScriptValue v) {
    EXPECT_TRUE(v.IsNumber());
    return v.IsNumber() ? v.NumberValue() : -12345;
  }
  // A second, typed pointer to player_, not a second owner. Code that replaces player_ must
  // replace this one too, as Load does.
  HostedPlayer* hosted_ = nullptr;
};

enum : int32_t { kGetAscii = 0, kGetCode = 1, kIsDown = 2, kIsToggled = 3, kIsAccessible = 4 };

// Character code and key code differ by key: 'a' gives 97 but key code 65, Delete gives 127 and
// 46, and Left and F1 have no character, so they give 0.
TEST_F(InputNativesTest, KeyReadsTheLastKeyEvent) {
  struct Case { uint32_t code; bool special; double ascii; double keyCode; } cases[] = {
      {kKeyTab, true, 9, 9},      {kKeyLeft, true, 0, 37},    {kKeyDelete, true, 127, 46},
      {kKeyEscape, true, 27, 27}, {kKeyEnter, true, 13, 13},  {kKeySpace, true, 32, 32},
      {'a', false, 97, 65},       {'7', false, 55, 55},       {kKeyF1, true, 0, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    p().OnKeyDown(KeyEvent::Make(c.code, c.special));
    EXPECT_EQ(Number(Call(&KeyNatives, kGetAscii)), c.ascii);
    EXPECT_EQ(Number(Call(&KeyNatives, kGetCode)), c.keyCode);
    p().OnKeyUp(KeyEvent::Make(c.code, c.special));
    // Releasing the key does not clear it: the code of the last key stays readable after the key
    // up.
    EXPECT_EQ(Number(Call(&KeyNatives, kGetCode)), c.keyCode);
  }
  EXPECT_TRUE(Call(&KeyNatives, kIsAccessible).BoolValue());
  EXPECT_TRUE(Call(&KeyNatives, 5).IsUndefined());
}

TEST_F(InputNativesTest, KeyStateCountsOnlyWhileTheWindowHasTheFocus) {
  // VK_LEFT is 37 and VK_CAPITAL is 20, the numbers passed to the natives below; 39 is the right
  // arrow, which stays up.
  SetKeyDown(VK_LEFT, true);
  SetKeyToggled(VK_CAPITAL, true);
  EXPECT_TRUE(Call(&KeyNatives, kIsDown, {Num(37)}).BoolValue());
  EXPECT_FALSE(Call(&KeyNatives, kIsDown, {Num(39)}).BoolValue());
  EXPECT_TRUE(Call(&KeyNatives, kIsToggled, {Num(20)}).BoolValue());
  EXPECT_FALSE(Call(&KeyNatives, kIsToggled, {Num(37)}).BoolValue());
  // The key state itself is left as it was; with the focus gone the same two queries that were
  // true now answer false.
  hosted_->focused = false;
  EXPECT_FALSE(Call(&KeyNatives, kIsDown, {Num(37)}).BoolValue());
  EXPECT_FALSE(Call(&KeyNatives, kIsToggled, {Num(20)}).BoolValue());
}

// The last key event carries a security context. When its domain is not the running script's, the
// codes read as 0 and both isDown and isAccessible answer false, even for a key that is held.
TEST_F(InputNativesTest, AKeyTypedForAnotherDomainReadsAsNothing) {
  SecurityContext other;
  int domainMark = 0;
  // The address of a local variable serves as a domain that cannot be the running script's.
  other.domain = &domainMark;
  other.version = 8;
  p().OnKeyDown(KeyEvent::Make(kKeyLeft, true));
  // Assigned by hand after the key down, so the foreign context is in place whatever the event
  // itself stored.
  p().input.lastKey.securityContext = &other;
  SetKeyDown(VK_LEFT, true);
  EXPECT_EQ(Number(Call(&KeyNatives, kGetCode)), 0);
  EXPECT_EQ(Number(Call(&KeyNatives, kGetAscii)), 0);
  EXPECT_FALSE(Call(&KeyNatives, kIsDown, {Num(37)}).BoolValue());
  EXPECT_FALSE(Call(&KeyNatives, kIsAccessible).BoolValue());
  // The running domain's own field: readable.
  p().input.lastKey.securityContext = p().currentContext;
  EXPECT_EQ(Number(Call(&KeyNatives, kGetCode)), 37);
  // No running script: nothing may read it.
  p().input.lastKey.securityContext = &other;
  // Kept so that the context can be put back at the end; the rest of the fixture must not go on
  // with a null one.
  SecurityContext* running = p().currentContext;
  p().currentContext = nullptr;
  EXPECT_EQ(Number(Call(&KeyNatives, kGetCode)), 0);
  p().currentContext = running;
}

TEST_F(InputNativesTest, KeyListenersHearScriptedKeys) {
  // The script makes an object l whose onKeyDown stores Key.getCode() in seen, then registers l
  // with Key.addListener. The numbers pushed before "Key" are argument counts: 0 for getCode, 1
  // for addListener.
  ASSERT_TRUE(Run(R"(
    Push "l", 0
    MakeObject
    WriteVariable
    Push "l"
    ReadVariable
    Push "onKeyDown"
    function ()
      Push "seen", 0, "Key"
      ReadVariable
      Push "getCode"
      CallMember
      WriteVariable
    end
    WriteMember
    Push "l"
    ReadVariable
    Push 1, "Key"
    ReadVariable
    Push "addListener"
    CallMember
    Drop
  )"));
  p().OnKeyDown(KeyEvent::Make(kKeyUp, true));
  // 38 is the up arrow. The listener reads the new code, so the event must be stored before
  // listeners are called.
  EXPECT_EQ(Variable("seen"), "38");
}

// Index 1 hides and index 0 shows, and both return the state before the call, 1 for visible. Hide,
// hide, show, show therefore gives 1, 0, 0, 1.
TEST_F(InputNativesTest, MouseHideAndShowGiveThePreviousVisibility) {
  EXPECT_EQ(Number(Call(&MouseNatives, 1)), 1);
  EXPECT_EQ(Number(Call(&MouseNatives, 1)), 0);
  EXPECT_TRUE(p().input.cursorHidden);
  EXPECT_EQ(Number(Call(&MouseNatives, 0)), 0);
  EXPECT_EQ(Number(Call(&MouseNatives, 0)), 1);
  EXPECT_FALSE(p().input.cursorHidden);
  EXPECT_TRUE(Call(&MouseNatives, 2).IsUndefined());
}

TEST_F(InputNativesTest, PointerPositionReachesXmouseAndMouseListeners) {
  // The listener joins _xmouse, a comma and _ymouse into moved, so one comparison checks both
  // coordinates as seen during the event.
  ASSERT_TRUE(Run(R"(
    Push "l", 0
    MakeObject
    WriteVariable
    Push "l"
    ReadVariable
    Push "onMouseMove"
    function ()
      Push "moved", "_xmouse"
      ReadVariable
      Push ","
      Add
      Push "_ymouse"
      ReadVariable
      Add
      WriteVariable
    end
    WriteMember
    Push "l"
    ReadVariable
    Push 1, "Mouse"
    ReadVariable
    Push "addListener"
    CallMember
    Drop
  )"));
  // At 100 % in the top-left corner window pixels are stage pixels.
  CallNative(p(), &StageNatives, 2, {Str("noScale")});
  CallNative(p(), &StageNatives, 4, {Str("TL")});
  p().OnMouseMove(120, 45, false);
  EXPECT_EQ(Variable("moved"), "120,45");
  // Shown whole, the 550 x 400 movie is 640 / 550 times larger and centred
  // vertically in the 640 x 480 window.
  CallNative(p(), &StageNatives, 2, {Str("showAll")});
  // Empty alignment text means centred on both axes, which matters here for the vertical margin.
  CallNative(p(), &StageNatives, 4, {Str("")});
  p().OnMouseMove(120, 45, true);
  // The scale is 640 / 550, so x is 120 * 550 / 640 = 103.125, read as 103.1. The scaled height is
  // about 465.5, which leaves a margin of about 7.27; the expected y fits 7 whole pixels: (45 - 7)
  // * 550 / 640 = 32.656, read as 32.65. Both results are multiples of 0.05.
  EXPECT_EQ(Variable("moved"), "103.1,32.65");
  ASSERT_TRUE(Run(R"(
    Push "x", "_xmouse"
    ReadVariable
    WriteVariable
  )"));
  // Outside the listener, the main script's _xmouse gives the same position.
  EXPECT_EQ(Variable("x"), "103.1");
}

enum : int32_t {
  kGetScaleMode = 1, kSetScaleMode = 2, kGetAlign = 3, kSetAlign = 4, kGetWidth = 5, kSetWidth = 6,
  kGetHeight = 7, kGetShowMenu = 9, kSetShowMenu = 10,
};

// Names are matched without regard to case and read back in one fixed spelling, so "NOSCALE" gives
// "noScale". Unknown or empty text selects showAll instead of keeping the former mode.
TEST_F(InputNativesTest, StageScaleModeNamesAndParsing) {
  struct Case { const char* set; const char* read; } cases[] = {
      {"NOSCALE", "noScale"}, {"exactfit", "exactFit"}, {"noBorder", "noBorder"},
      {"bogus", "showAll"},   {"", "showAll"},
  };
  for (const Case& c : cases) {
    CallNative(p(), &StageNatives, kSetScaleMode, {Str(c.set)});
    EXPECT_EQ(Text(Call(&StageNatives, kGetScaleMode)), c.read) << c.set;
  }
  // Written straight into the field, since the setter turns unknown names into showAll. A mode
  // number without a name reads as empty text.
  p().scaleMode = 9;
  EXPECT_EQ(Text(Call(&StageNatives, kGetScaleMode)), "");
}

// Letters may come in either case and any order, and other characters are skipped: "xTzz" gives
// "T". Reading back uses the fixed order L, T, R, B, so "rbtl" gives "LTRB" and "BL" gives "LB".
TEST_F(InputNativesTest, StageAlignLettersAndRecomputation) {
  struct Case { const char* set; const char* read; } cases[] = {
      {"tr", "TR"}, {"BL", "LB"}, {"xTzz", "T"}, {"rbtl", "LTRB"}, {"", ""},
  };
  for (const Case& c : cases) {
    CallNative(p(), &StageNatives, kSetAlign, {Str(c.set)});
    EXPECT_EQ(Text(Call(&StageNatives, kGetAlign)), c.read) << c.set;
  }
  CallNative(p(), &StageNatives, kSetAlign, {Str("T")});
  // Taken as a baseline because the calls above may have painted already. Setting an equal value
  // must add nothing, and the real change from T to B must add exactly one paint.
  const int paints = hosted_->paints;
  CallNative(p(), &StageNatives, kSetAlign, {Str("t")});  // the same alignment
  EXPECT_EQ(hosted_->paints, paints);
  CallNative(p(), &StageNatives, kSetScaleMode, {Str("showAll")});  // the same mode
  EXPECT_EQ(hosted_->paints, paints);
  CallNative(p(), &StageNatives, kSetAlign, {Str("B")});
  EXPECT_EQ(hosted_->paints, paints + 1);
}

TEST_F(InputNativesTest, StageSizeFollowsTheScaleModeAndBroadcastsResizes) {
  // The listener counts onResize calls in resized. The script then switches to noScale, reads the
  // width into w and finally writes 5 to the width.
  ASSERT_TRUE(Run(R"(
    Push "resized", 0
    WriteVariable
    Push "l", 0
    MakeObject
    WriteVariable
    Push "l"
    ReadVariable
    Push "onResize"
    function ()
      Push "resized", "resized"
      ReadVariable
      Increment
      WriteVariable
    end
    WriteMember
    Push "l"
    ReadVariable
    Push 1, "Stage"
    ReadVariable
    Push "addListener"
    CallMember
    Drop
    Push "Stage"
    ReadVariable
    Push "scaleMode", "noScale"
    WriteMember
    Push "w", "Stage"
    ReadVariable
    Push "width"
    ReadMember
    WriteVariable
    Push "Stage"
    ReadVariable
    Push "width", 5
    WriteMember
  )"));
  EXPECT_EQ(Variable("w"), "640");
  // The one event comes from the change of scale mode; writing the width neither resizes the stage
  // nor calls the listener.
  EXPECT_EQ(Variable("resized"), "1");
  EXPECT_EQ(Number(Call(&StageNatives, kGetHeight)), 480);
  CallNative(p(), &StageNatives, kSetWidth, {Num(5)});
  EXPECT_EQ(Number(Call(&StageNatives, kGetWidth)), 640);
  // Back to the movie's own frame size, 550 x 400.
  CallNative(p(), &StageNatives, kSetScaleMode, {Str("showAll")});
  EXPECT_EQ(Number(Call(&StageNatives, kGetWidth)), 550);
  EXPECT_EQ(Number(Call(&StageNatives, kGetHeight)), 400);
  // One more event for the return to showAll. The direct call to the width setter added none, or
  // this would be 3.
  EXPECT_EQ(Variable("resized"), "2");
}

// Arguments are converted to booleans and compared with the current setting. The values go true,
// false, false, true, so the host hears two commands, not three; "yes" counts as true in this
// version 8 setup.
TEST_F(InputNativesTest, StageShowMenuTellsTheHostOnChanges) {
  EXPECT_TRUE(Call(&StageNatives, kGetShowMenu).BoolValue());
  CallNative(p(), &StageNatives, kSetShowMenu, {ScriptValue::Bool(false)});
  CallNative(p(), &StageNatives, kSetShowMenu, {Num(0)});  // no change
  CallNative(p(), &StageNatives, kSetShowMenu, {Str("yes")});
  EXPECT_TRUE(Call(&StageNatives, kGetShowMenu).BoolValue());
  EXPECT_EQ(hosted_->commands, (std::vector<std::string>{"VXCommand:showmenu false", "VXCommand:showmenu true"}));
}

enum : int32_t { kGetBeginIndex = 0, kGetEndIndex = 1, kGetCaretIndex = 2, kGetFocus = 3, kSetFocus = 4 };

// With no field focused the three indexes are -1 and the focus is null. Clearing an empty focus
// still succeeds, while an unknown target, no argument or two arguments give false.
TEST_F(InputNativesTest, SelectionWithoutAFocusedField) {
  for (int32_t index : {kGetBeginIndex, kGetEndIndex, kGetCaretIndex}) {
    EXPECT_EQ(Number(Call(&SelectionNatives, index)), -1) << index;
  }
  EXPECT_TRUE(Call(&SelectionNatives, kGetFocus).IsNull());
  EXPECT_TRUE(Call(&SelectionNatives, kSetFocus, {ScriptValue::Null()}).BoolValue());
  EXPECT_FALSE(Call(&SelectionNatives, kSetFocus, {Str("nothing")}).BoolValue());
  EXPECT_FALSE(Call(&SelectionNatives, kSetFocus, {}).BoolValue());
  EXPECT_FALSE(Call(&SelectionNatives, kSetFocus, {ScriptValue::Null(), ScriptValue::Null()}).BoolValue());
}

// Adds a loaded movie with nested clips and buttons, which the focus tests need as targets; the
// base fixture only sets up a player.
class SelectionFocusTest : public InputNativesTest {
 protected:
  // Replaces the player that SetUp made, so pointers into the old one are invalid afterwards. The
  // movie version decides which focus rules apply.
  void Load(int version) {
    delete player_;
    player_ = hosted_ = new HostedPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    tools::Bytes movie = ClipTestMovie(version);
    ASSERT_TRUE(p().PlayRootMovieBytes(movie.data(), movie.size()));
    // Natives are called directly, not from a running script, so the root movie's context is made
    // the current one by hand.
    p().currentContext = &root()->security;
    Global();
  }
  // The display object at a chain of child names from level 0, or null.
  DisplayObject* At(std::initializer_list<const char*> names) {
    // Starts at the root's display object and goes down one level per name along the sibling list.
    // Children without a name are passed over, and once a name is not found the result stays null
    // for the names after it.
    DisplayObject* o = root()->displayObject;
    for (const char* n : names) {
      DisplayObject* c = o != nullptr ? o->firstChild : nullptr;
      while (c != nullptr && !(c->name.IsStringOrName() && Text(c->name) == n)) c = c->next;
      o = c;
    }
    return o;
  }
  ScriptValue SetFocus(const char* path) { return Call(&SelectionNatives, kSetFocus, {Str(path)}); }
};

TEST_F(SelectionFocusTest, OldMoviesFocusTheFirstButtonOfTheSubtree) {
  Load(5);
  DisplayObject* nested = At({"holder", "inner", "nested"});
  ASSERT_NE(nested, nullptr);
  ASSERT_NE(At({"holder", "direct"}), nullptr);
  // The first child's subtree comes before the second child.
  EXPECT_TRUE(SetFocus("/holder").BoolValue());
  // In version 5 the target is a clip, but the focus goes to a button inside it. The search goes
  // depth first: holder, inner, nested, and so it finds nested before direct.
  EXPECT_EQ(p().input.navigationFocus.object, nested);
  EXPECT_EQ(FindFirstButton(At({"holder"})), nested);
  // A button given as the start is its own result; a subtree without buttons and a null start both
  // give null.
  EXPECT_EQ(FindFirstButton(At({"holder", "direct"})), At({"holder", "direct"}));
  EXPECT_EQ(FindFirstButton(At({"plain"})), nullptr);
  EXPECT_EQ(FindFirstButton(nullptr), nullptr);
  // The focus is reported by the clip that holds the focused button.
  EXPECT_EQ(Text(Call(&SelectionNatives, kGetFocus)), "_level0.holder.inner");
  // No button below plain: nothing moves.
  EXPECT_FALSE(SetFocus("/plain").BoolValue());
  // The failed call leaves the earlier focus in place; it takes an explicit null to clear it.
  EXPECT_EQ(p().input.navigationFocus.object, nested);
  EXPECT_TRUE(Call(&SelectionNatives, kSetFocus, {ScriptValue::Null()}).BoolValue());
  EXPECT_EQ(p().input.navigationFocus.object, nullptr);
  EXPECT_TRUE(Call(&SelectionNatives, kGetFocus).IsNull());
}

TEST_F(SelectionFocusTest, NewerMoviesFocusClipsThatAskForIt) {
  Load(6);
  DisplayObject* holder = At({"holder"});
  ASSERT_NE(holder, nullptr);
  // From the same kind of call a version 6 movie does not search for a button: the clip itself
  // must qualify, here through focusEnabled on its script object.
  EXPECT_FALSE(SetFocus("holder").BoolValue()) << "no button handlers, not focusEnabled";
  EXPECT_EQ(p().input.navigationFocus.object, nullptr);
  ASSERT_TRUE(holder->timeline->scriptObject->PutBoolByName(p(), "focusEnabled", true));
  EXPECT_TRUE(SetFocus("holder").BoolValue());
  EXPECT_EQ(p().input.navigationFocus.object, holder);
  // A window in the background: the focus moves, the answer is false.
  hosted_->focused = false;
  ASSERT_TRUE(At({"plain"})->timeline->scriptObject->PutBoolByName(p(), "focusEnabled", true));
  // False does not mean that nothing happened here, so the focus must be checked separately from
  // the answer.
  EXPECT_FALSE(SetFocus("plain").BoolValue());
  EXPECT_EQ(p().input.navigationFocus.object, At({"plain"}));
}

TEST_F(SelectionFocusTest, AFocusMovedDuringAKeyDownIsNoted) {
  Load(6);
  ASSERT_TRUE(At({"holder"})->timeline->scriptObject->PutBoolByName(p(), "focusEnabled", true));
  // Stands for a key down that is being dispatched. A focus change during it sets bit 2, and the
  // mask below checks that bit alone.
  p().input.keyDownDispatch = 1;
  EXPECT_TRUE(SetFocus("holder").BoolValue());
  EXPECT_EQ(p().input.keyDownDispatch & 2, 2);
  p().input.keyDownDispatch = 0;
}

enum : int32_t { kGetEnabled = 0, kSetEnabled = 1, kGetConversionMode = 2, kSetConversionMode = 3 };

TEST_F(InputNativesTest, ImeForwardsOnlyArgumentsOfTheRightKind) {
  // The number 1 is not converted to a boolean: the call answers false and the host's state stays
  // 0. The mode setter likewise refuses a number where it needs a name.
  EXPECT_FALSE(Call(&ImeNatives, kSetEnabled, {Num(1)}).BoolValue());
  EXPECT_EQ(hosted_->imeOpen, 0);
  EXPECT_TRUE(Call(&ImeNatives, kSetEnabled, {ScriptValue::Bool(true)}).BoolValue());
  EXPECT_EQ(hosted_->imeOpen, 1);
  EXPECT_TRUE(Call(&ImeNatives, kGetEnabled).BoolValue());
  EXPECT_EQ(Text(Call(&ImeNatives, kGetConversionMode)), "UNKNOWN");
  EXPECT_FALSE(Call(&ImeNatives, kSetConversionMode, {Num(2)}).BoolValue());
  EXPECT_TRUE(Call(&ImeNatives, kSetConversionMode, {Str("KOREAN")}).BoolValue());
  EXPECT_EQ(Text(Call(&ImeNatives, kGetConversionMode)), "KOREAN");
  // Changed behind the native's back to a number without a name, which shows that the getter asks
  // the host again and does not remember "KOREAN".
  hosted_->imeMode = 99;
  EXPECT_EQ(Text(Call(&ImeNatives, kGetConversionMode)), "UNKNOWN");
  // No focused text field: no composition.
  EXPECT_FALSE(Call(&ImeNatives, 4, {Str("x")}).BoolValue());
  EXPECT_FALSE(Call(&ImeNatives, 5).BoolValue());
}

TEST_F(InputNativesTest, AccessibilityIsNeverActive) {
  ScriptValue active = Call(&AccessibilityNatives, 0);
  // The type is checked first so that an undefined result cannot pass for false.
  ASSERT_EQ(active.TypeCode(), kTypeBool);
  EXPECT_FALSE(active.BoolValue());
  EXPECT_TRUE(Call(&AccessibilityNatives, 1).IsUndefined());
}

TEST_F(InputNativesTest, SetClipboardTakesExactlyOneArgument) {
  // A known text is put in first, so that the calls with no argument and with two can be shown to
  // leave the clipboard alone.
  ASSERT_TRUE(ClipboardSetUtf8("before"));
  CallNative(p(), &SetClipboardNative, 0, {});
  CallNative(p(), &SetClipboardNative, 0, {Str("a"), Str("b")});
  std::string text;
  ASSERT_TRUE(ClipboardGetUtf8(&text));
  EXPECT_EQ(text, "before");
  CallNative(p(), &SetClipboardNative, 0, {Str("caf\xC3\xA9")});
  ASSERT_TRUE(ClipboardGetUtf8(&text));
  EXPECT_EQ(text, "caf\xC3\xA9");
  // An argument that is not a string is converted to text: 12.5 arrives as "12.5".
  CallNative(p(), &SetClipboardNative, 0, {Num(12.5)});
  ASSERT_TRUE(ClipboardGetUtf8(&text));
  EXPECT_EQ(text, "12.5");
}

}  // namespace
}  // namespace vxm::test
