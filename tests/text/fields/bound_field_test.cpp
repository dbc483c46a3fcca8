// Fields bound to variables in a full player: registration under the
// variable's absolute path, the text written back into the variable, and
// unbinding when the field's object goes.
#include <gtest/gtest.h>

#include <string>

#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/edit_text.h"

namespace vxm::test {
namespace {

// Plays a one-field movie in a full player and checks that the player's table of bindings agrees
// with the path the field itself holds. Play builds the movie around the given variable name,
// starts it and returns the live field, or null when nothing was placed. The tests then look the
// field up by its path, and Variable reads the script side back for comparison. SetUp has to
// initialise the player before Play can run.
class BoundFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(player_.Init()); }

  EditText* Play(const std::string& variable) {
    MovieBuilder b(6);
    tools::FontWithLayout font;
    font.id = 1;
    font.flags = 0x80;
    font.name = "Box";
    font.glyphs = {BoxGlyph('a', 512)};
    b.tags().Tag(tools::EncodeFontWithLayout(font));
    tools::TextField f;
    f.id = 2;
    f.bounds = {0, 2000, 0, 400, -1};
    f.flags = 0x0100;
    f.fontId = 1;
    f.variableName = variable;
    b.tags().Tag(tools::EncodeTextField(f));
    tools::Placement p;
    p.characterId = 2;
    p.depth = 1;
    b.tags().Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
    file_ = b.Build();
    if (!player_.PlayRootMovieBytes(file_.data(), file_.size())) return nullptr;
    DisplayObject* root = player_.levelZero()->displayObject;
    // The movie places a single object, so the first child of level 0 is the field.
    return root != nullptr && root->firstChild != nullptr ? EditTextOf(root->firstChild) : nullptr;
  }
  // The returned text is copied and then released with MemFree; a null result becomes a marker
  // string, so a missing variable differs from an empty one.
  std::string Variable(const char* name) {
    char* text = GetVariableAsCStringByCName(player_, player_.levelZero(), name);
    std::string out = text != nullptr ? text : "<none>";
    MemFree(text);
    return out;
  }

  // Members are destroyed in reverse order, so the globals outlive the player that holds their
  // address.
  PlayerGlobals globals_;
  Player player_{&globals_};
  tools::Bytes file_;
};

TEST_F(BoundFieldTest, FieldRegistersUnderItsPathAndWritesItsText) {
  EditText* field = Play("score");
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->boundPath, nullptr);
  ASSERT_STRNE(field->boundPath, "");
  EXPECT_EQ(player_.textBindings.First(field->boundPath), static_cast<BoundTextField*>(field));
  const std::u16string text = u"a\naa";
  ASSERT_TRUE(field->ReplaceAllText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size())));
  field->UpdateBoundVariable();
  // The line feed put into the field reaches the variable as a carriage return.
  EXPECT_EQ(Variable("score"), "a\raa");
  // A new name moves the registration.
  const std::string oldPath = field->boundPath;
  // The old path was copied first, because this call changes boundPath.
  field->SetVariableName("other");
  EXPECT_EQ(player_.textBindings.First(oldPath.c_str()), nullptr);
  EXPECT_EQ(player_.textBindings.First(field->boundPath), static_cast<BoundTextField*>(field));
  // The object goes: so does the registration.
  const std::string path = field->boundPath;
  ASSERT_NE(player_.displayList().RemoveAtDepth(player_.levelZero()->displayObject, 1), nullptr);
  EXPECT_EQ(field->displayObject, nullptr);
  EXPECT_EQ(player_.textBindings.First(path.c_str()), nullptr);
}

TEST_F(BoundFieldTest, UnboundFieldsWriteNothing) {
  EditText* field = Play("");
  ASSERT_NE(field, nullptr);
  // An unbound field holds an empty path, not a null one.
  EXPECT_STREQ(field->boundPath, "");
  EXPECT_EQ(player_.textBindings.Count(), 0u);
  field->UpdateBoundVariable();
}

}  // namespace
}  // namespace vxm::test
