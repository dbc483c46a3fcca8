// The legacy cross-domain question put to the user: a socket request of an
// old movie to a sibling host waits in the settings dialog's queue, the
// answer (or no answer) settles every request of the domain record, and a
// standing answer settles later questions without asking.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/url_string.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/access_request.h"
#include "player/security/security_registry.h"
#include "core/script/conversions.h"
#include "server/settings/settings_dialog.h"
#include "server/settings/storage_services.h"
#include "tests/tools/script_movie.h"
#include "tests/server/temp_user_folders.h"
#include "tools/headless/headless_events.h"
#include "tools/headless/headless_player.h"

namespace vxm {
namespace {

struct Answer {
  int value = -1;  // 1 allowed, 0 denied
  int calls = 0;
};

class CrossDomainQuestionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folders_.path().empty());
    player_ = std::make_unique<tools::HeadlessPlayer>(&globals_, sink_);
    ASSERT_TRUE(player_->Init());
    const tools::Bytes movie = tools::FramesScriptMovie({"Stop\n"}, 6);
    ASSERT_TRUE(player_->PlayRootMovieBytes(movie.data(), movie.size(), "http://x.w.test/m.vxm"));
    player_->playing = true;
  }

  // A socket request of the movie at `from` to a sibling host, through the
  // last step of the data-access decision.
  std::shared_ptr<Answer> AskFrom(const std::string& from, const char* target = "xmlsocket://y.w.test:5000") {
    UrlString url;
    url.text.SetText(from.c_str());
    url.Parse();
    SecurityContextRecord* record = player_->securityRegistry()->FindOrCreateContext(url, 6, false, kLocalFileAccess);
    EXPECT_NE(record, nullptr);
    contexts_.push_back(std::make_unique<SecurityContext>(*record));
    auto answer = std::make_shared<Answer>();
    auto* r = new AccessRequest(
        player_.get(), contexts_.back().get(),
        [answer](AccessRequest&, bool allowed) {
          answer->value = allowed ? 1 : 0;
          ++answer->calls;
        },
        from.c_str(), target, kAccessExactLegacy, true, false);
    r->address = "127.0.0.1";
    r->addressState = 1;
    LegacyDomainQuestion(r);
    return answer;
  }
  SettingsManager& settings() { return StorageServices::Of(*player_)->settings; }

  // A press at a point of the stage.
  void Click(int x, int y) {
    for (const std::string& line : {"move " + std::to_string(x) + " " + std::to_string(y), std::string("down"),
                                    std::string("up")}) {
      tools::HeadlessEvent event;
      std::string error;
      ASSERT_TRUE(tools::ParseEventLine(line, &event, &error)) << error;
      tools::ApplyEvent(*player_, event);
    }
  }
  void TearDown() override {
    contexts_.clear();
    player_.reset();
    std::fclose(sink_);
  }

  test::TempUserFolders folders_;
  PlayerGlobals globals_;
  std::FILE* sink_ = std::tmpfile();
  std::unique_ptr<tools::HeadlessPlayer> player_;
  std::vector<std::unique_ptr<SecurityContext>> contexts_;
};

TEST_F(CrossDomainQuestionTest, TheQuestionWaitsForTheUsersAnswer) {
  auto first = AskFrom("http://x.w.test/m.vxm");
  auto second = AskFrom("http://x.w.test/m.vxm", "xmlsocket://y.w.test:5001");
  ASSERT_EQ(settings().requests().size(), 1u) << "one question for the record";
  const SettingsRequest& request = settings().requests().front();
  EXPECT_EQ(request.kind, SettingsRequest::kCrossDomain);
  EXPECT_EQ(request.requesterDomain, "x.w.test");
  EXPECT_EQ(request.providerDomain, "y.w.test");
  EXPECT_EQ(first->calls + second->calls, 0);
  settings().UseScriptedAnswers(true);
  settings().ServiceDialog();
  ASSERT_TRUE(settings().AnswerShownRequest("allow"));
  EXPECT_EQ(first->value, 1);
  EXPECT_EQ(second->value, 1);
  EXPECT_EQ(first->calls, 1);
  settings().ServiceDialog();
  EXPECT_TRUE(settings().requests().empty());
}

// "always_" in any case makes the answer standing; what follows it must be
// "allow" exactly. A standing answer decides the next record's question at once.
TEST_F(CrossDomainQuestionTest, AnswersAndStandingAnswers) {
  struct Case {
    const char* answer;
    int allowed;
    bool standing;
  };
  const Case cases[] = {
      {"allow", 1, false},        {"deny", 0, false}, {"Allow", 0, false},
      {"ALWAYS_allow", 1, true},  {"always_Allow", 0, true}, {"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    test::TempUserFolders fresh;
    contexts_.clear();
    player_.reset();
    SetUp();
    auto asked = AskFrom("http://x.w.test/m.vxm");
    settings().UseScriptedAnswers(true);
    settings().ServiceDialog();
    ASSERT_TRUE(settings().AnswerShownRequest(c.answer));
    EXPECT_EQ(asked->value, c.allowed);
    settings().ServiceDialog();
    // A movie of another superdomain has a record of its own.
    auto next = AskFrom("http://x.v.test/m.vxm", "xmlsocket://y.v.test:5000");
    if (c.standing) {
      EXPECT_EQ(next->calls, 1) << "settled without a question";
      EXPECT_EQ(next->value, c.allowed);
      EXPECT_TRUE(settings().requests().empty());
    } else {
      EXPECT_EQ(next->calls, 0);
      EXPECT_EQ(settings().requests().size(), 1u);
    }
    contexts_.clear();
    player_.reset();
  }
}

// Without a dialog that can be shown the question goes unanswered: denied.
TEST_F(CrossDomainQuestionTest, NoDialogDenies) {
  auto asked = AskFrom("http://x.w.test/m.vxm");
  settings().ShowDialogs(false);
  settings().ServiceDialog();
  EXPECT_EQ(asked->calls, 1);
  EXPECT_EQ(asked->value, 0);
  auto again = AskFrom("http://x.w.test/m.vxm", "xmlsocket://y.w.test:5002");
  EXPECT_EQ(again->value, 0) << "the record remembers the denial";
}

// The dialog's "Never ask again" box only ever refuses for good: while it
// is ticked the Allow button is gone, and Deny is a standing refusal that
// later questions take without asking. The dialog stands at (167, 131) on
// the 550 x 400 stage: the box at (182, 226), Allow (217, 248), Deny (333, 248).
TEST_F(CrossDomainQuestionTest, NeverAskAgainIsAStandingRefusal) {
  auto asked = AskFrom("http://x.w.test/m.vxm");
  player_->DoFrame(true);
  ASSERT_EQ(settings().requests().size(), 1u);
  ASSERT_NE(player_->FindLevel(kSettingsDialogLevel), nullptr);
  Click(182, 226);
  Click(217, 248);  // no Allow while the box is ticked
  player_->DoFrame(true);
  EXPECT_EQ(asked->calls, 0);
  Click(182, 226);  // unticked, and ticked again
  player_->DoFrame(true);
  Click(182, 226);
  Click(333, 248);
  player_->DoFrame(true);
  EXPECT_EQ(asked->calls, 1);
  EXPECT_EQ(asked->value, 0);
  SettingsStore& store = settings().store;
  EXPECT_TRUE(ToBoolean(*player_, store.GetSetting("", "crossdomainAlways")));
  EXPECT_FALSE(ToBoolean(*player_, store.GetSetting("", "crossdomainAllow")));
  player_->DoFrame(true);
  auto next = AskFrom("http://x.v.test/m.vxm", "xmlsocket://y.v.test:5000");
  EXPECT_EQ(next->calls, 1) << "settled without a question";
  EXPECT_EQ(next->value, 0);
}

// Without the box the dialog's buttons answer this question only.
TEST_F(CrossDomainQuestionTest, TheDialogsButtonsAnswerOnce) {
  const struct {
    int x;
    int allowed;
  } cases[] = {{217, 1}, {333, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    test::TempUserFolders fresh;
    TearDown();
    sink_ = std::tmpfile();
    SetUp();
    auto asked = AskFrom("http://x.w.test/m.vxm");
    player_->DoFrame(true);
    Click(c.x, 248);
    player_->DoFrame(true);
    EXPECT_EQ(asked->value, c.allowed);
    player_->DoFrame(true);
    auto next = AskFrom("http://x.v.test/m.vxm", "xmlsocket://y.v.test:5000");
    EXPECT_EQ(next->calls, 0) << "asked again";
  }
}

}  // namespace
}  // namespace vxm
