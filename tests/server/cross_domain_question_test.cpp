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
#include "server/storage_services.h"
#include "tests/server/script_movie.h"
#include "tests/server/temp_user_folders.h"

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
    player_ = std::make_unique<Player>(&globals_);
    ASSERT_TRUE(player_->Init());
    const tools::Bytes movie = test::ScriptMovie({"Stop\n"}, 6);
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

  test::TempUserFolders folders_;
  PlayerGlobals globals_;
  std::unique_ptr<Player> player_;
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
  ASSERT_TRUE(settings().AnswerShownRequest("allow", 0));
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
    ASSERT_TRUE(settings().AnswerShownRequest(c.answer, 0));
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

}  // namespace
}  // namespace vxm
