// Selection over text fields: the indices of the focused field and
// setSelection, getFocus by the field's name or its variable, setFocus
// through a variable's field, and the input-method composition that needs
// a focused field.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "tests/builtins/language/native_call_helper.h"
#include "tests/builtins/language/natives_fixture.h"
#include "player/display/display_object.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/edit_text.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {
namespace {

// Builds small movies out of text fields and calls the Selection natives on them straight from
// C++, by index. Each test first calls Load, which replaces the player, plays the new movie and
// sets the current context; the calls and field lookups that follow all work on that player. Focus
// is then given by a string path or by the display object. Results are read from two sides,
// through the natives and from the player's textFocus or the EditText itself, so the two views
// have to agree.
enum : int32_t {
  kGetBeginIndex = 0, kGetEndIndex = 1, kGetCaretIndex = 2, kGetFocus = 3, kSetFocus = 4, kSetSelection = 5,
};
constexpr int32_t kSetCompositionString = 4;

// A player whose window has the focus and whose input method takes every
// composition string it is given.
class ImePlayer : public Player {
 public:
  explicit ImePlayer(PlayerGlobals* globals) : Player(globals) {}
  bool HasFocus() override { return true; }
  int SetImeComposition(const char* text) override {
    // A null text is recorded as a marker, because a std::string cannot be built from a null
    // pointer.
    compositions.push_back(text != nullptr ? text : "<null>");
    return 1;
  }
  // Holds the strings in the order they arrive, so a test can tell a call that never reached the
  // player from one that did.
  std::vector<std::string> compositions;
};

// One field of the movie: instance name (none: unnamed), variable, text.
struct FieldSpec {
  std::optional<std::string> name;
  std::string variable;
  std::string text;
};

class SelectionTextFieldTest : public NativesTest {
 protected:
  // A movie of the version with an empty clip "box" at depth 10 and the
  // fields at depths 1, 2, ...
  void Load(int version, const std::vector<FieldSpec>& fields) {
    // The old player goes before bytes_ is overwritten further down, so a test may call Load
    // repeatedly, as the table of versions does. A failed ASSERT here leaves only Load, not the
    // calling test.
    delete player_;
    // ime_ is the same object as player_, kept under its own type to reach compositions; the
    // delete goes through player_ alone.
    player_ = ime_ = new ImePlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    tools::MovieBuilder b(version);
    b.tags().Tag(tools::EncodeFontWithLayout(BoxFontRecord(DefaultFont(), 1)));
    tools::TagStream empty;
    empty.FrameEnd();
    b.tags().Tag(tools::EncodeSprite(20, empty));
    tools::Placement clip;
    clip.characterId = 20;
    clip.depth = 10;
    clip.name = std::string("box");
    b.tags().Tag(tools::EncodePlacement(clip));
    // Character 1 is the font, so fields start at 2 and sit at depth id - 1. Nine fields fit: a
    // tenth would have id 11 and land on depth 10, which the clip holds.
    uint16_t id = 2;
    for (const FieldSpec& spec : fields) {
      tools::TextField f;
      f.id = id;
      f.bounds = {0, 4000, 0, 400, -1};
      f.flags = 0x0100 | 0x0080;
      f.fontId = 1;
      f.variableName = spec.variable;
      f.initialText = spec.text;
      b.tags().Tag(tools::EncodeTextField(f));
      tools::Placement p;
      p.characterId = id;
      p.depth = id - 1;
      p.name = spec.name;
      b.tags().Tag(tools::EncodePlacement(p));
      ++id;
    }
    b.tags().FrameEnd();
    bytes_ = b.Build();
    ASSERT_TRUE(p().PlayRootMovieBytes(bytes_.data(), bytes_.size()));
    p().currentContext = &root()->security;
    Global();
  }
  // Searches only the direct children of the root, by depth, because some of the fields have no
  // name to look up. Gives null when the depth is empty.
  DisplayObject* FieldObject(int32_t depth) {
    for (DisplayObject* o = root()->displayObject->firstChild; o != nullptr; o = o->next) {
      if (o->depth == depth) return o;
    }
    return nullptr;
  }
  ScriptValue Call(int32_t index, std::initializer_list<ScriptValue> args = {}) {
    return Keep(CallNative(p(), &SelectionNatives, index, args).result);
  }
  int32_t Index(int32_t which) {
    ScriptValue v = Call(which);
    EXPECT_TRUE(v.IsNumber());
    // The fallback differs from -1, the answer without a focused field, so a result of the wrong
    // type cannot pass for "no focus".
    return v.IsNumber() ? static_cast<int32_t>(v.NumberValue()) : -12345;
  }
  std::vector<int32_t> Indices() { return {Index(kGetBeginIndex), Index(kGetEndIndex), Index(kGetCaretIndex)}; }

  ImePlayer* ime_ = nullptr;
  tools::Bytes bytes_;
};

TEST_F(SelectionTextFieldTest, AFocusedFieldHasItsWholeTextSelected) {
  Load(6, {{std::string("entry"), "", "hello world"}});
  EXPECT_EQ(Indices(), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_TRUE(Call(kSetFocus, {Str("entry")}).BoolValue());
  EXPECT_EQ(p().input.textFocus, FieldObject(1));
  // "hello world" has 11 characters: the end index lies one past the last of them, and the caret
  // stands at the end.
  EXPECT_EQ(Indices(), (std::vector<int32_t>{0, 11, 11}));
}

TEST_F(SelectionTextFieldTest, SetSelectionOrdersTheEndsAndKeepsTheCaret) {
  Load(6, {{std::string("entry"), "", "hello world"}});
  ASSERT_TRUE(Call(kSetFocus, {Str("entry")}).BoolValue());
  // The caret follows the second argument even when the ends are swapped: 7, 3 selects 3 to 7 with
  // the caret at 3. Values outside the text are clamped, -4 to 0 and 99 to 11, and fractions are
  // cut off, so 4.9 and 4.2 both become 4 and the selection is empty.
  struct Case {
    double begin, end;
    std::vector<int32_t> indices;  // begin, end, caret
  } cases[] = {
      {2, 5, {2, 5, 5}},
      {7, 3, {3, 7, 3}},
      {-4, 99, {0, 11, 11}},
      {4.9, 4.2, {4, 4, 4}},
  };
  // The order of the cases matters: the last one leaves 4, 4, 4, which the checks after the loop
  // expect to find untouched.
  for (const Case& c : cases) {
    Call(kSetSelection, {Num(c.begin), Num(c.end)});
    EXPECT_EQ(Indices(), c.indices) << c.begin << ", " << c.end;
  }
  // Other argument counts leave the selection alone.
  Call(kSetSelection, {Num(1)});
  Call(kSetSelection, {Num(1), Num(2), Num(3)});
  EXPECT_EQ(Indices(), (std::vector<int32_t>{4, 4, 4}));
  // The field itself holds what Selection set.
  EditText* field = EditTextOf(FieldObject(1));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->selectionBegin, 4);
  EXPECT_EQ(field->selectionEnd, 4);
}

TEST_F(SelectionTextFieldTest, WithoutAFocusedFieldSetSelectionDoesNothing) {
  Load(6, {{std::string("entry"), "", "hello world"}});
  Call(kSetSelection, {Num(2), Num(5)});
  EditText* field = EditTextOf(FieldObject(1));
  ASSERT_NE(field, nullptr);
  // The field's own selection rests at 0, 0, while Selection reports -1 because no field has the
  // focus.
  EXPECT_EQ(field->selectionBegin, 0);
  EXPECT_EQ(field->selectionEnd, 0);
  EXPECT_EQ(Index(kGetBeginIndex), -1);
}

TEST_F(SelectionTextFieldTest, GetFocusNamesANamedFieldFromVersion6) {
  Load(6, {{std::string("entry"), "answer", "x"}});
  ASSERT_TRUE(Call(kSetFocus, {Str("entry")}).BoolValue());
  EXPECT_EQ(Text(Call(kGetFocus)), "_level0.entry");
}

TEST_F(SelectionTextFieldTest, GetFocusNamesTheVariableOfAnOlderField) {
  // At version 5 the variable is reported even when the field has an instance name. Slash syntax
  // comes back as a dot path: "/box:deep" is variable deep in clip box, hence "_level0.box.deep".
  struct Case {
    int version;
    std::optional<std::string> name;
    std::string variable;
    std::string focus;
  } cases[] = {
      {5, std::nullopt, "answer", "_level0.answer"},
      {5, std::string("named"), "answer", "_level0.answer"},
      {5, std::nullopt, "/box:deep", "_level0.box.deep"},
      {6, std::nullopt, "box.deep", "_level0.box.deep"},
  };
  for (const Case& c : cases) {
    Load(c.version, {{c.name, c.variable, "x"}});
    // Automatic names of version 6 count as names: such a field is found by its variable.
    if (c.version >= 6) FieldObject(1)->name = ScriptValue::Undefined();
    // Focus is given by object rather than by path, so the case depends on how getFocus names the
    // field and not on how setFocus finds it.
    p().SetFocusWithRect(FieldObject(1));
    ASSERT_EQ(p().input.textFocus, FieldObject(1)) << c.variable;
    EXPECT_EQ(Text(Call(kGetFocus)), c.focus) << c.version << " " << c.variable;
  }
}

TEST_F(SelectionTextFieldTest, SetFocusFindsAFieldThroughItsVariable) {
  Load(5, {{std::nullopt, "first", "one"}, {std::nullopt, "/box:second", "two"}});
  // The variable of the second field lives in box, so the bare name finds nothing from the root;
  // only the full path does.
  EXPECT_TRUE(Call(kSetFocus, {Str("second")}).BoolValue() == false);
  EXPECT_TRUE(Call(kSetFocus, {Str("/box:second")}).BoolValue());
  EXPECT_EQ(p().input.textFocus, FieldObject(2));
  EXPECT_EQ(Indices(), (std::vector<int32_t>{0, 3, 3}));
  EXPECT_TRUE(Call(kSetFocus, {Str("first")}).BoolValue());
  EXPECT_EQ(p().input.textFocus, FieldObject(1));
  // The field that lost the focus keeps no selection.
  EXPECT_EQ(EditTextOf(FieldObject(2))->selectionBegin, 0);
  EXPECT_EQ(EditTextOf(FieldObject(2))->selectionEnd, 0);
  // A path that finds no field returns false and leaves the focus where it was.
  EXPECT_FALSE(Call(kSetFocus, {Str("nothing")}).BoolValue());
  EXPECT_EQ(p().input.textFocus, FieldObject(1));
}

TEST_F(SelectionTextFieldTest, TheCompositionStringNeedsAFocusedField) {
  Load(6, {{std::string("entry"), "", "abc"}});
  EXPECT_FALSE(CallNative(p(), &ImeNatives, kSetCompositionString, {Str("kana")}).result.BoolValue());
  // The refusal comes before the player is asked: this player accepts any string, so a call that
  // got through would have been recorded.
  EXPECT_TRUE(ime_->compositions.empty());
  ASSERT_TRUE(Call(kSetFocus, {Str("entry")}).BoolValue());
  EXPECT_TRUE(CallNative(p(), &ImeNatives, kSetCompositionString, {Str("kana")}).result.BoolValue());
  EXPECT_EQ(ime_->compositions, std::vector<std::string>{"kana"});
}

}  // namespace
}  // namespace vxm::test
