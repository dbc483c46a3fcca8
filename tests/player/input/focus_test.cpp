// Keyboard focus on text fields and buttons: Tab into and out of a field,
// the focus rectangle and _focusrect, a click away from a field, the caret
// blink, the input-method composition flag, and the focus kept when a seek
// places the focused field anew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "player/display/display_list.h"
#include "player/movie/sprite.h"
#include "player/input/key_event.h"
#include "tests/player/input/input_player_fixture.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/edit_text.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {
namespace {

class FocusTest : public InputPlayerTest {
 protected:
  // An input field "entry" (10 x 2 pixels of 20 twips... 100 x 20) at the
  // origin with the text, and a tracing button at (50, 50) pixels.
  void PlayFieldAndButton(const std::string& text, int version = 8) {
    tools::MovieBuilder b = Movie(version);
    b.tags().Tag(tools::EncodeFontWithLayout(BoxFontRecord(DefaultFont(), 2)));
    b.tags().Tag(Square(1));
    tools::TextField f;
    f.id = 3;
    f.bounds = {0, 2000, 0, 400, -1};
    f.flags = 0x0100 | 0x0080;
    f.fontId = 2;
    f.initialText = text;
    b.tags().Tag(tools::EncodeTextField(f));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(3, 1, 0, 0, "entry")));
    b.tags().Tag(TracingButton(10, "b"));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(10, 2, 50, 50, "button")));
    b.tags().FrameEnd();
    Play(b.Build());
  }
  DisplayObject* FieldObject() { return AtDepth(1); }
  EditText* Field() { return EditTextOf(AtDepth(1)); }
  DisplayObject* Tab(bool shift = false) {
    KeyEvent e = KeyEvent::Make(kKeyTab, true, shift);
    player_->OnKeyChar(e, nullptr);
    return player_->input.navigationFocus.object;
  }
  std::pair<int32_t, int32_t> Selection() { return {Field()->selectionBegin, Field()->selectionEnd}; }
  // A stage rectangle in twips as the display list's raster rectangle.
  SRect Raster(const SRect& twips) {
    SRect out;
    SMatrix::TransformRect(player_->displayList().stageMatrix, twips, &out);
    return out;
  }
};

TEST_F(FocusTest, TabbingIntoAFieldSelectsItsTextAndTabbingOutLeavesNone) {
  PlayFieldAndButton("hello");
  ASSERT_NE(Field(), nullptr);
  EXPECT_EQ(Tab(), FieldObject());
  EXPECT_EQ(player_->input.textFocus, FieldObject());
  EXPECT_EQ(Selection(), std::make_pair(0, 5));
  EXPECT_EQ(Tab(), AtDepth(2));
  EXPECT_EQ(player_->input.textFocus, nullptr);
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
  // Back again: the whole text once more.
  EXPECT_EQ(Tab(), FieldObject());
  EXPECT_EQ(Selection(), std::make_pair(0, 5));
}

TEST_F(FocusTest, AFocusedButtonGetsARectangleOfItsBounds) {
  PlayFieldAndButton("x");
  Tab();
  ASSERT_EQ(Tab(), AtDepth(2));
  const DisplayList& list = player_->displayList();
  EXPECT_TRUE(player_->input.focusRectShown);
  EXPECT_EQ(list.focusObject, AtDepth(2));
  // The square of 200 twips at (50, 50) pixels = (1000, 1000) twips.
  EXPECT_EQ(list.focusRect, Raster(SRect{1000, 1200, 1000, 1200}));
  // A field shows no rectangle.
  Tab();
  EXPECT_EQ(player_->input.textFocus, FieldObject());
  EXPECT_TRUE(list.focusRect.IsEmpty());
  EXPECT_EQ(list.focusObject, nullptr);
}

TEST_F(FocusTest, AnObjectWhoseFocusRectIsOffGetsTheFocusWithoutARectangle) {
  PlayFieldAndButton("x");
  AtDepth(2)->SetFocusRectMode(0);
  Tab();
  ASSERT_EQ(Tab(), AtDepth(2));
  EXPECT_TRUE(player_->displayList().focusRect.IsEmpty());
  EXPECT_FALSE(player_->input.focusRectShown);
  // Its own setting on wins over the player's setting off.
  AtDepth(2)->SetFocusRectMode(1);
  player_->focusRectEnabled = false;
  player_->SetFocusWithRect(AtDepth(2));
  EXPECT_EQ(player_->displayList().focusRect, Raster(SRect{1000, 1200, 1000, 1200}));
  // Neither set: the player's setting decides.
  AtDepth(2)->SetFocusRectMode(255);
  player_->SetFocusWithRect(AtDepth(2));
  EXPECT_TRUE(player_->displayList().focusRect.IsEmpty());
}

TEST_F(FocusTest, AClickAwayKeepsTheFocusOnlyWhileTheFieldIsDragSelecting) {
  PlayFieldAndButton("hello");
  player_->SetFocus(FieldObject(), false);
  ASSERT_EQ(player_->input.textFocus, FieldObject());
  Field()->mouseSelecting = 1;
  EXPECT_TRUE(player_->IsFocusedTextSelecting());
  player_->SetFocus(nullptr, true);
  EXPECT_EQ(player_->input.textFocus, FieldObject());
  EXPECT_EQ(Selection(), std::make_pair(0, 5));
  Field()->mouseSelecting = 0;
  EXPECT_FALSE(player_->IsFocusedTextSelecting());
  // Without the mouse nothing ends.
  player_->SetFocus(nullptr, false);
  EXPECT_EQ(player_->input.textFocus, FieldObject());
  player_->SetFocus(nullptr, true);
  EXPECT_EQ(player_->input.textFocus, nullptr);
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
  EXPECT_EQ(player_->focusByMouse, 1u);
  player_->ClearFocusRect();
  EXPECT_EQ(player_->focusByMouse, 0u);
}

TEST_F(FocusTest, TheCaretBlinksOnlyInAFocusedField) {
  PlayFieldAndButton("hello");
  player_->ToggleCaretBlink();
  EXPECT_EQ(player_->caretBlink, 0u) << "no focused field";
  player_->SetFocus(FieldObject(), false);
  std::vector<uint32_t> states;
  for (int i = 0; i < 4; ++i) {
    player_->ToggleCaretBlink();
    states.push_back(player_->caretBlink);
    EXPECT_EQ(Field()->caretVisible, player_->caretBlink);
  }
  EXPECT_EQ(states, (std::vector<uint32_t>{1, 0, 1, 0}));
  player_->ToggleCaretBlink();
  ASSERT_EQ(Field()->caretVisible, 1u);
  // Losing the focus (Tab to the button) hides the caret and stops the blink.
  ASSERT_EQ(Tab(), AtDepth(2));
  EXPECT_EQ(player_->input.textFocus, nullptr);
  EXPECT_EQ(player_->caretBlink, 0u);
  EXPECT_EQ(Field()->caretVisible, 0u);
}

TEST_F(FocusTest, TheCompositionFlagGoesToTheFocusedField) {
  PlayFieldAndButton("hello");
  player_->SetFocusedTextFlag(1);
  EXPECT_EQ(Field()->imeComposing, 0) << "no focused field";
  player_->SetFocus(FieldObject(), false);
  player_->SetFocusedTextFlag(1);
  EXPECT_EQ(Field()->imeComposing, 1);
  EXPECT_FALSE(Field()->CaretShouldShow());
  player_->SetFocusedTextFlag(0);
  EXPECT_EQ(Field()->imeComposing, 0);
}

TEST_F(FocusTest, ThePointerOverTheNewlyFocusedFieldIsNoted) {
  PlayFieldAndButton("hello");
  // The field covers pixels 0..100 x 0..20.
  player_->input.pointer = SPoint{90, 90};
  player_->SetFocus(FieldObject(), false);
  EXPECT_EQ(player_->input.overText, 0);
  EXPECT_FALSE(player_->focusedFieldBounds.IsEmpty());
  player_->SetFocusWithRect(nullptr);
  EXPECT_EQ(player_->input.textFocus, nullptr);
  player_->input.pointer = SPoint{5, 5};
  player_->SetFocus(FieldObject(), false);
  EXPECT_EQ(player_->input.overText, 2);
  // Focus elsewhere: the pointer state is normal again.
  player_->SetFocusWithRect(AtDepth(2));
  EXPECT_EQ(player_->input.overText, 0);
}

// Timelines whose seeks remove the focused field and place a field anew.
class SeekFocusTest : public FocusTest {
 protected:
  // Input field `id` bound to the variable, with the initial text.
  static tools::EncodedTag Field(uint16_t id, const std::string& variable, const std::string& text) {
    tools::TextField f;
    f.id = id;
    f.bounds = {0, 2000, 0, 400, -1};
    f.flags = 0x0100 | 0x0080;
    f.fontId = 2;
    f.variableName = variable;
    f.initialText = text;
    return tools::EncodeTextField(f);
  }
  // Font 2, fields 3 ("v") and 5 (`otherVariable`), then the frames' tags.
  void PlayFrames(const std::string& otherVariable, const std::vector<std::vector<tools::EncodedTag>>& frames) {
    tools::MovieBuilder b = Movie(8, int(frames.size()));
    b.tags().Tag(tools::EncodeFontWithLayout(BoxFontRecord(DefaultFont(), 2)));
    b.tags().Tag(Field(3, "v", "hello"));
    b.tags().Tag(Field(5, otherVariable, "hello"));
    for (const auto& frame : frames) {
      for (const auto& tag : frame) b.tags().Tag(tag);
      b.tags().FrameEnd();
    }
    Play(b.Build());
  }
  // Focuses the field at the depth with the selection 1..3 and a drag
  // selection running.
  void FocusAt(int32_t depth) {
    ASSERT_NE(EditTextOf(AtDepth(depth)), nullptr);
    player_->SetFocus(AtDepth(depth), false);
    EditText* field = EditTextOf(AtDepth(depth));
    field->SetSelection(1, 3, true);
    field->mouseSelecting = 1;
  }
  Sprite* Root() { return player_->levelZero(); }
  std::string NameOf(DisplayObject* object) {
    char* name = object->name.GetUtf8Copy(*player_);
    std::string text = name != nullptr ? name : "";
    MemFree(name);
    return text;
  }
};

TEST_F(SeekFocusTest, AFieldPlacedAnewWhereTheFocusedOneStoodTakesItsStateAndTheFocus) {
  struct Case {
    const char* what;
    std::string otherVariable;
    uint16_t newId;
    uint16_t newDepth;
    bool restored;
  };
  const Case cases[] = {
      {"the same field again", "w", 3, 1, true},
      {"another field bound to the same variable", "v", 5, 1, true},
      {"a field bound to another variable", "w", 5, 1, false},
      {"the same field at another depth", "w", 3, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    PlayFrames(c.otherVariable, {{tools::EncodePlacement(PlaceAt(3, 1, 0, 0, "first"))},
                                 {tools::EncodeRemove2(1)},
                                 {tools::EncodePlacement(PlaceAt(c.newId, c.newDepth, 0, 0, "second"))}});
    FocusAt(1);
    ASSERT_EQ(Root()->GotoFrame(2, true), 0);
    DisplayObject* placed = AtDepth(c.newDepth);
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(NameOf(placed), "second");
    EditText* field = EditTextOf(placed);
    if (c.restored) {
      EXPECT_EQ(player_->input.textFocus, placed);
      EXPECT_EQ(std::make_pair(field->selectionBegin, field->selectionEnd), std::make_pair(1, 3));
      EXPECT_EQ(field->mouseSelecting, 1u);
      EXPECT_FALSE(player_->focusedFieldBounds.IsEmpty());
    } else {
      EXPECT_EQ(player_->input.textFocus, nullptr);
      EXPECT_EQ(std::make_pair(field->selectionBegin, field->selectionEnd), std::make_pair(0, 0));
    }
    // The state is kept only while the seek runs.
    EXPECT_FALSE(player_->textFocusState.holdsField());
    EXPECT_EQ(player_->textFocusState.seeks, 0u);
  }
}

TEST_F(SeekFocusTest, ASeekBackRebuildsTheFieldAndTheFocusFollowsIt) {
  // Frame 1 puts field 5 where field 3 stood; going back replaces it.
  PlayFrames("v", {{tools::EncodePlacement(PlaceAt(3, 1, 0, 0, "first"))},
                   {tools::EncodeRemove2(1), tools::EncodePlacement(PlaceAt(5, 1, 0, 0, "second"))}});
  ASSERT_EQ(Root()->GotoFrame(1, true), 0);
  ASSERT_EQ(NameOf(AtDepth(1)), "second");
  FocusAt(1);
  ASSERT_EQ(Root()->GotoFrame(0, true), 0);
  DisplayObject* rebuilt = AtDepth(1);
  ASSERT_NE(rebuilt, nullptr);
  ASSERT_EQ(NameOf(rebuilt), "first");
  EXPECT_EQ(player_->input.textFocus, rebuilt);
  EXPECT_EQ(EditTextOf(rebuilt)->selectionBegin, 1);
  EXPECT_EQ(EditTextOf(rebuilt)->selectionEnd, 3);
}

TEST_F(SeekFocusTest, FramesPlayedOneByOneDoNotCarryTheFocus) {
  PlayFrames("w", {{tools::EncodePlacement(PlaceAt(3, 1, 0, 0))},
                   {tools::EncodeRemove2(1)},
                   {tools::EncodePlacement(PlaceAt(3, 1, 0, 0))}});
  FocusAt(1);
  ASSERT_EQ(Root()->GotoFrame(1, false), 0);
  ASSERT_EQ(Root()->GotoFrame(2, false), 0);
  ASSERT_NE(AtDepth(1), nullptr);
  EXPECT_EQ(player_->input.textFocus, nullptr);
  EXPECT_EQ(EditTextOf(AtDepth(1))->selectionEnd, 0);
}

}  // namespace
}  // namespace vxm::test
