// The settings dialog speaks the system's language: its title, buttons and
// question in each language it knows, English for any other.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/movie/sprite.h"
#include "player/player_globals.h"
#include "player/security/security_scopes.h"
#include "server/amf/script_method_call.h"
#include "server/settings/settings_dialog.h"
#include "server/settings/storage_services.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"
#include "tools/headless/headless_player.h"

namespace vxm {
namespace {

// The dialog's texts after it has shown the storage panel, or the question
// `ask` puts to it.
struct DialogTexts {
  // All stay empty when the dialog never appeared; a single variable that the dialog lacks reads
  // "(none)".
  std::string title, left, right, message;
  std::string largest;  // the storage slider's last level
};

// Builds a whole player for one locale, lets it show the dialog, and copies the texts out before
// everything is torn down. Each call has its own folder and globals, so no stored setting or
// language carries over from the previous case. Without `ask` it opens the storage panel.
DialogTexts ShowPanel(const char* locale, const std::function<void(Player&)>& ask = {}) {
  // Set before the player exists, so the locale already holds whenever the language is looked up.
  // LC_ALL overrides LANG and the other LC_ variables, so the machine's own locale has no say.
  test::EnvironmentScope scope("LC_ALL", locale);
  test::TempUserFolders folders;
  PlayerGlobals globals;
  std::FILE* sink = std::tmpfile();
  auto player = std::make_unique<tools::HeadlessPlayer>(&globals, sink);
  DialogTexts texts;
  EXPECT_TRUE(player->Init());
  const tools::Bytes movie = tools::FramesScriptMovie({"Stop\n"});
  EXPECT_TRUE(player->PlayRootMovieBytes(movie.data(), movie.size(), "http://example.com/m.vxm"));
  player->playing = true;
  if (ask) {
    ask(*player);
  } else {
    StorageServices::Of(*player)->settings.OpenSettings(1);
  }
  player->DoFrame(true);
  // Two frames pass before the texts are read, to give the queued request time to be shown and the
  // dialog's script time to set its variables.
  player->DoFrame(true);
  Sprite* dialog = player->FindLevel(kSettingsDialogLevel);
  EXPECT_NE(dialog, nullptr) << locale;
  // The EXPECT above does not stop the function, so a missing dialog must be caught here before it
  // is used.
  if (dialog != nullptr && dialog->scriptObject != nullptr) {
    auto read = [&](const char* name) {
      PropEntry* entry = dialog->scriptObject->GetPropertyByName(*player, name);
      return entry != nullptr ? ScriptValueText(*player, entry->value) : std::string("(none)");
    };
    // Filled by position, so this order must follow the declaration of DialogTexts: four texts,
    // then "level6", the last of the slider's levels 0 to 6, as `largest`.
    texts = {read("title"), read("leftLabel"), read("rightLabel"), read("message"), read("level6")};
  }
  // The player was given the sink, so it has to go before the file is closed. The texts are copies
  // and outlast it.
  player.reset();
  std::fclose(sink);
  return texts;
}

TEST(SettingsDialogLanguage, TheTextsFollowTheSystemLanguage) {
  struct Case {
    const char* locale;
    const char* title;
    const char* close;
    const char* unlimited;
  };
  // The two Chinese rows expect different texts, so the region counts there and not just the "zh"
  // before it. The escapes keep the source plain ASCII.
  const Case cases[] = {
      {"C", "Local Storage", "Close", "Unlimited"},
      {"fr_FR.UTF-8", "Stockage local", "Fermer", "Illimit\u00e9"},
      {"de_DE.UTF-8", "Lokaler Speicher", "Schlie\u00dfen", "Unbegrenzt"},
      {"ja_JP.UTF-8", "\u30ed\u30fc\u30ab\u30eb\u8a18\u61b6\u9818\u57df", "\u9589\u3058\u308b",
       "\u7121\u5236\u9650"},
      {"zh_TW.UTF-8", "\u672c\u6a5f\u5132\u5b58\u7a7a\u9593", "\u95dc\u9589", "\u7121\u9650\u5236"},
      {"zh_CN.UTF-8", "\u672c\u5730\u5b58\u50a8", "\u5173\u95ed", "\u65e0\u9650\u5236"},
      {"sv_SE.UTF-8", "Local Storage", "Close", "Unlimited"},  // a language it does not speak
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const DialogTexts texts = ShowPanel(c.locale);
    EXPECT_EQ(texts.title, c.title);
    EXPECT_EQ(texts.left, c.close);
    // This text comes from the slider and not from a button, so it shows that the panel's inner
    // labels are translated too.
    EXPECT_EQ(texts.largest, c.unlimited);
  }
}

// The product download's page speaks the same languages.
TEST(SettingsDialogLanguage, TheProductPageFollowsTheSystemLanguage) {
  struct Case {
    const char* locale;
    const char* title;
    const char* install;
    const char* cancel;
    // Null where the exact sentence is not compared; the looser checks at the end of the loop
    // still cover such a row.
    const char* message;
  };
  const Case cases[] = {
      {"C", "Download", "Install", "Cancel",
       "example.com offers to install Helper on your computer. It is checked before it is installed."},
      {"fr_FR.UTF-8", "T\u00e9l\u00e9chargement", "Installer", "Annuler",
       "example.com propose d'installer Helper sur votre ordinateur. Il est v\u00e9rifi\u00e9 avant d'\u00eatre "
       "install\u00e9."},
      {"de_DE.UTF-8", "Download", "Installieren", "Abbrechen",
       "example.com bietet an, Helper auf Ihrem Computer zu installieren. Es wird vor der Installation "
       "gepr\u00fcft."},
      {"it_IT.UTF-8", "Download", "Installa", "Annulla",
       "example.com propone di installare Helper sul computer. Viene verificato prima dell'installazione."},
      {"es_ES.UTF-8", "Descarga", "Instalar", "Cancelar",
       "example.com ofrece instalar Helper en su equipo. Se comprueba antes de instalarlo."},
      {"ko_KR.UTF-8", "\ub2e4\uc6b4\ub85c\ub4dc", "\uc124\uce58", "\ucde8\uc18c", nullptr},
      {"zh_CN.UTF-8", "\u4e0b\u8f7d", "\u5b89\u88c5", "\u53d6\u6d88", nullptr},
      {"zh_TW.UTF-8", "\u4e0b\u8f09", "\u5b89\u88dd", "\u53d6\u6d88", nullptr},
      {"ja_JP.UTF-8", "\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9", "\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb",
       "\u30ad\u30e3\u30f3\u30bb\u30eb", nullptr},
  };
  // Puts the question to the dialog directly, without going through the settings queue. The
  // object's "mode" of 3 picks the download page, and "domain" and "name" are the words that
  // reappear in its message: "example.com offers to install Helper". A failed ASSERT leaves only
  // this lambda, after which ShowPanel carries on.
  const auto ask = [](Player& player) {
    SystemScriptScope scope(player);  // as the settings ask
    ScriptValue input = ScriptValue::Undefined();
    ASSERT_TRUE(input.AssignNewObject(player));
    input.Object()->PutNumberByName(player, "mode", 3);
    input.Object()->PutStringByName(player, "domain", "example.com");
    input.Object()->PutStringByName(player, "name", "Helper");
    ASSERT_NE(ShowSettingsDialog(player, input.Object()), nullptr);
    input.Clear();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const DialogTexts texts = ShowPanel(c.locale, ask);
    EXPECT_EQ(texts.title, c.title);
    EXPECT_EQ(texts.left, c.install);
    EXPECT_EQ(texts.right, c.cancel);
    if (c.message != nullptr) {
      EXPECT_EQ(texts.message, c.message);
    }
    // The page's own words, not the English ones.
    if (std::string(c.locale) != "C") {
      // "offers" occurs in the English sentence and in none of the translations listed above, so
      // finding it would mean the message fell back to English.
      EXPECT_EQ(texts.message.find("offers"), std::string::npos);
    }
    // Every language starts its sentence with the domain, hence position 0. This also catches an
    // empty message, which would pass the check for "offers": there find gives npos, not 0.
    EXPECT_EQ(texts.message.find("example.com"), 0u);
    EXPECT_NE(texts.message.find("Helper"), std::string::npos);
  }
}

}  // namespace
}  // namespace vxm
