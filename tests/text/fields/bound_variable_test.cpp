// Text fields bound to script variables in a playing movie: the record's
// text creates the variable, a script's write shows in every bound field at
// the next update, an edit of the field writes the variable, paths that
// name another clip, renames of that clip, deletes and the variable's
// `scroll`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/key_event.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/player/recording_host_player.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/edit_text.h"
#include "tools/lib/action_assembler.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;

// One bound field of the test movie: its variable, record text and depth
// (inside the clip "box" at depth 10 when inBox).
struct FieldSpec {
  std::string variable;
  std::optional<std::string> initialText;
  uint16_t depth = 1;
  bool inBox = false;
  uint16_t flags = 0x0100;  // embedded font
};

class BoundVariableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_ = new RecordingHostPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  void TearDown() override { delete player_; }

  // A movie of the version: font 1, the fields, an empty clip "box" (id 20)
  // holding the fields marked inBox, then one frame per action block (the
  // first frame has none); the last frame stops.
  void Play(int version, const std::vector<FieldSpec>& fields, const std::vector<tools::Bytes>& frames) {
    MovieBuilder b(version);
    b.FrameRate(0);
    b.tags().Tag(tools::EncodeFontWithLayout(BoxFontRecord(DefaultFont(), 1)));
    // The clip comes first, so that paths through it resolve when the
    // fields are placed.
    tools::TagStream box;
    std::vector<tools::EncodedTag> top;
    uint16_t id = 2;
    for (const FieldSpec& spec : fields) {
      tools::TextField f;
      f.id = id;
      f.bounds = {0, 4000, 0, 400, -1};
      f.flags = spec.flags | (spec.initialText ? 0x0080 : 0);
      f.fontId = 1;
      f.variableName = spec.variable;
      f.initialText = spec.initialText;
      b.tags().Tag(tools::EncodeTextField(f));
      tools::Placement p;
      p.characterId = id;
      p.depth = spec.depth;
      if (spec.inBox) {
        box.Tag(tools::EncodePlacement(p));
      } else {
        top.push_back(tools::EncodePlacement(p));
      }
      ++id;
    }
    box.FrameEnd();
    b.tags().Tag(tools::EncodeSprite(20, box));
    tools::Placement clip;
    clip.characterId = 20;
    clip.depth = 10;
    clip.name = std::string("box");
    b.tags().Tag(tools::EncodePlacement(clip));
    for (const tools::EncodedTag& t : top) b.tags().Tag(t);
    b.tags().FrameEnd();
    for (size_t i = 0; i < frames.size(); ++i) {
      ActionAssembler a;
      a.Raw(frames[i]);
      if (i + 1 == frames.size()) a.Op("OpStop");
      b.tags().Tag(tools::EncodeFrameActions(a.End().Finish()));
      b.tags().FrameEnd();
    }
    bytes_ = b.Build();
    Sprite* s = player_->levelZero();
    s->PushMovieBytes(bytes_.data(), bytes_.size());
    ASSERT_EQ(s->GotoFrame(0, false), 0);
    player_->now = 100;
    player_->StartFrameClock();
  }
  // One frame of the driver.
  void Frame() {
    ++player_->now;
    player_->DoFrame(true);
  }

  DisplayObject* Root() { return player_->levelZero()->displayObject; }
  DisplayObject* Box() { return FindDepth(Root(), 10); }
  static DisplayObject* FindDepth(DisplayObject* parent, int32_t depth) {
    for (DisplayObject* o = parent != nullptr ? parent->firstChild : nullptr; o != nullptr; o = o->next) {
      if (o->depth == depth) return o;
    }
    return nullptr;
  }
  EditText* FieldAt(int32_t depth, bool inBox = false) {
    return EditTextOf(FindDepth(inBox ? Box() : Root(), depth));
  }
  static std::string Text(EditText* field) {
    if (field == nullptr) return "<no field>";
    char* text = field->GetValueText();
    std::string out = text != nullptr ? text : "<null>";
    MemFree(text);
    return out;
  }
  // A variable by path from level 0 ("<none>" when it does not exist).
  std::string Variable(const char* path) {
    char* text = GetVariableAsCStringByCName(*player_, player_->levelZero(), path);
    std::string out = text != nullptr ? text : "<none>";
    MemFree(text);
    return out;
  }

  // name = value (both strings) as actions.
  static tools::Bytes Assign(const std::string& name, const std::string& value) {
    return ActionAssembler().Push({PushItem::String(name), PushItem::String(value)}).Op("OpWriteVariable").Finish();
  }
  // object.member = value, the object read as a variable.
  static tools::Bytes AssignMember(const std::string& object, const std::string& member, const std::string& value) {
    return ActionAssembler()
        .Push(PushItem::String(object))
        .Op("OpReadVariable")
        .Push({PushItem::String(member), PushItem::String(value)})
        .Op("OpWriteMember")
        .Finish();
  }
  static void SetFieldText(EditText* field, const std::u16string& text) {
    ASSERT_TRUE(field->ReplaceAllText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size())));
  }

  PlayerGlobals globals_;
  RecordingHostPlayer* player_ = nullptr;
  tools::Bytes bytes_;
};

TEST_F(BoundVariableTest, TheRecordTextCreatesAMissingVariable) {
  Play(6, {{"score", std::string("init"), 1}}, {});
  EditText* field = FieldAt(1);
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field->boundPath, "_level0:score");
  EXPECT_EQ(Text(field), "init");
  EXPECT_EQ(Variable("score"), "init");
}

TEST_F(BoundVariableTest, AnExistingVariableWinsOverTheRecordText) {
  // The second field of the same variable finds it made by the first.
  Play(6, {{"score", std::string("first"), 1}, {"score", std::string("second"), 2}}, {});
  EXPECT_EQ(Text(FieldAt(1)), "first");
  EXPECT_EQ(Text(FieldAt(2)), "first");
  EXPECT_EQ(Variable("score"), "first");
}

TEST_F(BoundVariableTest, AScriptWriteShowsInEveryBoundFieldAfterTheFrame) {
  Play(6, {{"score", std::nullopt, 1}, {"score", std::nullopt, 2}, {"lives", std::nullopt, 3}},
       {Assign("score", "42"), Assign("score", "43")});
  EditText* a = FieldAt(1);
  EditText* b = FieldAt(2);
  EditText* other = FieldAt(3);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Text(a), "");
  Frame();
  EXPECT_EQ(Text(a), "42");
  EXPECT_EQ(Text(b), "42");
  EXPECT_EQ(Text(other), "");
  Frame();
  EXPECT_EQ(Text(a), "43");
  EXPECT_EQ(Text(b), "43");
}

TEST_F(BoundVariableTest, NumbersAndLineEndsReachTheFieldAsText) {
  tools::Bytes number = ActionAssembler().Push({PushItem::String("v"), PushItem::Integer(12)}).Op("OpWriteVariable").Finish();
  Play(6, {{"v", std::nullopt, 1, false, 0x0100 | 0x0020}}, {number, Assign("v", "a\rb")});
  Frame();
  EXPECT_EQ(Text(FieldAt(1)), "12");
  Frame();
  EXPECT_EQ(FieldAt(1)->lineCount, 2);
  EXPECT_EQ(Text(FieldAt(1)), "a\rb");
}

TEST_F(BoundVariableTest, TypingWritesTheVariableAndTheNextUpdateKeepsTheCaret) {
  Play(6, {{"name", std::string("ab"), 1, false, 0x0100}}, {{}});
  DisplayObject* object = FindDepth(Root(), 1);
  EditText* field = EditTextOf(object);
  ASSERT_NE(field, nullptr);
  player_->SetFocusWithRect(object);
  ASSERT_EQ(player_->input.textFocus, object);
  field->SetSelection(2, 2, true);
  KeyEvent key;
  key.code = 'c';
  EXPECT_EQ(player_->TypeIntoFocusedField(key), 1);
  EXPECT_EQ(Text(field), "abc");
  EXPECT_EQ(Variable("name"), "abc");
  // The write comes back as a change of the variable: the same text leaves
  // the field and its caret alone.
  Frame();
  EXPECT_EQ(Text(field), "abc");
  EXPECT_EQ(field->selectionBegin, 3);
  EXPECT_EQ(field->selectionEnd, 3);
}

TEST_F(BoundVariableTest, APathInTheNameBindsTheVariableOfAnotherClip) {
  Play(6, {{"box.v", std::string("x"), 1}, {"/box:v", std::nullopt, 2}}, {AssignMember("box", "v", "set")});
  EditText* dotted = FieldAt(1);
  EditText* slashed = FieldAt(2);
  ASSERT_NE(dotted, nullptr);
  EXPECT_STREQ(dotted->boundPath, "_level0/box:v");
  EXPECT_STREQ(slashed->boundPath, "_level0/box:v");
  EXPECT_EQ(Variable("box.v"), "x");
  Frame();
  EXPECT_EQ(Text(dotted), "set");
  EXPECT_EQ(Text(slashed), "set");
}

TEST_F(BoundVariableTest, ARenamedClipsFieldsFollowTheNewPath) {
  Play(6, {{"v", std::string("start"), 1, true}},
       {AssignMember("box", "_name", "crate"), AssignMember("crate", "v", "after")});
  EditText* field = FieldAt(1, true);
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field->boundPath, "_level0/box:v");
  Frame();
  EXPECT_STREQ(field->boundPath, "_level0/crate:v");
  EXPECT_EQ(player_->textBindings.First("_level0/box:v"), nullptr);
  EXPECT_EQ(player_->textBindings.First("_level0/crate:v"), static_cast<BoundTextField*>(field));
  EXPECT_EQ(Text(field), "start");
  Frame();
  EXPECT_EQ(Text(field), "after");
  // The field's edits go to the renamed clip's variable.
  SetFieldText(field, u"typed");
  field->UpdateBoundVariable();
  EXPECT_EQ(Variable("crate.v"), "typed");
}

TEST_F(BoundVariableTest, ANewVariableNameShowsThatVariableAtOnce) {
  Play(6, {{"a", std::string("one"), 1}, {"b", std::string("two"), 2}}, {});
  EditText* field = FieldAt(1);
  field->SetVariableName("b");
  EXPECT_STREQ(field->boundPath, "_level0:b");
  EXPECT_EQ(Text(field), "two");
  EXPECT_EQ(player_->textBindings.First("_level0:a"), nullptr);
}

TEST_F(BoundVariableTest, DeletingTheVariableEmptiesItsFields) {
  tools::Bytes del = ActionAssembler().Push(PushItem::String("v")).Op("OpDeleteVariable").Op("OpDrop").Finish();
  Play(6, {{"v", std::string("full"), 1}}, {del});
  EXPECT_EQ(Text(FieldAt(1)), "full");
  Frame();
  EXPECT_EQ(Text(FieldAt(1)), "");
  EXPECT_EQ(Variable("v"), "<none>");
}

TEST_F(BoundVariableTest, TheBindingCountFollowsTheFields) {
  Play(6, {{"a", std::nullopt, 1}, {"b", std::nullopt, 2}, {"", std::nullopt, 3}}, {});
  EXPECT_EQ(player_->boundVariableCount, 2u);
  FieldAt(1)->SetVariableName("");
  EXPECT_EQ(player_->boundVariableCount, 1u);
  EXPECT_STREQ(FieldAt(1)->boundPath, "");
  ASSERT_NE(player_->displayList().RemoveAtDepth(Root(), 2), nullptr);
  EXPECT_EQ(player_->boundVariableCount, 0u);
}

TEST_F(BoundVariableTest, TheBindingScrollsTheFieldByLines) {
  Play(6, {{"v", std::nullopt, 1, false, 0x0100 | 0x0020}}, {Assign("v", "a\rb\rc\rd\re\rf")});
  EditText* field = FieldAt(1);
  ASSERT_NE(field, nullptr);
  Frame();
  ASSERT_EQ(field->lineCount, 6);
  BoundTextField* bound = player_->textBindings.First(field->boundPath);
  ASSERT_EQ(bound, static_cast<BoundTextField*>(field));
  // One line shows at a time: the last line can come first.
  EXPECT_EQ(bound->MaxScrollLine(), 5);
  EXPECT_EQ(bound->ScrollLine(), 0);
  bound->SetScrollLine(*player_, 2);
  EXPECT_EQ(field->scroll, 2);
  EXPECT_EQ(bound->ScrollLine(), 2);
  bound->SetScrollLine(*player_, 40);
  EXPECT_EQ(field->scroll, 5);
  bound->SetScrollLine(*player_, -3);
  EXPECT_EQ(field->scroll, 0);
}

// `v.scroll = n` and reads of `v.scroll` and `v.maxscroll` from script reach
// the field bound to v: the variable's value carries the variable to the
// member operation, and the value itself stays as it was.
TEST_F(BoundVariableTest, ScriptScrollsTheFieldThroughItsVariable) {
  // target = v.member, read as variables.
  auto readMember = [](const std::string& target, const std::string& member) {
    return ActionAssembler()
        .Push({PushItem::String(target), PushItem::String("v")})
        .Op("OpReadVariable")
        .Push(PushItem::String(member))
        .Op("OpReadMember")
        .Op("OpWriteVariable")
        .Finish();
  };
  for (int version : {6, 7}) {
    tools::Bytes scroll = AssignMember("v", "scroll", "3");
    tools::Bytes reads = readMember("s", "scroll");
    tools::Bytes max = readMember("m", "maxscroll");
    scroll.insert(scroll.end(), reads.begin(), reads.end());
    scroll.insert(scroll.end(), max.begin(), max.end());
    Play(version, {{"v", std::nullopt, 1, false, 0x0100 | 0x0020}}, {Assign("v", "a\rb\rc\rd\re\rf"), scroll});
    EditText* field = FieldAt(1);
    ASSERT_NE(field, nullptr);
    Frame();
    ASSERT_EQ(field->lineCount, 6) << version;
    EXPECT_EQ(field->scroll, 0) << version;
    Frame();
    EXPECT_EQ(field->scroll, 2) << version << ": scroll 3 shows the third line first";
    EXPECT_EQ(Variable("s"), "3") << version;
    EXPECT_EQ(Variable("m"), "6") << version;
    EXPECT_EQ(Variable("v"), "a\rb\rc\rd\re\rf") << version;
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace vxm::test
