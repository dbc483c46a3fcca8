// The host's menu captions that a movie's custom context-menu items may not
// take: the edit menu's and the player menu's items without their '&'
// marks, compared ignoring case over the whole caption.
#include <gtest/gtest.h>

#include "core/memory/mem_alloc.h"
#include "host/win/dialogs/menu_captions.h"
#include "host/win/projector/projector_player.h"
#include "player/input/context_menu.h"

namespace vxm::test {
namespace {

// The marks are removed from the host's captions only: "Cu&t" from a movie does not match "Cut".
// Partial texts don't match either, neither "Cu" nor "Cut here", and an empty caption matches
// nothing.
TEST(MenuCaptions, ItemsMatchWithoutTheirMarksIgnoringCase) {
  ProjectorPlayer player(nullptr);
  ASSERT_TRUE(player.Init());
  struct Case {
    const char* caption;
    bool edit;
    bool playerMenu;
  } cases[] = {
      {"Cut", true, false},           {"cut", true, false},          {"SELECT ALL", true, false},
      {"Cu&t", false, false},         {"Cut here", false, false},    {"Cu", false, false},
      {"Medium", false, true},        {"med", false, false},         {"LOW", false, true},
      {"About Corvanta Vexil Player 8...", false, true},            {"Movie not loaded...", false, true},
      {"Quality", false, true},       {"Zoom In", false, true},      {"", false, false},
      {"\xC3\x9C" "ber", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuHasCaption(player, c.caption, kEditMenuCaptions), c.edit) << c.caption;
    EXPECT_EQ(MenuHasCaption(player, c.caption, kPlayerMenuCaptions), c.playerMenu) << c.caption;
    // The player's own check must agree with the two menus together: a caption is built in if
    // either one has it.
    EXPECT_EQ(player.IsBuiltInMenuCaption(c.caption), c.edit || c.playerMenu) << c.caption;
  }
  EXPECT_FALSE(MenuHasCaption(player, nullptr, kEditMenuCaptions));
}

// Only whole captions are refused, so "High" is turned down while "Highscores" is kept.
TEST(MenuCaptions, ACustomItemMayNotTakeAHostCaption) {
  ProjectorPlayer player(nullptr);
  ASSERT_TRUE(player.Init());
  struct Case {
    const char* caption;
    bool kept;
  } cases[] = {{"medium", false}, {"High", false}, {"Mediums", true}, {"Highscores", true}};
  for (const Case& c : cases) {
    ScriptValue caption = ScriptValue::Undefined();
    caption.SetStringCopy(player, c.caption, 8);
    // A refused caption comes back as null; a kept one is a buffer that the caller frees. The loop
    // passes both results to MemFree.
    char* shown = player.CheckMenuCaption(caption, nullptr, false);
    EXPECT_EQ(shown != nullptr, c.kept) << c.caption;
    MemFree(shown);
  }
}

}  // namespace
}  // namespace vxm::test
