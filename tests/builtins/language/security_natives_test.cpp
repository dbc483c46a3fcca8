/*
 * Calls the SecurityNatives and RemoteLSOUsageNatives dispatchers by method number and checks both
 * their results and what they change in the player's security state. Movie() puts a movie on a
 * level and binds it to a security record, and As() makes that movie's context the running one
 * before it calls the native. Grants made this way are read back through CanAccessContext, through
 * member access on another movie's object, or through the policy loader's list. The context
 * pointers stay set after a call, so a test that needs another caller replaces or clears them
 * itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/base/cstring_utils.h"
#include "core/script/member_lookup.h"
#include "core/script/security_scope.h"
#include "native_call_helper.h"
#include "natives_fixture.h"
#include "player/security/movie_security.h"
#include "player/security/policy_loader.h"
#include "player/security/security_registry.h"
#include "player/player_globals.h"
#include "core/script/security_context.h"

namespace vxm::test {
namespace {

// The values select the native inside the dispatcher, so they must stay equal to its own
// numbering.
enum : int32_t {
  kAllowDomain = 0,
  kAllowInsecureDomain = 1,
  kLoadPolicyFile = 2,
  kChooseLocalPath = 3,
  kEscapeDomain = 4,
  kSandboxType = 5,
};

class SecurityNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    globals_.localSandbox->value = 1;
  }
  // A level carrying a movie of url and version, bound to its record.
  Sprite* Movie(int32_t level, const char* url, int version) {
    // Level 0 is the fixture's root movie; any other level is created on demand.
    Sprite* s = level == 0 ? root() : p().GetOrCreateLevel(level, true, false);
    EXPECT_NE(s, nullptr);
    // The sprite owns its url as a heap string, so the old one is freed before a fresh copy takes
    // its place.
    MemFree(s->url);
    s->url = StrDup(url);
    s->version = version;
    // Binding comes last, because the sandbox and access results the tests expect follow from the
    // url and version set above.
    EXPECT_NE(BindMovieSecurity(p(), s, kLocalFileAccess), nullptr) << url;
    return s;
  }
  // Runs a native as script of the movie.
  ScriptValue As(Sprite* movie, int32_t method, std::initializer_list<ScriptValue> args) {
    // Both pointers are left naming this movie on return, so later direct calls run as the same
    // movie until a test changes them.
    p().currentContext = &movie->security;
    p().effectiveContext = &movie->security;
    return Keep(CallNative(p(), &SecurityNatives, method, args).result);
  }
};

TEST_F(SecurityNativesTest, SandboxTypeOfTheRunningMovie) {
  struct Case {
    const char* url;
    int version;
    const char* name;
  };
  const Case cases[] = {
      {"http://a.example/m.vxm", 8, "remote"},
      {"file:///tmp/m.vxm", 8, "localWithFile"},
  };
  // The first case takes the root and the second a new level 1, so both movies are loaded side by
  // side.
  int level = 0;
  for (const Case& c : cases) {
    Sprite* movie = Movie(level++, c.url, c.version);
    EXPECT_EQ(Text(As(movie, kSandboxType, {})), c.name) << c.url;
  }
  // Without a current context there is no movie to describe, and the native gives undefined
  // instead of a sandbox name.
  p().currentContext = nullptr;
  EXPECT_TRUE(CallNative(p(), &SecurityNatives, kSandboxType, {}).result.IsUndefined());
}

TEST_F(SecurityNativesTest, AllowDomainLetsTheNamedDomainIn) {
  Sprite* target = Movie(0, "http://b.example/t.vxm", 8);
  Sprite* requester = Movie(1, "http://a.example/r.vxm", 8);
  // Two hosts at version 8 have no access to each other by default; this baseline shows that the
  // later change comes from the grant.
  EXPECT_FALSE(CanAccessContext(p(), &requester->security, &target->security, true));
  EXPECT_FALSE(As(target, kAllowDomain, {}).BoolValue());  // no text: nothing granted
  EXPECT_FALSE(CanAccessContext(p(), &requester->security, &target->security, true));
  EXPECT_TRUE(As(target, kAllowDomain, {Str("a.example")}).BoolValue());
  EXPECT_TRUE(CanAccessContext(p(), &requester->security, &target->security, true));
  // The grant went to the target's own context (version 8), not its domain record.
  SecurityContextRecord* record = RecordOf(&target->security);
  ASSERT_NE(record, nullptr);
  // One entry also shows that the earlier call without arguments recorded nothing.
  EXPECT_EQ(record->allowDomains.size(), 1u);
  EXPECT_TRUE(record->Domain(0)->allowDomains.empty());
}

// Script of one movie reaching the clip object of another goes through the
// sandbox's access decision: the same domain, two movies below version 6, or
// the target's grant let it read and write; anything else reads nothing and
// writes nothing.
TEST_F(SecurityNativesTest, ScriptOfAnotherMovieReachesItsObjectsOnlyWhenAccessAllows) {
  struct Case {
    const char* target;
    int targetVersion;
    const char* requester;
    int requesterVersion;
    const char* grant;  // allowDomain of the target, or null
    bool reachable;
  };
  // The two rows with requester version 5 differ only in the target: 5 and 5 are both below 6, so
  // the differing hosts do not matter, while 6 and 5 are refused because both movies must be below
  // 6.
  const Case cases[] = {
      {"http://b.example/t.vxm", 8, "http://a.example/r.vxm", 8, nullptr, false},
      {"http://b.example/t.vxm", 8, "http://a.example/r.vxm", 8, "a.example", true},
      {"http://b.example/t.vxm", 8, "http://a.example/r.vxm", 8, "c.example", false},
      {"http://b.example/t.vxm", 8, "http://b.example/other.vxm", 8, nullptr, true},
      {"http://b.example/t.vxm", 5, "http://a.example/r.vxm", 5, nullptr, true},
      {"http://b.example/t.vxm", 6, "http://a.example/r.vxm", 5, nullptr, false},
      {"file:///tmp/t.vxm", 8, "http://a.example/r.vxm", 8, nullptr, false},
  };
  for (const Case& c : cases) {
    // gtest sets the fixture up once per test, so each row rebuilds it by hand; otherwise a grant
    // from one row, such as a.example, could decide the next. TearDown comes first because SetUp
    // has already run, and the last SetUp is paired with gtest's own TearDown.
    TearDown();
    SetUp();
    const std::string label = std::string(c.requester) + " -> " + c.target + (c.grant ? " granting " : "") +
                              (c.grant ? c.grant : "");
    Sprite* target = Movie(0, c.target, c.targetVersion);
    Sprite* requester = Movie(1, c.requester, c.requesterVersion);
    ScriptObject* object = target->scriptObject;
    ASSERT_NE(object, nullptr);
    // The object carries the target's context, which gives the access decision an owner to compare
    // the running script with.
    object->SetSecurityContext(&target->security);
    {
      // The property is written as the target itself, and the scope ends before the requester's
      // begins.
      SecurityScope own(p(), &target->security);
      ASSERT_TRUE(object->PutByName(p(), "secret", Str("s"), 0));
    }
    if (c.grant != nullptr) As(target, kAllowDomain, {Str(c.grant)});
    // As() may have left the target's context in place; clearing it leaves SecurityScope alone to
    // say who is reading.
    p().currentContext = nullptr;
    p().effectiveContext = nullptr;
    // The marker survives unless the lookup returns 1, so a refusal cannot be mistaken for an
    // empty or undefined value.
    std::string read = "<refused>";
    {
      SecurityScope other(p(), &requester->security);
      ScriptValue v = ScriptValue::Undefined();
      if (GetMemberByCName(p(), object, "secret", &v, 0, nullptr) == 1) read = Text(v.LookThrough());
      object->PutByName(p(), "secret", Str("changed"), 0);
    }
    EXPECT_EQ(read, c.reachable ? "s" : "<refused>") << label;
    // The write's own result is not looked at; reading back as the target shows what is really
    // stored.
    SecurityScope own(p(), &target->security);
    ScriptValue after = ScriptValue::Undefined();
    ASSERT_EQ(GetMemberByCName(p(), object, "secret", &after, 0, nullptr), 1) << label;
    EXPECT_EQ(Text(after.LookThrough()), c.reachable ? "changed" : "s") << label;
  }
}

TEST_F(SecurityNativesTest, AnHttpMovieReachesAnHttpsMovieOnlyThroughAllowInsecureDomain) {
  struct Case {
    int32_t method;
    bool allowed;
  };
  const Case cases[] = {{kAllowDomain, false}, {kAllowInsecureDomain, true}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Sprite* target = Movie(0, "https://h.example/t.vxm", 7);
    Sprite* requester = Movie(1, "http://r.example/r.vxm", 7);
    // The native returns true for both methods. With kAllowDomain that true does not let the http
    // movie into the https one, so the result and the access decision are checked apart.
    EXPECT_TRUE(As(target, c.method, {Str("r.example")}).BoolValue());
    EXPECT_EQ(CanAccessContext(p(), &requester->security, &target->security, true), c.allowed) << c.method;
  }
}

TEST_F(SecurityNativesTest, LoadPolicyFileHandsTheUrlToTheLoader) {
  Sprite* movie = Movie(0, "http://a.example/m.vxm", 8);
  // A call without a url returns false and queues nothing, which the list size of 1 below
  // confirms.
  EXPECT_FALSE(As(movie, kLoadPolicyFile, {}).BoolValue());
  EXPECT_TRUE(As(movie, kLoadPolicyFile, {Str("b.example/sub/policy.xml")}).BoolValue());
  auto list = p().policyLoader()->policies();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->url, "http://b.example/sub/policy.xml");
  EXPECT_TRUE(list[0]->explicitFile);
}

TEST_F(SecurityNativesTest, TheSettingsSiteOnlyMayEscapeDomainsAndChoosePaths) {
  Sprite* movie = Movie(0, "http://a.example/m.vxm", 8);
  EXPECT_TRUE(As(movie, kEscapeDomain, {Str("http://a.b/c")}).IsUndefined());
  EXPECT_TRUE(As(movie, kChooseLocalPath, {Num(1)}).IsUndefined());
  SecurityContextRecord* system = p().securityRegistry()->SystemContext();
  // Only currentContext is switched. effectiveContext still names the movie from the last As(), so
  // these natives must answer by the current one.
  p().currentContext = system;
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"http://a.b-c/d", "http:%2F%2Fa%2Eb%2Dc%2Fd"},
      {"https://x.y", "https:%2F%2Fx%2Ey"},
      {"ftp://x", "ftp%3A%2F%2Fx"},
      {"plain99", "plain99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(Keep(CallNative(p(), &SecurityNatives, kEscapeDomain, {Str(c.text)}).result)), c.escaped);
  }
  EXPECT_TRUE(CallNative(p(), &SecurityNatives, kEscapeDomain, {}).result.IsUndefined());
  // The host's chooser runs (the base host has none: 0) with the dialog flag set.
  EXPECT_EQ(CallNative(p(), &SecurityNatives, kChooseLocalPath, {Num(0), Str("null")}).result.NumberValue(), 0);
  // The flag covers just the time the chooser runs, so it has to be down again once the call
  // returns.
  EXPECT_FALSE(p().platformDialogPending);
}

// RemoteLSOUsage.getURLPageSupport answers the settings site alone; the
// stand-alone player has no embedding page to name.
TEST_F(SecurityNativesTest, OnlyTheSettingsSiteLearnsWhetherThePageCanBeNamed) {
  constexpr int32_t kGetUrlPageSupport = 101;
  Sprite* movie = Movie(0, "http://a.example/m.vxm", 8);
  p().currentContext = &movie->security;
  EXPECT_TRUE(CallNative(p(), &RemoteLSOUsageNatives, kGetUrlPageSupport, {}).result.IsUndefined());
  p().currentContext = p().securityRegistry()->SystemContext();
  const ScriptValue answer = CallNative(p(), &RemoteLSOUsageNatives, kGetUrlPageSupport, {}).result;
  // The type is checked first, because a refusal is undefined and must not pass for the real
  // answer false.
  ASSERT_EQ(answer.TypeCode(), kTypeBool);
  EXPECT_FALSE(answer.BoolValue());
  EXPECT_TRUE(CallNative(p(), &RemoteLSOUsageNatives, 100, {}).result.IsUndefined());
}

}  // namespace
}  // namespace vxm::test
