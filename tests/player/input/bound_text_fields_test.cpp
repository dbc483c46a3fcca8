// Deferred updates of text fields bound to changed variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/name_map.h"
#include "core/script/script_string.h"
#include "core/memory/mem_alloc.h"
#include "player/player.h"

namespace vxm::test {
namespace {

class RecordingField : public BoundTextField {
 public:
  void ShowVariableText(Player& player, ScriptString* text) override {
    char* narrow = text->ToNarrowCopy();
    shown.push_back(narrow != nullptr ? narrow : "?");
    MemFree(narrow);
    // A field that changes a variable while it updates waits for the next pass.
    if (reenter) player.UpdateBoundTextFields();
  }
  std::vector<std::string> shown;
  bool reenter = false;
};

class BoundTextFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(player_.Init()); }
  void Change(const char* name, ScriptValue value) {
    ScriptValue n = player_.InternNarrow(name, 8);
    ASSERT_TRUE(player_.changedVariables()->Insert(n.String(), value, true));
  }
  PlayerGlobals globals_;
  Player player_{&globals_};
};

TEST_F(BoundTextFieldsTest, EveryFieldOfAChangedVariableShowsItsText) {
  RecordingField a, b, other;
  ASSERT_TRUE(player_.textBindings.Add("_level0:score", &a));
  ASSERT_TRUE(player_.textBindings.Add("_level0:score", &b));
  ASSERT_TRUE(player_.textBindings.Add("_level0:lives", &other));
  ScriptValue seven = ScriptValue::InlineInt(7);
  Change("_level0:score", seven);
  Change("_level0:unbound", ScriptValue::Bool(true));
  player_.UpdateBoundTextFields();
  EXPECT_EQ(a.shown, std::vector<std::string>{"7"});
  EXPECT_EQ(b.shown, std::vector<std::string>{"7"});
  EXPECT_TRUE(other.shown.empty());
  EXPECT_EQ(player_.changedVariables()->count(), 0u);
  // Nothing changed since: the next pass shows nothing.
  player_.UpdateBoundTextFields();
  EXPECT_EQ(a.shown.size(), 1u);
}

TEST_F(BoundTextFieldsTest, APassDoesNotRunInsideItself) {
  RecordingField field;
  field.reenter = true;
  ASSERT_TRUE(player_.textBindings.Add("_level0:v", &field));
  Change("_level0:v", ScriptValue::Bool(false));
  player_.UpdateBoundTextFields();
  EXPECT_EQ(field.shown, std::vector<std::string>{"false"});
  EXPECT_EQ(player_.boundFieldUpdateDepth, 0);
}

}  // namespace
}  // namespace vxm::test
