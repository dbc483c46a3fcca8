/*
 * Checks how the registry sorts movies into sandboxes, shares their contexts and domain records,
 * and decides whether one context may reach another. The tests set switches, settings and trust
 * lists on the shared globals first, then build a registry on them and ask it for contexts by URL,
 * version and local request. Within one registry a URL stays tied to the version it was first
 * asked with, unless that was a placeholder, so the tests use a new path or a new registry for
 * another version. Access checks take the reaching context first and the target second, and a
 * grant is made on the target.
 */
#include "player/security/security_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "player/player_globals.h"
#include "tests/net/parsed_url.h"

namespace vxm::test {
namespace {

class SecurityRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { globals_.Acquire(); }
  void TearDown() override { globals_.Release(); }
  PlayerGlobals globals_;
};

// The origin comes first: an http movie is remote whatever it requests. A local movie is trusted
// when the sandbox is off, its path is trusted or the legacy action lets it through; otherwise its
// request picks file or network access.
TEST_F(SecurityRegistryTest, SandboxTypeByOriginTrustAndRequest) {
  struct Case {
    const char* url;
    int version;
    bool sandboxOn;
    bool trusted;
    int32_t legacyAction;
    int localRequest;
    int32_t type;
  };
  // The legacy action counts by version and value: 3 makes a version 7 movie trusted but leaves a
  // version 8 one at localWithFile, and 2 leaves the version 7 movie there too.
  const Case cases[] = {
      {"http://w.a.b.c/m.vxm", 8, true, false, 0, kLocalFileAccess, kSandboxRemote},
      {"file:///tmp/m.vxm", 8, true, false, 0, kLocalFileAccess, kSandboxLocalWithFile},
      {"file:///tmp/m.vxm", 8, true, false, 0, kLocalNetworkAccess, kSandboxLocalWithNetwork},
      {"file:///tmp/m.vxm", 8, false, false, 0, kLocalFileAccess, kSandboxLocalTrusted},
      {"file:///tmp/m.vxm", 8, true, true, 0, kLocalFileAccess, kSandboxLocalTrusted},
      {"file:///tmp/m.vxm", 7, true, false, 3, kLocalFileAccess, kSandboxLocalTrusted},  // legacy "allow"
      {"file:///tmp/m.vxm", 8, true, false, 3, kLocalFileAccess, kSandboxLocalWithFile},
      {"file:///tmp/m.vxm", 7, true, false, 2, kLocalFileAccess, kSandboxLocalWithFile},
  };
  for (const Case& c : cases) {
    // The switch is written before the registry makes a context, since the first context locks it.
    globals_.localSandbox->value = c.sandboxOn ? 1 : 0;
    globals_.settings.localFileLegacyAction = c.legacyAction;
    SecurityRegistry registry(&globals_);
    if (c.trusted) registry.AddTrustedLocalPath("file:///tmp");
    SecurityContextRecord* context = registry.FindOrCreateContext(ParsedUrl(c.url), c.version, false, c.localRequest);
    ASSERT_NE(context, nullptr) << c.url;
    EXPECT_EQ(context->SandboxType(), c.type) << c.url << " v" << c.version;
    // The field is read after the method, so this shows that the two agree by then, not that the
    // field was already filled in.
    EXPECT_EQ(context->sandboxType, c.type);
    EXPECT_EQ(globals_.localSandbox->locked, 1);  // the first context fixes the switch
  }
}

// The system list applies whatever the user setting is, while an entry of the user list counts
// when allowUserLocalTrust is 1 and is ignored when it is 0.
TEST_F(SecurityRegistryTest, TrustFilesTrustTheirPathsAndTheUsersOnlyWhenAllowed) {
  globals_.localSandbox->value = 1;
  globals_.systemTrust = {"/srv/movies"};
  globals_.userTrust = {"/home/u/one.vxm"};
  struct Case {
    const char* url;
    int32_t allowUser;
    int32_t type;
  };
  // Paths are matched by whole parts after dots are resolved. /srv/movies covers
  // /srv/movies/sub/b.vxm but not /srv/movies2/c.vxm, which merely starts with the same letters,
  // and /srv/movies/../c.vxm is really /srv/c.vxm, outside the directory.
  const Case cases[] = {
      {"file:///srv/movies/a.vxm", 1, kSandboxLocalTrusted},
      {"file:///srv/movies/sub/b.vxm", 0, kSandboxLocalTrusted},
      {"file:///srv/movies2/c.vxm", 1, kSandboxLocalWithFile},
      {"file:///srv/movies/../c.vxm", 1, kSandboxLocalWithFile},
      {"file:///home/u/one.vxm", 1, kSandboxLocalTrusted},
      {"file:///home/u/one.vxm", 0, kSandboxLocalWithFile},
  };
  for (const Case& c : cases) {
    // The setting changes between rows while both lists stay the same, so the last two rows differ
    // in nothing but this value.
    globals_.settings.allowUserLocalTrust = c.allowUser;
    SecurityRegistry registry(&globals_);
    SecurityContextRecord* context = registry.FindOrCreateContext(ParsedUrl(c.url), 8, false, kLocalFileAccess);
    ASSERT_NE(context, nullptr) << c.url;
    EXPECT_EQ(context->SandboxType(), c.type) << c.url << " " << c.allowUser;
  }
}

// The steps build on each other in one registry: later requests are compared with contexts and
// records left by earlier ones, so their order matters.
TEST_F(SecurityRegistryTest, ContextsAndDomainRecordsAreShared) {
  SecurityRegistry registry(&globals_);
  SecurityContextRecord* v6 = registry.FindOrCreateContext(ParsedUrl("http://w.a.b.c/m.vxm"), 6, false, kLocalFileAccess);
  ASSERT_NE(v6, nullptr);
  // The exact record holds the full text of the URL that created it, path included, although it is
  // shared by host: n.vxm below gets the same record.
  EXPECT_STREQ(v6->exactRecord->url.text.Data(), "http://w.a.b.c/m.vxm");
  ASSERT_NE(v6->superRecord, nullptr);
  EXPECT_EQ(v6->Domain(0), v6->superRecord);  // below 7 the superdomain decides
  // The path changes from m.vxm to n.vxm because m.vxm is already bound to version 6, and asking
  // for it with version 7 would return null.
  SecurityContextRecord* v7 = registry.FindOrCreateContext(ParsedUrl("http://w.a.b.c/n.vxm"), 7, false, kLocalFileAccess);
  EXPECT_EQ(v7->superRecord, nullptr);
  EXPECT_EQ(v7->exactRecord, v6->exactRecord);
  SecurityContextRecord* https = registry.FindOrCreateContext(ParsedUrl("https://w.a.b.c/n.vxm"), 7, false, kLocalFileAccess);
  EXPECT_NE(https->exactRecord, v7->exactRecord);  // http and https of one host differ
  SecurityContextRecord* f1 = registry.FindOrCreateContext(ParsedUrl("file:///tmp/a.vxm"), 8, false, kLocalFileAccess);
  SecurityContextRecord* f2 = registry.FindOrCreateContext(ParsedUrl("file:///home/b.vxm"), 8, false, kLocalFileAccess);
  EXPECT_EQ(f1->exactRecord, f2->exactRecord);  // all local files share one record
  EXPECT_EQ(registry.FindOrCreateContext(ParsedUrl("file:///tmp/a.vxm"), 8, false, kLocalFileAccess), f1);
  // The same local movie asked for with network access gets no shared context.
  EXPECT_EQ(registry.FindOrCreateContext(ParsedUrl("file:///tmp/a.vxm"), 8, false, kLocalNetworkAccess), nullptr);
  // A different version is refused in the same way as a different local request: the existing
  // context is neither changed nor replaced.
  EXPECT_EQ(registry.FindOrCreateContext(ParsedUrl("file:///tmp/a.vxm"), 7, false, kLocalFileAccess), nullptr);
  // Version 0 gets no context even for a URL that was not asked for before.
  EXPECT_EQ(registry.FindOrCreateContext(ParsedUrl("http://x/never"), 0, false, kLocalFileAccess), nullptr);
  // A placeholder takes its version (and network records) later.
  SecurityContextRecord* p = registry.FindOrCreateContext(ParsedUrl("file:///tmp/p.vxm"), 5, true, kLocalFileAccess);
  ASSERT_TRUE(p->placeholder);
  // The second request differs in both version and local access, which returned null for a.vxm
  // above. A placeholder accepts both and stays the same object, so the pointer already held sees
  // version 8 and network access.
  EXPECT_EQ(registry.FindOrCreateContext(ParsedUrl("file:///tmp/p.vxm"), 8, false, kLocalNetworkAccess), p);
  EXPECT_FALSE(p->placeholder);
  EXPECT_EQ(p->version, 8);
  EXPECT_EQ(p->SandboxType(), kSandboxLocalWithNetwork);
}

TEST_F(SecurityRegistryTest, TheSystemContext) {
  SecurityRegistry registry(&globals_);
  SecurityContextRecord* system = registry.SystemContext();
  ASSERT_NE(system, nullptr);
  EXPECT_TRUE(system->exactRecord->system);
  EXPECT_EQ(system->version, 7);
  // The system context keeps version 7; the attempt to lower it is ignored without an error.
  system->SetVersion(6);
  EXPECT_EQ(system->version, 7);
  SecurityContextRecord* other = registry.FindOrCreateContext(ParsedUrl("http://o.example/m.vxm"), 7, false, kLocalFileAccess);
  // Access is one-way: the system context reaches an ordinary one of the same version, but not the
  // reverse.
  EXPECT_TRUE(registry.CanAccess(system, other, false));
  EXPECT_FALSE(registry.CanAccess(other, system, false));
}

// Whatever is loaded from the settings site's URL, by any road, gets an
// ordinary remote context that reaches neither the system context nor a
// neighbour from the same site; only the player binds its own movies to the
// system context.
TEST_F(SecurityRegistryTest, ContentFromTheSettingsSiteNeverGetsTheSystemContext) {
  SecurityRegistry registry(&globals_);
  SecurityContextRecord* system = registry.SystemContext();
  ASSERT_NE(system, nullptr);
  const std::string site = registry.settingsSiteUrl();
  ASSERT_FALSE(site.empty());
  using Road = std::function<SecurityContextRecord*(const UrlString&)>;
  // Each road is a different entry point of the registry, wrapped to one signature so that the
  // loop can put the same checks to each.
  const std::pair<const char*, Road> roads[] = {
      {"a movie", [&](const UrlString& u) { return registry.ContextForVersion(u, 8, kLocalFileAccess); }},
      {"an old movie", [&](const UrlString& u) { return registry.ContextForVersion(u, 6, kLocalFileAccess); }},
      {"loaded content", [&](const UrlString& u) { return registry.ContextForLoadedContent(u, 0); }},
      {"a page", [&](const UrlString& u) { return registry.ContextForUrlPlaceholder(u); }},
      {"a url", [&](const UrlString& u) { return registry.ContextForUrl(u); }},
  };
  // A URL is asked once, by one road: the same URL asked for another version
  // finds no context, whatever the site.
  int asked = 0;
  for (const auto& [road, contextOf] : roads) {
    // The increment comes after the value is taken, so n is "0" on the first pass while asked is
    // already 1.
    const std::string n = std::to_string(asked++);
    // The first road gets the bare site URL and later ones a numbered variant, such as the site
    // followed by 1, then ui1.vxm and ../x/ui1.vxm. The last form starts with the site's text but
    // resolves outside its directory. The list owns the strings for the whole loop, so the
    // reference stays valid.
    for (const std::string& url : {asked == 1 ? site : site + n, site + "ui" + n + ".vxm", site + "../x/ui" + n + ".vxm"}) {
      SecurityContextRecord* c = contextOf(ParsedUrl(url.c_str()));
      ASSERT_NE(c, nullptr) << road << " " << url;
      EXPECT_NE(c, system) << road << " " << url;
      EXPECT_FALSE(c->exactRecord->system) << road << " " << url;
      EXPECT_EQ(c->SandboxType(), kSandboxRemote) << road << " " << url;
      EXPECT_FALSE(registry.CanAccess(c, system, false)) << road << " " << url;
      EXPECT_TRUE(registry.CanAccess(system, c, false)) << road << " " << url;
    }
  }
  // The names a.vxm and b.vxm were not used by the roads above, so both are new version 8
  // contexts.
  SecurityContextRecord* a = registry.ContextForVersion(ParsedUrl((site + "a.vxm").c_str()), 8, kLocalFileAccess);
  SecurityContextRecord* b = registry.ContextForVersion(ParsedUrl((site + "b.vxm").c_str()), 8, kLocalFileAccess);
  EXPECT_FALSE(registry.CanAccess(a, b, false));
  // After all these requests the registry still returns the same system context object.
  EXPECT_EQ(registry.SystemContext(), system);
}

TEST_F(SecurityRegistryTest, CrossContextAccess) {
  SecurityRegistry registry(&globals_);
  // Callers must choose a new path for each version of a host, as b.example does with m.vxm for 5
  // and n.vxm for 6; otherwise the result would be null.
  auto make = [&](const char* url, int version) { return registry.FindOrCreateContext(ParsedUrl(url), version, false, kLocalFileAccess); };
  SecurityContextRecord* a5 = make("http://a.example/m.vxm", 5);
  SecurityContextRecord* b5 = make("http://b.example/m.vxm", 5);
  SecurityContextRecord* b6 = make("http://b.example/n.vxm", 6);
  EXPECT_TRUE(registry.CanAccess(a5, b5, false));   // two old movies
  EXPECT_FALSE(registry.CanAccess(a5, b6, false));  // not with a version-6 one
  // The target makes the grant, naming the domain that may come in. The same pair is asked again
  // afterwards, so an earlier refusal must not stick.
  registry.AllowDomain(b6, "a.example", false);
  EXPECT_TRUE(registry.CanAccess(a5, b6, false));   // unless it grants the domain

  SecurityContextRecord* x6 = make("http://x.w.example/m.vxm", 6);
  SecurityContextRecord* y6 = make("http://y.w.example/m.vxm", 6);
  // Both hosts reduce to w.example, and below version 7 that shared superdomain record decides.
  // The version 7 pair from the same hosts is judged by exact domain and refused.
  EXPECT_TRUE(registry.CanAccess(x6, y6, false));  // one superdomain record
  SecurityContextRecord* x7 = make("http://x.w.example/n.vxm", 7);
  SecurityContextRecord* y7 = make("http://y.w.example/n.vxm", 7);
  EXPECT_FALSE(registry.CanAccess(x7, y7, false));

  // https targets: allowDomain does not let http movies in, allowInsecureDomain does.
  SecurityContextRecord* secure = make("https://s.example/m.vxm", 7);
  SecurityContextRecord* plain = make("http://p.example/m.vxm", 7);
  registry.AllowDomain(secure, "p.example", false);
  EXPECT_FALSE(registry.CanAccess(plain, secure, false));
  // The same domain is granted again with the last argument true. The earlier, weaker grant must
  // not block the stronger one.
  registry.AllowDomain(secure, "p.example", true);
  EXPECT_TRUE(registry.CanAccess(plain, secure, false));

  // Version-8 grants stay on the granting context.
  SecurityContextRecord* g1 = make("http://g.example/1.vxm", 8);
  SecurityContextRecord* g2 = make("http://g.example/2.vxm", 8);
  SecurityContextRecord* r8 = make("http://r.example/m.vxm", 8);
  registry.AllowDomain(g1, "r.example", false);
  EXPECT_TRUE(registry.CanAccess(r8, g1, false));
  // g1 and g2 share a host and a version, so a grant kept on the domain record would have let r8
  // into both.
  EXPECT_FALSE(registry.CanAccess(r8, g2, false));
}

TEST_F(SecurityRegistryTest, LocalMoviesAndTheWarning) {
  SecurityRegistry registry(&globals_);
  // Version 7: the warning is not kept for the author's prompt.
  SecurityContextRecord* local = registry.FindOrCreateContext(ParsedUrl("file:///tmp/l.vxm"), 7, false, kLocalFileAccess);
  SecurityContextRecord* remote = registry.FindOrCreateContext(ParsedUrl("http://r.example/m.vxm"), 7, false, kLocalFileAccess);
  SecurityContextRecord* net = registry.FindOrCreateContext(ParsedUrl("file:///tmp/n.vxm"), 7, false, kLocalNetworkAccess);
  // Making the contexts raises no warning by itself; the first refused access from local to remote
  // moves the state from 0 to 2.
  EXPECT_EQ(registry.warningState(), 0);
  EXPECT_FALSE(registry.CanAccess(local, remote, false));
  EXPECT_EQ(registry.warningState(), 2);  // once per player
  EXPECT_FALSE(registry.CanAccess(local, net, false));
  // Local movies with different access are kept apart in both directions: one may read files and
  // the other may use the network, so a link between them would join the two.
  EXPECT_FALSE(registry.CanAccess(net, local, false));
  registry.AllowDomain(local, "*", false);
  EXPECT_FALSE(registry.CanAccess(remote, local, false));  // a wildcard grant of a local movie does not let remote in
  EXPECT_STREQ(SandboxTypeName(local->SandboxType()), "localWithFile");
  EXPECT_STREQ(SandboxTypeName(net->SandboxType()), "localWithNetwork");
}

}  // namespace
}  // namespace vxm::test
