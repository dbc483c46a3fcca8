// The domain part of names kept per domain: "local" for files, the exact
// domain or the superdomain by the context's exactSettings, which the
// first use locks.
#include <gtest/gtest.h>

#include <string>

#include "player/security/security_domain_name.h"
#include "player/security/security_registry.h"
#include "net/url_string.h"
#include "player/player_globals.h"
#include "tests/net/parsed_url.h"

namespace vxm::test {
namespace {

// The globals are acquired before each test body and released after it. A registry built on them
// is a local of the body, so it ends before the release.
class SecurityDomainNameTest : public ::testing::Test {
 protected:
  void SetUp() override { globals_.Acquire(); }
  void TearDown() override { globals_.Release(); }
  // A null buffer is returned as "", because building a std::string from a null pointer is
  // undefined.
  std::string Name(const char* url, SecurityContextRecord* context, bool forceExact) {
    StringBuffer out;
    SecurityDomainName(ParsedUrl(url), &out, context, forceExact);
    return out.Data() != nullptr ? out.Data() : "";
  }
  PlayerGlobals globals_;
};

TEST_F(SecurityDomainNameTest, ByKindVersionAndForcedExactness) {
  struct Case {
    const char* url;
    int contextVersion;
    bool forceExact;
    const char* name;
  };
  const Case cases[] = {
      {"file:///tmp/so/m.vxm", 8, true, "local"},
      {"http://w.a.b.c:8080/x/m.vxm", 6, false, "a.b.c"},  // below 7: the superdomain record decides
      {"http://w.a.b.c:8080/x/m.vxm", 6, true, "w.a.b.c"},
      {"http://w.a.b.c/m.vxm", 7, false, "w.a.b.c"},
      {"http://w.a.b.c/m.vxm", 8, false, "w.a.b.c"},
      {"http://10.1.2.3/m.vxm", 6, false, "10.1.2.3"},  // numeric hosts keep every label
  };
  for (const Case& c : cases) {
    // A new registry per case keeps a lock or a version from an earlier row out of the next. The
    // same URL appears with versions 7 and 8, and one registry would not give it a context for
    // both.
    SecurityRegistry registry(&globals_);
    SecurityContextRecord* context = registry.FindOrCreateContext(ParsedUrl(c.url), c.contextVersion, false, 1);
    ASSERT_NE(context, nullptr) << c.url;
    EXPECT_EQ(Name(c.url, context, c.forceExact), c.name) << c.url << " v" << c.contextVersion;
  }
}

TEST_F(SecurityDomainNameTest, TheFirstUseLocksTheExactSettings) {
  // The two versions start from opposite settings, so the flip is tried both ways: version 6 goes
  // from a.b.c to w.a.b.c, version 8 from w.a.b.c to a.b.c.
  for (int version : {6, 8}) {
    SecurityRegistry registry(&globals_);
    SecurityContextRecord* context = registry.FindOrCreateContext(ParsedUrl("http://w.a.b.c/m.vxm"), version, false, 1);
    ASSERT_NE(context, nullptr);
    const bool before = context->GetExactSettings();
    context->SetExactSettings(!before);  // still free to change
    const std::string first = Name("http://w.a.b.c/m.vxm", context, false);
    EXPECT_EQ(first, !before ? "w.a.b.c" : "a.b.c") << version;
    context->SetExactSettings(before);  // locked now: ignored
    EXPECT_EQ(context->GetExactSettings(), !before) << version;
    EXPECT_EQ(Name("http://w.a.b.c/m.vxm", context, false), first) << version;
  }
}

TEST_F(SecurityDomainNameTest, TheSettingsSiteUsesTheSuperdomainAndLocksNothing) {
  ASSERT_NE(globals_.settingsSiteUrl, nullptr);
  const std::string page = std::string(globals_.settingsSiteUrl) + "panel.vxm";  // https://www.vexil.invalid/support/vexilplayer/sys/...
  SecurityRegistry registry(&globals_);
  SecurityContextRecord* system = registry.SystemContext();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(Name(page.c_str(), system, false), "vexil.invalid");
  EXPECT_EQ(Name(page.c_str(), system, true), "www.vexil.invalid");
  // Two names have been asked for by now, one of them forced, yet the setter must still take
  // effect. An ordinary context would ignore it after the first.
  const bool before = system->GetExactSettings();
  system->SetExactSettings(!before);
  EXPECT_NE(system->GetExactSettings(), before) << "not locked";
}

}  // namespace
}  // namespace vxm::test
