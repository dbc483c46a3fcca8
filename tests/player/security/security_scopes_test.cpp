// The scope guards of the player's security state: each puts back what it
// changed, also when scopes nest.
#include "player/security/security_scopes.h"

#include <gtest/gtest.h>

#include <string>

#include "player/security/security_registry.h"
#include "player/display/display_list.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "core/script/security_context.h"

namespace vxm::test {
namespace {

// Answers the warning dialog with 1 and counts it, so a test can tell whether a warning was shown
// without opening a window.
class Warned : public Player {
 public:
  using Player::Player;
  int RunPlatformDialog(uintptr_t, uintptr_t, uintptr_t) override {
    ++dialogs;
    return 1;
  }
  int dialogs = 0;
};

class SecurityScopesTest : public ::testing::Test {
 protected:
  // If Init fails, the fatal assertion keeps the test body from running, but TearDown still
  // deletes the player.
  void SetUp() override {
    player_ = new Warned(&globals_);
    ASSERT_TRUE(player_->Init());
  }
  // The player was built on globals_, so it is deleted here while that member is still alive.
  void TearDown() override { delete player_; }
  PlayerGlobals globals_;
  Warned* player_ = nullptr;
};

TEST_F(SecurityScopesTest, NoSecurityScopeClearsOnlyTheCurrentContext) {
  SecurityContext a, b;
  SecurityScope outer(*player_, &a);
  // The effective context is set apart from the current one by hand; if both were a, the test
  // could not tell which of them the scope touched.
  player_->effectiveContext = &b;
  {
    NoSecurityScope none(*player_);
    EXPECT_EQ(player_->currentContext, nullptr);
    EXPECT_EQ(player_->effectiveContext, &b);
    {
      // With nothing current, this scope switches to b and on leaving puts back null, the state it
      // found, not the outer a.
      SecurityScope inner(*player_, &b);
      EXPECT_EQ(player_->currentContext, &b);
    }
    EXPECT_EQ(player_->currentContext, nullptr);
  }
  EXPECT_EQ(player_->currentContext, &a);
}

TEST_F(SecurityScopesTest, AProvisionalContextNeverTakesOverARunningOne) {
  SecurityContext movie, media, other;
  media.provisional = true;
  {
    // Provisional matters only when something is running. Here nothing is, so media becomes
    // current until the scope ends.
    SecurityScope nothingRuns(*player_, &media);
    EXPECT_EQ(player_->currentContext, &media) << "nothing runs: it may";
  }
  SecurityScope running(*player_, &movie);
  {
    // With movie running, the provisional context is passed over and both pointers stay on movie,
    // so code in this scope runs with movie's rights.
    SecurityScope inner(*player_, &media);
    EXPECT_EQ(player_->currentContext, &movie);
    EXPECT_EQ(player_->effectiveContext, &movie);
  }
  // The context already current leaves the effective one as it is.
  player_->effectiveContext = &other;
  {
    SecurityScope same(*player_, &movie);
    EXPECT_EQ(player_->effectiveContext, &other);
  }
  EXPECT_EQ(player_->currentContext, &movie);
  EXPECT_EQ(player_->effectiveContext, &other);
}

TEST_F(SecurityScopesTest, NoWarningWhileReportingIsOff) {
  SecurityRegistry* registry = player_->securityRegistry();
  ASSERT_NE(registry, nullptr);
  {
    SecurityReportScope quiet(*player_, false);
    EXPECT_FALSE(registry->reportSecurity);
    // The warning is dropped before it reaches the dialog and is not marked as given, so the
    // identical call at the end of the test can still show it.
    registry->WarnLocalSecurity("file:///tmp/m.vxm", "a.test", false, 7, 7);
    EXPECT_EQ(player_->dialogs, 0);
    EXPECT_EQ(registry->warningState(), 0) << "still due later";
    {
      SecurityReportScope loud(*player_, true);
      EXPECT_TRUE(registry->reportSecurity);
    }
    // The inner scope puts back the false it found. Resetting to true would end the outer quiet
    // period too early.
    EXPECT_FALSE(registry->reportSecurity);
  }
  EXPECT_TRUE(registry->reportSecurity);
  registry->WarnLocalSecurity("file:///tmp/m.vxm", "a.test", false, 7, 7);
  // A count of exactly 1 shows that the quiet call neither showed a dialog nor used up the
  // warning.
  EXPECT_EQ(player_->dialogs, 1);
}

TEST_F(SecurityScopesTest, PlayerFlagScopeHoldsAndRestoresTheFlag) {
  bool flag = true;
  {
    PlayerFlagScope off(&flag, false);
    EXPECT_FALSE(flag);
    {
      PlayerFlagScope on(&flag, true);
      EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
  }
  EXPECT_TRUE(flag);
  // A null pointer is accepted, and the scope must also skip the write-back when it ends.
  PlayerFlagScope none(nullptr, false);  // no flag: nothing to hold
}

TEST_F(SecurityScopesTest, SystemScriptScopeRunsAsTheSettingsSiteWithItsOwnScriptContext) {
  SecurityRegistry* registry = player_->securityRegistry();
  SecurityContext movie;
  SecurityScope running(*player_, &movie);
  // Depth and top are read after movie has been entered, so the checks below measure what the
  // system scope adds and takes away.
  const int32_t depth = player_->displayList().contextDepth;
  ScriptContext* top = player_->displayList().contextTop;
  {
    // Two things change together: both security pointers move to the registry's system context,
    // and one new script context goes on top of the display list's stack. Leaving must undo both,
    // or later scripts would run with the wrong rights or on the wrong stack entry.
    SystemScriptScope system(*player_);
    EXPECT_EQ(player_->currentContext, registry->SystemContext());
    EXPECT_EQ(player_->effectiveContext, registry->SystemContext());
    EXPECT_TRUE(player_->currentContext->system);
    EXPECT_EQ(player_->displayList().contextDepth, depth + 1);
    EXPECT_NE(player_->displayList().contextTop, top);
  }
  EXPECT_EQ(player_->currentContext, &movie);
  EXPECT_EQ(player_->displayList().contextDepth, depth);
  EXPECT_EQ(player_->displayList().contextTop, top);
}

// A clone of a context, entered while a context runs: same deciding record
// and the running movie from version 7: nothing changes; below version 7 the
// clone runs with the running context kept as the effective one. Another
// domain, no running context or the global object's set-up: a plain switch.
TEST_F(SecurityScopesTest, ACloneOfTheRunningDomainDoesNotTakeOverTheEffectiveContext) {
  SecurityRegistry* registry = player_->securityRegistry();
  ASSERT_NE(registry, nullptr);
  // One URL per version: a URL's context keeps the version it was made with.
  auto contextOf = [&](const char* base, int version) {
    const std::string text = std::string(base) + std::to_string(version) + ".vxm";
    UrlString url;
    url.text.SetText(text.c_str());
    url.Parse();
    return registry->FindOrCreateContext(url, version, false, kLocalFileAccess);
  };
  enum Outcome { kUnchanged, kCloneRunsEffectiveKept, kPlainSwitch };
  struct Case {
    int version;
    bool sameDomain;
    bool running;
    bool building;
    bool clone;
    Outcome outcome;
  } cases[] = {
      {8, true, true, false, true, kUnchanged},
      {7, true, true, false, true, kUnchanged},
      {6, true, true, false, true, kCloneRunsEffectiveKept},
      {5, true, true, false, true, kCloneRunsEffectiveKept},
      {6, false, true, false, true, kPlainSwitch},
      {8, false, true, false, true, kPlainSwitch},
      {8, true, false, false, true, kPlainSwitch},
      {8, true, true, true, true, kPlainSwitch},
      {6, true, true, true, true, kPlainSwitch},
      {8, true, true, false, false, kPlainSwitch},  // the domain's own second movie
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << n++);
    SecurityContextRecord* runningRecord = contextOf("http://a.test/run", c.version);
    ASSERT_NE(runningRecord, nullptr);
    // A clone row copies the running context itself or one from b.test. The last row uses a second
    // movie of a.test, which shares the domain but is not derived, to show that sharing the domain
    // alone does not count.
    SecurityContextRecord* entered =
        c.clone ? registry->CloneContext(c.sameDomain ? runningRecord : contextOf("http://b.test/o", c.version))
                : contextOf("http://a.test/second", c.version);
    ASSERT_NE(entered, nullptr);
    // These two checks confirm that the setup matches the row before the scope is tried, so a
    // wrong outcome cannot come from a wrongly built context.
    ASSERT_EQ(entered->derived, c.clone);
    ASSERT_EQ(entered->domain == runningRecord->domain, c.sameDomain);
    // Being neither the running nor the entered context, it tells an untouched effective pointer
    // from one set to either of them.
    SecurityContext before;  // the effective context before anything runs
    player_->currentContext = c.running ? runningRecord : nullptr;
    player_->effectiveContext = &before;
    // This flag stands for the global object's set-up. With it on, even a clone of the running
    // domain gets a plain switch, for version 6 as for version 8.
    player_->bindingLibrary = c.building;
    {
      SecurityScope scope(*player_, entered);
      switch (c.outcome) {
        case kUnchanged:
          EXPECT_EQ(player_->currentContext, runningRecord);
          EXPECT_EQ(player_->effectiveContext, &before);
          break;
        case kCloneRunsEffectiveKept:
          // The clone becomes current, but the effective context moves from before to the running
          // record, not to the clone.
          EXPECT_EQ(player_->currentContext, entered);
          EXPECT_EQ(player_->effectiveContext, runningRecord);
          break;
        case kPlainSwitch:
          EXPECT_EQ(player_->currentContext, entered);
          EXPECT_EQ(player_->effectiveContext, entered);
          break;
      }
    }
    // Leaving restores both pointers, including a null current context in the row where nothing
    // ran.
    EXPECT_EQ(player_->currentContext, c.running ? runningRecord : nullptr);
    EXPECT_EQ(player_->effectiveContext, &before);
    // The pointers are cleared by hand because before ends with this pass and the player must not
    // keep its address.
    player_->bindingLibrary = false;
    player_->currentContext = nullptr;
    player_->effectiveContext = nullptr;
  }
}

// A scope that changed nothing puts nothing back: what ran inside it keeps
// the contexts it set.
TEST_F(SecurityScopesTest, AScopeThatDidNotSwitchRestoresNothing) {
  SecurityContext movie, other;
  SecurityScope running(*player_, &movie);
  {
    // Since movie is already current, this scope saves nothing to put back. If it did restore on
    // leaving, the effective context would return to movie and the value set inside would be lost.
    SecurityScope same(*player_, &movie);
    player_->effectiveContext = &other;
  }
  EXPECT_EQ(player_->effectiveContext, &other);
  EXPECT_EQ(player_->currentContext, &movie);
}

}  // namespace
}  // namespace vxm::test
