// Which objects are tab stops and what tab index they report, the choice of
// the nearer candidate in arrow navigation, and the edit commands of the
// host's menus from the focused text field.
#include <gtest/gtest.h>

#include <string>

#include "core/script/script_object.h"
#include "platform/window/clipboard_store.h"
#include "player/display/display_list.h"
#include "player/input/menu_command_states.h"
#include "tests/player/input/input_player_fixture.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/edit_text.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {
namespace {

constexpr uint16_t kReadOnly = 0x0008;
constexpr uint16_t kPassword = 0x0010;

class TabStopTest : public InputPlayerTest {
 protected:
  // Depth 1 a button, 2 an input field, 3 a read-only field, 4 a clip without
  // handlers, 5 a clip with an onPress method, 6 a shape, 7 a password field.
  void PlayObjects() {
    tools::MovieBuilder b = Movie(8);
    b.tags().Tag(tools::EncodeFontWithLayout(BoxFontRecord(DefaultFont(), 2)));
    b.tags().Tag(Square(1));
    b.tags().Tag(TracingButton(10, "b"));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(10, 1, 0, 0, "button")));
    const uint16_t fieldFlags[] = {0, kReadOnly, kPassword};
    const uint16_t fieldDepths[] = {2, 3, 7};
    for (int i = 0; i < 3; ++i) {
      tools::TextField f;
      f.id = uint16_t(20 + i);
      f.bounds = {0, 2000, 0, 400, -1};
      f.flags = uint16_t(0x0100 | 0x0080 | fieldFlags[i]);
      f.fontId = 2;
      f.initialText = std::optional<std::string>("hello");
      b.tags().Tag(tools::EncodeTextField(f));
      b.tags().Tag(tools::EncodePlacement(PlaceAt(f.id, fieldDepths[i], 0, 20 * (i + 1))));
    }
    tools::TagStream inner;
    inner.Tag(tools::EncodePlacement(PlaceAt(1, 1, 0, 0)));
    inner.FrameEnd();
    b.tags().Tag(tools::EncodeSprite(5, inner));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(5, 4, 30, 0, "plain")));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(5, 5, 60, 0, "pressable")));
    b.tags().Tag(tools::EncodePlacement(PlaceAt(1, 6, 90, 0)));
    tools::ActionAssembler a;
    a.Push(tools::PushItem::String("pressable")).Op(0x1C).Push(tools::PushItem::String("onPress"));
    a.BeginFunction("", {});
    a.EndFunction();
    a.Op(0x4F).Op(0x00);
    b.tags().Tag(tools::EncodeFrameActions(a.Finish()));
    b.tags().FrameEnd();
    Play(b.Build());
  }
  void SetTabEnabled(DisplayObject* clip, bool on) {
    ASSERT_NE(clip->timeline, nullptr);
    ASSERT_TRUE(clip->timeline->scriptObject->PutBoolByName(*player_, "tabEnabled", on));
  }
  std::pair<bool, int32_t> Stop(const DisplayObject* o) {
    int32_t index = 99;
    const bool stop = player_->IsTabStop(o, &index);
    return {stop, index};
  }
};

TEST_F(TabStopTest, ButtonsInputFieldsAndClipsActingAsButtonsAreTabStops) {
  PlayObjects();
  struct Case {
    int depth;
    bool stop;
  } cases[] = {{1, true}, {2, true}, {3, false}, {4, false}, {5, true}, {6, false}, {7, true}};
  for (const Case& c : cases) {
    ASSERT_NE(AtDepth(c.depth), nullptr) << c.depth;
    EXPECT_EQ(Stop(AtDepth(c.depth)), std::make_pair(c.stop, -1)) << c.depth;
  }
  EXPECT_EQ(Stop(nullptr), std::make_pair(false, -1));
}

TEST_F(TabStopTest, AnExplicitTabEnabledDecidesAndTheTabIndexIsReported) {
  PlayObjects();
  SetTabEnabled(AtDepth(4), true);
  SetTabEnabled(AtDepth(5), false);
  AtDepth(1)->SetTabIndex(3);
  AtDepth(5)->SetTabIndex(8);
  EXPECT_EQ(Stop(AtDepth(4)), std::make_pair(true, -1));
  EXPECT_EQ(Stop(AtDepth(5)), std::make_pair(false, 8)) << "a tab index does not make a stop";
  EXPECT_EQ(Stop(AtDepth(1)), std::make_pair(true, 3));
  // The stage reports no tab index.
  DisplayObject* stage = player_->displayList().root;
  stage->SetTabIndex(2);
  EXPECT_EQ(Stop(stage).second, -1);
  // The tab order takes exactly the stops that have a tab index.
  int32_t count = 0;
  FocusCandidate* list = player_->BuildTabOrder(&count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].object, AtDepth(1));
}

TEST(ChooseNearer, OverlapFirstThenTheNearerRectangleAndTiesKeepTheFirst) {
  // Current object at x 100..200, y 100..200; looking down (1).
  const SRect current{100, 200, 100, 200};
  FocusCandidate overlapping{nullptr, SRect{150, 250, 900, 1000}, 0};  // far, but in the column
  FocusCandidate aside{nullptr, SRect{300, 400, 250, 300}, 0};        // near, outside the column
  FocusCandidate nearInColumn{nullptr, SRect{100, 200, 300, 400}, 0};
  FocusCandidate sameDistance{nullptr, SRect{100, 200, 300, 400}, 0};
  FocusCandidate row{nullptr, SRect{500, 600, 150, 180}, 0};  // far, but in the row
  struct Case {
    FocusCandidate* a;
    FocusCandidate* b;
    int direction;
    FocusCandidate* expect;
  } cases[] = {
      {nullptr, &aside, 1, &aside},
      {&aside, nullptr, 1, &aside},
      {nullptr, nullptr, 1, nullptr},
      {&aside, &overlapping, 1, &overlapping},
      {&overlapping, &aside, 1, &overlapping},
      {&overlapping, &nearInColumn, 1, &nearInColumn},
      {&nearInColumn, &overlapping, 1, &nearInColumn},
      {&nearInColumn, &sameDistance, 1, &nearInColumn},
      {&sameDistance, &nearInColumn, 1, &sameDistance},
      // To the right (2) the vertical ranges count: aside's rows 250..300 miss 100..200.
      {&aside, &row, 2, &row},
      {&aside, &nearInColumn, 2, &nearInColumn},  // neither in the row: the nearer
      // An unknown direction overlaps nothing: the nearer wins.
      {&overlapping, &aside, 9, &aside},
  };
  int index = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(Player::ChooseNearer(c.direction, current, c.a, c.b), c.expect) << "case " << index;
    ++index;
  }
}

class EditCommandStatesTest : public TabStopTest {
 protected:
  void TearDown() override {
    ClipboardClear();
    TabStopTest::TearDown();
  }
  // The enabled flags of cut, copy, paste, delete and select all, in order.
  std::string EditStates() {
    MenuCommandStates states;
    player_->GetMenuCommandStates(&states);
    std::string out;
    for (int c = kCommandCut; c <= kCommandSelectAll; ++c) {
      out += char('0' + states.commands[c].enabled);
      EXPECT_EQ(states.commands[c].checked, 0);
    }
    return out;
  }
  EditText* FieldAt(int depth) { return EditTextOf(AtDepth(depth)); }
};

TEST_F(EditCommandStatesTest, TheFocusedFieldsSelectionAndTheClipboardDecide) {
  PlayObjects();
  ClipboardClear();
  EXPECT_EQ(EditStates(), "00000") << "no field has the focus";
  struct Case {
    int depth;
    int32_t begin, end;
    bool clipboard;
    const char* states;  // cut copy paste delete select-all
  } cases[] = {
      {2, 0, 5, false, "11011"},  // input field, all selected
      {2, 0, 5, true, "11111"},
      {2, 2, 2, true, "00101"},   // a caret only
      {2, 2, 2, false, "00001"},
      {3, 1, 4, true, "01001"},   // read-only: copy and select all
      {7, 0, 5, true, "00111"},   // password: never copied
  };
  for (const Case& c : cases) {
    if (c.clipboard) {
      ASSERT_TRUE(ClipboardSetUtf8("pasted"));
    } else {
      ClipboardClear();
    }
    player_->SetFocus(AtDepth(c.depth), false);
    ASSERT_EQ(player_->input.textFocus, AtDepth(c.depth)) << c.depth;
    FieldAt(c.depth)->SetSelection(c.begin, c.end, true);
    EXPECT_EQ(EditStates(), c.states) << c.depth << " " << c.begin << ".." << c.end << " " << c.clipboard;
  }
  // A button takes the focus away from the field: the commands go off.
  player_->SetFocus(AtDepth(1), true);
  player_->SetTextFocus(nullptr);
  EXPECT_EQ(EditStates(), "00000");
}

}  // namespace
}  // namespace vxm::test
