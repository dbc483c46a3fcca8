// The settings panels inside the player: what the dialog shows from the
// stored settings and from its queries, and which panel it opens on.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/movie/sprite.h"
#include "player/player_globals.h"
#include "server/amf/script_method_call.h"
#include "server/settings/settings_dialog.h"
#include "server/settings/storage_services.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"
#include "tools/headless/headless_events.h"
#include "tools/headless/headless_player.h"

namespace vxm {
namespace {

class SettingsDialogPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folders_.path().empty());
    player_ = std::make_unique<tools::HeadlessPlayer>(&globals_, sink_);
    ASSERT_TRUE(player_->Init());
    const tools::Bytes movie = tools::FramesScriptMovie({"Stop\n"});
    ASSERT_TRUE(player_->PlayRootMovieBytes(movie.data(), movie.size(), "http://example.com/m.vxm"));
    player_->playing = true;
  }
  void TearDown() override {
    player_.reset();
    std::fclose(sink_);
  }

  SettingsManager& settings() { return StorageServices::Of(*player_)->settings; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player_->DoFrame(true);
  }
  // A variable of the dialog's timeline, "(none)" without one.
  std::string Shown(const char* name) {
    Sprite* dialog = player_->FindLevel(kSettingsDialogLevel);
    if (dialog == nullptr || dialog->scriptObject == nullptr) return "(no dialog)";
    PropEntry* entry = dialog->scriptObject->GetPropertyByName(*player_, name);
    return entry != nullptr ? ScriptValueText(*player_, entry->value) : std::string("(none)");
  }
  void Events(const std::string& lines) {
    size_t start = 0;
    while (start < lines.size()) {
      const size_t end = lines.find('\n', start);
      tools::HeadlessEvent event;
      std::string error;
      ASSERT_TRUE(tools::ParseEventLine(lines.substr(start, end - start), &event, &error)) << error;
      tools::ApplyEvent(*player_, event);
      start = end == std::string::npos ? lines.size() : end + 1;
    }
  }

  test::EnvironmentScope recording_{"VXM_AUDIO_IN", "null"};
  test::TempUserFolders folders_;
  PlayerGlobals globals_;
  std::FILE* sink_ = std::tmpfile();
  std::unique_ptr<tools::HeadlessPlayer> player_;
};

// No microphone chosen yet: the panel asks the player for the system's
// preferred recording device and shows it, without storing a choice.
TEST_F(SettingsDialogPanelsTest, TheMicrophonePanelShowsThePreferredDeviceUntilOneIsChosen) {
  settings().OpenSettings(2);
  Frames(2);
  EXPECT_EQ(Shown("title"), "Microphone");
  EXPECT_EQ(Shown("deviceName"), "Null Microphone");
  EXPECT_EQ(Shown("volumeText"), "50");
  EXPECT_EQ(ScriptValueText(*player_, settings().store.GetSetting("", "defaultmicrophone")), "");
}

TEST_F(SettingsDialogPanelsTest, AQueryObjectIsAnsweredInPlace) {
  ScriptValue query = ScriptValue::Undefined();
  ASSERT_TRUE(query.AssignNewObject(*player_));
  EXPECT_FALSE(settings().AnswerDialogQuery(query.Object())) << "asks nothing";
  query.Object()->PutStringByName(*player_, "query", "defaultmicrophone");
  ASSERT_TRUE(settings().AnswerDialogQuery(query.Object()));
  PropEntry* response = query.Object()->GetPropertyByName(*player_, "response");
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(ScriptValueText(*player_, response->value), "Null Microphone");
  query.Clear();
}

// A tab pressed is remembered: the settings opened without a panel come
// back to it. The dialog stands at (167, 131); the camera tab at (353, 163),
// Close at (217, 248).
TEST_F(SettingsDialogPanelsTest, TheSettingsOpenOnThePanelChosenLast) {
  settings().OpenSettings(1);
  Frames(2);
  EXPECT_EQ(Shown("title"), "Local Storage");
  Events("move 353 163\ndown\nup\n");
  EXPECT_EQ(Shown("title"), "Camera");
  Events("move 217 248\ndown\nup\n");
  Frames(2);
  EXPECT_EQ(Shown("title"), "(no dialog)");
  settings().OpenSettings(-1);
  Frames(2);
  EXPECT_EQ(Shown("title"), "Camera");
}

// Escape closes the panels and leaves the limit alone; the limit button
// (333, 248) steps it.
TEST_F(SettingsDialogPanelsTest, EscapeClosesTheStoragePanel) {
  const auto limit = [&] { return ScriptValueText(*player_, settings().store.GetSetting("example.com", "klimit")); };
  settings().OpenSettings(1);
  Frames(2);
  Events("move 5 5\nkey escape\n");
  Frames(2);
  EXPECT_EQ(Shown("title"), "(no dialog)");
  EXPECT_EQ(limit(), "100");
  settings().OpenSettings(1);
  Frames(2);
  Events("move 333 248\ndown\nup\n");
  EXPECT_EQ(limit(), "1024");
}

// The storage limit's slider, at (167, 131) + (17.5 + 30 i, 85) for the
// level i from never (0) to unlimited (6): a press takes the nearest level,
// the arrow keys step it.
TEST_F(SettingsDialogPanelsTest, TheStorageSliderSetsTheLimit) {
  const auto limit = [&] { return ScriptValueText(*player_, settings().store.GetSetting("example.com", "klimit")); };
  settings().OpenSettings(1);
  Frames(2);
  const struct {
    const char* events;
    const char* klimit;
    const char* label;
  } steps[] = {
      {"move 364 216\ndown\nup\n", "-2", "Limit: unlimited"},
      {"key left\n", "10240", "Limit: 10240 KB"},
      {"move 190 216\ndown\nup\n", "-1", "Limit: never"},
      {"key left\n", "-1", "Limit: never"},  // the end stays
      {"key right\nkey right\n", "10", "Limit: 10 KB"},
      {"move 280 212\ndown\nup\n", "100", "Limit: 100 KB"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.events);
    Events(step.events);
    EXPECT_EQ(limit(), step.klimit);
    EXPECT_EQ(Shown("rightLabel"), step.label);
  }
  // Each level is named under it.
  const char* const names[] = {"Never", "None", "10 KB", "100 KB", "1 MB", "10 MB", "Unlimited"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Shown(("level" + std::to_string(i)).c_str()), names[i]);
}

// Settings files of earlier runs keep their meaning: a limit, a camera and
// microphone answer and a volume stored by the player are what the next
// run's panels show.
TEST_F(SettingsDialogPanelsTest, ThePanelsShowWhatEarlierRunsStored) {
  ScriptValue limit = ScriptValue::Undefined(), gain = ScriptValue::Undefined();
  limit.AssignNumber(*player_, 1024);
  gain.AssignNumber(*player_, 80);
  settings().store.SetSetting("example.com", "klimit", limit, true);
  settings().store.SetSetting("example.com", "allow", ScriptValue::Bool(true), true);
  settings().store.SetSetting("example.com", "always", ScriptValue::Bool(true), true);
  settings().store.SetSetting("", "gain", gain, true);
  settings().store.Commit("example.com");
  TearDown();
  sink_ = std::tmpfile();
  SetUp();
  const struct {
    int panel;
    const char* variable;
    const char* shown;
  } cases[] = {{1, "rightLabel", "Limit: 1024 KB"}, {0, "mark0", "X"}, {0, "mark2", "X"}, {2, "volumeText", "80"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    settings().OpenSettings(c.panel);
    Frames(2);
    EXPECT_EQ(Shown(c.variable), c.shown);
    Events("move 217 248\ndown\nup\n");
    Frames(2);
  }
}

}  // namespace
}  // namespace vxm
