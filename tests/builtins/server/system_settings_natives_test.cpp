// System.showSettings and System.exactSettings: the settings page, panel
// requests and the remembered panel, and the root movie's exact-domain
// setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "server/settings/storage_services.h"
#include "builtins/server/system_settings_natives.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"

namespace vxm {
namespace {

class BrowserRecorder : public Player {
 public:
  using Player::Player;
  int OpenUrlInBrowser(const char* url, const char* target, const uint8_t*, int32_t, int, int) override {
    opened.push_back(std::string(url) + " " + (target != nullptr ? target : ""));
    return 1;
  }
  std::vector<std::string> opened;
};

class SystemSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folders_.path().empty());
    player_ = new BrowserRecorder(&globals_);
    ASSERT_TRUE(player_->Init());
    const tools::Bytes movie = tools::FramesScriptMovie({"Stop\n"});
    ASSERT_TRUE(player_->PlayRootMovieBytes(movie.data(), movie.size(), "http://example.com/m.vxm"));
    player_->playing = true;
  }
  void TearDown() override { delete player_; }

  // The native's result, with the arguments given.
  ScriptValue Call(int method, std::vector<ScriptValue> args = {}) {
    NativeCall call{player_, nullptr, int32_t(args.size()), args.data(), false, ScriptValue::Undefined(),
                    ScriptValue::Undefined(), method};
    SystemSettingsNatives(&call);
    return call.result;
  }
  ScriptValue Number(double d) {
    ScriptValue v = ScriptValue::Undefined();
    v.SetNumber(*player_, d);
    return v;
  }
  SettingsManager& settings() { return StorageServices::Of(*player_)->settings; }

  test::TempUserFolders folders_;
  PlayerGlobals globals_;
  BrowserRecorder* player_ = nullptr;
};

TEST_F(SystemSettingsTest, PanelFourIsTheSettingsPage) {
  Call(0, {Number(4)});
  player_->DoFrame(false);
  EXPECT_EQ(player_->opened, (std::vector<std::string>{"http://www.vexil.invalid/go/player_settings_en _blank"}));
  EXPECT_TRUE(settings().requests().empty());
}

TEST_F(SystemSettingsTest, OtherPanelsQueueOneSettingsRequestAndAreRemembered) {
  Call(0, {Number(1)});
  ASSERT_EQ(settings().requests().size(), 1u);
  EXPECT_EQ(settings().requests()[0].kind, SettingsRequest::kPanel);
  EXPECT_EQ(ValueToNumber(*player_, settings().store.GetSetting("", "panel")), 1);
  // Another panel while one is asked for: remembered, not asked twice.
  Call(0, {Number(2)});
  EXPECT_EQ(settings().requests().size(), 1u);
  EXPECT_EQ(ValueToNumber(*player_, settings().store.GetSetting("", "panel")), 2);
  // A panel out of range opens the remembered one.
  Call(0, {Number(7)});
  EXPECT_EQ(ValueToNumber(*player_, settings().store.GetSetting("", "panel")), 2);
  // No dialog can be shown here: the request goes unanswered, then away.
  settings().ServiceDialog();
  settings().ServiceDialog();
  EXPECT_TRUE(settings().requests().empty());
  EXPECT_TRUE(player_->opened.empty());
  // The camera and microphone question is asked again only after a denial.
  EXPECT_FALSE(Call(0, {Number(-2)}).BoolValue());
}

TEST_F(SystemSettingsTest, MinusTwoAsksADeniedCaptureQuestionAgain) {
  SecurityContext* root = &player_->levelZero()->security;
  auto privacyRequests = [&] {
    int n = 0;
    for (const SettingsRequest& r : settings().requests()) n += r.kind == SettingsRequest::kPrivacy;
    return n;
  };
  settings().UseScriptedAnswers(true);
  settings().IsCaptureDenied(root, true);
  settings().ServiceDialog();
  ASSERT_TRUE(settings().AnswerShownRequest("0"));
  settings().ServiceDialog();  // the answered question goes
  ASSERT_EQ(settings().privacyState(), 2);
  EXPECT_EQ(privacyRequests(), 0);
  EXPECT_TRUE(Call(0, {Number(-2)}).BoolValue());
  EXPECT_EQ(settings().privacyState(), 1);
  EXPECT_EQ(privacyRequests(), 1);
  // Asked, not yet answered: nothing to ask again.
  EXPECT_FALSE(Call(0, {Number(-2)}).BoolValue());
  EXPECT_EQ(privacyRequests(), 1);
  settings().ServiceDialog();
  ASSERT_TRUE(settings().AnswerShownRequest("1"));
  EXPECT_EQ(settings().privacyState(), 3);
  EXPECT_FALSE(Call(0, {Number(-2)}).BoolValue());  // allowed: stays so
  EXPECT_EQ(settings().privacyState(), 3);
  // A standing denial of the domain decides again without a question.
  settings().Reset();
  settings().store.InitDomain("example.com");
  settings().store.SetSetting("example.com", "always", ScriptValue::Bool(true), true);
  settings().store.SetSetting("example.com", "allow", ScriptValue::Bool(false), true);
  EXPECT_TRUE(settings().IsCaptureDenied(root, true));
  ASSERT_EQ(settings().privacyState(), 2);
  EXPECT_FALSE(Call(0, {Number(-2)}).BoolValue());
  EXPECT_EQ(settings().privacyState(), 2);
  EXPECT_EQ(privacyRequests(), 0);
}

TEST_F(SystemSettingsTest, ExactSettingsAreTheRootMoviesUntilUsed) {
  const bool initial = Call(1).BoolValue();
  Call(2, {ScriptValue::Bool(!initial)});
  EXPECT_EQ(Call(1).BoolValue(), !initial);
  Call(2, {Number(initial ? 1 : 0)});
  EXPECT_EQ(Call(1).BoolValue(), initial);
  // Once the domain name was used for stored data the setting stays.
  settings().GetStorageLimit(&player_->levelZero()->security);
  Call(2, {ScriptValue::Bool(!initial)});
  EXPECT_EQ(Call(1).BoolValue(), initial);
}

}  // namespace
}  // namespace vxm
