/*
 * Table tests for reducing a URL to its security domain and for the checks on addresses, schemes
 * and ports. Each domain row goes through GetSecurityDomainOfUrl in its exact and its wider form,
 * and the comparison test uses the same two forms on pairs of URLs. Functions that need a
 * SchemeList get a default-constructed one.
 */
#include "net/security_domains.h"

#include <gtest/gtest.h>

#include "net/url_string.h"

namespace vxm::test {
namespace {

TEST(SecurityDomainTest, ExactAndSuperdomainForms) {
  struct Case {
    const char* url;
    const char* exact;
    const char* super;
  };
  // The wider form drops the first label only if at least two remain: w.a.b.c gives a.b.c and
  // x.a.b gives a.b, but a.b stays. Scheme, port and path go in both forms, letter case is kept,
  // and a URL with no host, such as mailto:x, comes back unchanged.
  const Case cases[] = {
      {"http://w.a.b.c:8080/x", "w.a.b.c", "a.b.c"},
      {"http://a.b/", "a.b", "a.b"},
      {"http://x.a.b/", "x.a.b", "a.b"},
      {"https://10.1.2.3/", "10.1.2.3", "10.1.2.3"},        // numeric hosts keep every label
      {"http://a%2e.b.c.d/", "a%2e.b.c.d", "a%2e.b.c.d"},  // so do hosts with '%'
      {"http://w.a.b./", "w.a.b.", "w.a.b."},              // a trailing dot needs three inner dots
      {"http://v.w.a.b./", "v.w.a.b.", "w.a.b."},
      {"xmlsocket://s.a.b:2000", "s.a.b", "a.b"},
      {"HTTP://Host.Example.com:81", "Host.Example.com", "Example.com"},
      {"file:///C|/m.vxm", "file:///C|/m.vxm", "file:///C|/m.vxm"},
      {"file:////srv.example.org/s/m.vxm", "srv.example.org", "example.org"},
      {"mailto:x", "mailto:x", "mailto:x"},
  };
  SchemeList schemes;
  for (const Case& c : cases) {
    // The call rewrites its buffer in place, so each form needs its own copy of the URL.
    StringBuffer exact(c.url), super(c.url);
    GetSecurityDomainOfUrl(schemes, &exact, true);
    GetSecurityDomainOfUrl(schemes, &super, false);
    EXPECT_STREQ(exact.Data(), c.exact) << c.url;
    EXPECT_STREQ(super.Data(), c.super) << c.url;
  }
}

TEST(SecurityDomainTest, ComparisonsOfUrls) {
  SchemeList schemes;
  // Scheme, port, path and letter case do not count here: both sides reduce to a.b.c.
  EXPECT_TRUE(SameSecurityDomain(schemes, "http://A.b.c/x", "https://a.B.c:99/y", true));
  EXPECT_FALSE(SameSecurityDomain(schemes, "http://w.b.c/x", "http://v.b.c/y", true));
  // With false the wider forms are compared, and w.b.c and v.b.c both become b.c.
  EXPECT_TRUE(SameSecurityDomain(schemes, "http://w.b.c/x", "http://v.b.c/y", false));
  EXPECT_TRUE(SameDomainUrls(schemes, "http://h.example/a", "http://h.example/b", true));
  // A plain file URL is never "the same domain" as anything, not even itself.
  EXPECT_FALSE(SameDomainUrls(schemes, "file:///a", "file:///a", true));
  // Four slashes make the first path part a host, so this file URL has the domain s.example and
  // can match a web URL.
  EXPECT_TRUE(SameDomainUrls(schemes, "file:////s.example/x", "http://s.example/", true));
}

TEST(SecurityDomainTest, PrivateAddresses) {
  struct Case {
    const char* host;
    bool isPrivate;
  };
  const Case cases[] = {{"10.0.0.1", true},      {"172.16.0.1", true},   {"172.31.255.255", true},
                        {"172.32.0.1", false},   {"192.168.1.1", true},  {"192.169.1.1", false},
                        {"8.8.8.8", false},      {"10.1.2", false},      {"10.1.2.3.4", false},
                        {"10.1.2.256", false},   {"10.a.2.3", false},    {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsPrivateIpv4(c.host), c.isPrivate) << c.host;
}

TEST(SecurityDomainTest, SchemeTests) {
  struct Case {
    const char* url;
    bool scriptLike;
    bool invalid;
  };
  // Script-like schemes match in either letter case and with hyphens ignored, so j-a-v-a-script
  // counts. An underscore makes a scheme invalid, yet neither check reports a=b:c or "ja va:x".
  const Case cases[] = {
      {"javascript:x", true, false}, {"vbscript:x", true, false},   {"data:x", true, false},
      {"vxcommand:quit", true, false}, {"VXCommand:quit", true, false}, {"j-a-v-a-script:x", true, false},
      {"noscheme", false, false},    {"http://h/", false, false},   {"ht_tp://x", false, true},
      {"a=b:c", false, false},       {"ja va:x", false, false},     {"mailto:x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsScriptLikeScheme(c.url), c.scriptLike) << c.url;
    EXPECT_EQ(HasInvalidScheme(c.url), c.invalid) << c.url;
  }
}

TEST(SecurityDomainTest, RefusedPorts) {
  struct Case {
    int32_t port;
    int32_t kind;
    bool allowed;
  };
  // Port and URL kind decide together: 21 is refused for HTTP but allowed for FTP, while 6000 is
  // refused for both.
  const Case cases[] = {{21, kUrlHttp, false}, {21, kUrlFtp, true},   {20, kUrlFtp, true},
                        {6000, kUrlHttp, false}, {6000, kUrlFtp, false}, {25, kUrlHttp, false},
                        {25, kUrlRtmp, true},    {25, kUrlFile, true},   {80, kUrlHttp, true},
                        {8080, kUrlHttp, true},  {1, kUrlHttp, false},   {4045, kUrlFtp, false}};
  for (const Case& c : cases) EXPECT_EQ(IsPortAllowed(c.port, c.kind), c.allowed) << c.port << "/" << c.kind;
}

}  // namespace
}  // namespace vxm::test
