// The settings dialog speaks the system's language: its title, buttons and
// question in each language it knows, English for any other.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/movie/sprite.h"
#include "player/player_globals.h"
#include "server/script_method_call.h"
#include "server/settings_dialog.h"
#include "server/storage_services.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/server/script_movie.h"
#include "tests/server/temp_user_folders.h"
#include "tools/headless/headless_player.h"

namespace vxm {
namespace {

// The dialog's texts after it has shown the storage panel.
struct DialogTexts {
  std::string title, left, right;
};

// Plays one movie under the locale and returns the texts as strings of their own, since the player
// is gone by then. The checks are EXPECT_ because ASSERT_ needs a function returning void, so a
// missing dialog is tested for again before it is read.
DialogTexts ShowPanel(const char* locale) {
  // LC_ALL takes precedence over LANG and the other LC_ variables, so the machine's own language
  // has no say. It is set before the player is made.
  test::EnvironmentScope scope("LC_ALL", locale);
  test::TempUserFolders folders;
  PlayerGlobals globals;
  std::FILE* sink = std::tmpfile();
  auto player = std::make_unique<tools::HeadlessPlayer>(&globals, sink);
  DialogTexts texts;
  EXPECT_TRUE(player->Init());
  const tools::Bytes movie = test::ScriptMovie({"Stop\n"});
  EXPECT_TRUE(player->PlayRootMovieBytes(movie.data(), movie.size(), "http://example.com/m.vxm"));
  player->playing = true;
  StorageServices::Of(*player)->settings.OpenSettings(1);
  player->DoFrame(true);
  player->DoFrame(true);
  Sprite* dialog = player->FindLevel(kSettingsDialogLevel);
  EXPECT_NE(dialog, nullptr) << locale;
  if (dialog != nullptr && dialog->scriptObject != nullptr) {
    auto read = [&](const char* name) {
      PropEntry* entry = dialog->scriptObject->GetPropertyByName(*player, name);
      // A missing property reads as (none), which no case expects, so it cannot be mistaken for an
      // empty text.
      return entry != nullptr ? ScriptValueText(*player, entry->value) : std::string("(none)");
    };
    texts = {read("title"), read("leftLabel"), read("rightLabel")};
  }
  // The player was given sink, so it goes before the file is closed.
  player.reset();
  std::fclose(sink);
  return texts;
}

TEST(SettingsDialogLanguage, TheTextsFollowTheSystemLanguage) {
  struct Case {
    const char* locale;
    const char* title;
    const char* close;
  };
  // The two zh rows differ, so the region counts there and not only the language; sv_SE must give
  // the same English as C.
  const Case cases[] = {
      {"C", "Local Storage", "Close"},
      {"fr_FR.UTF-8", "Stockage local", "Fermer"},
      {"de_DE.UTF-8", "Lokaler Speicher", "Schlie\u00dfen"},
      {"ja_JP.UTF-8", "\u30ed\u30fc\u30ab\u30eb\u8a18\u61b6\u9818\u57df", "\u9589\u3058\u308b"},
      {"zh_TW.UTF-8", "\u672c\u6a5f\u5132\u5b58\u7a7a\u9593", "\u95dc\u9589"},
      {"zh_CN.UTF-8", "\u672c\u5730\u5b58\u50a8", "\u5173\u95ed"},
      {"sv_SE.UTF-8", "Local Storage", "Close"},  // a language it does not speak
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const DialogTexts texts = ShowPanel(c.locale);
    EXPECT_EQ(texts.title, c.title);
    EXPECT_EQ(texts.left, c.close);
  }
}

}  // namespace
}  // namespace vxm
