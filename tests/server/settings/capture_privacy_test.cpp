// The camera and microphone decision: the administrator's switch, the one
// question per domain, this run's answer and the domain's standing answer.
#include <gtest/gtest.h>

#include "core/script/conversions.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "server/settings/storage_services.h"
#include "tests/server/served_movie_test.h"

namespace vxm {
namespace {

class CapturePrivacyTest : public test::ServedMovieTest {
 protected:
  SettingsManager& settings() { return StorageServices::Of(*player_)->settings; }
  int PrivacyRequests() {
    int n = 0;
    for (const SettingsRequest& r : settings().requests()) n += r.kind == SettingsRequest::kPrivacy;
    return n;
  }
};

TEST_F(CapturePrivacyTest, OneQuestionThenTheAnswerHolds) {
  settings().UseScriptedAnswers(true);
  EXPECT_TRUE(settings().IsCaptureDenied(context_, false));  // not asked: denied, no question
  EXPECT_EQ(PrivacyRequests(), 0);
  EXPECT_TRUE(settings().IsCaptureDenied(context_, true));
  EXPECT_TRUE(settings().IsCaptureDenied(context_, true));
  EXPECT_EQ(PrivacyRequests(), 1);  // one question for the domain
  EXPECT_EQ(settings().privacyState(), 1);
  settings().ServiceDialog();  // shown
  ASSERT_TRUE(settings().AnswerShownRequest("1"));
  EXPECT_EQ(settings().privacyState(), 3);
  EXPECT_FALSE(settings().IsCaptureDenied(context_, true));
  // The answer is the domain's "allow"; a reset forgets this run's state.
  EXPECT_TRUE(ToBoolean(*player_, settings().store.GetSetting("example.com", "allow")));
  settings().Reset();
  EXPECT_EQ(settings().privacyState(), 0);
}

TEST_F(CapturePrivacyTest, AnyOtherAnswerAndNoDialogDeny) {
  settings().UseScriptedAnswers(true);
  settings().IsCaptureDenied(context_, true);
  settings().ServiceDialog();
  ASSERT_TRUE(settings().AnswerShownRequest("0"));
  EXPECT_EQ(settings().privacyState(), 2);
  EXPECT_TRUE(settings().IsCaptureDenied(context_, true));
  EXPECT_EQ(PrivacyRequests(), 1);  // the answered one, not a new question
  settings().Reset();
  // Without a dialog the question goes unanswered: denied.
  settings().UseScriptedAnswers(false);
  settings().IsCaptureDenied(context_, true);
  settings().ServiceDialog();
  EXPECT_EQ(settings().privacyState(), 2);
}

TEST_F(CapturePrivacyTest, StandingAnswerAndTheAdministratorDecideWithoutAQuestion) {
  settings().store.InitDomain("example.com");
  settings().store.SetSetting("example.com", "always", ScriptValue::Bool(true), true);
  settings().store.SetSetting("example.com", "allow", ScriptValue::Bool(true), true);
  EXPECT_FALSE(settings().IsCaptureDenied(context_, true));
  EXPECT_EQ(PrivacyRequests(), 0);
  globals_.settings.avHardwareDisable = 1;
  EXPECT_TRUE(settings().IsCaptureDenied(context_, true));
  globals_.settings.avHardwareDisable = 0;
}

}  // namespace
}  // namespace vxm
