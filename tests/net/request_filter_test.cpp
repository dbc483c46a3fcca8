/*
 * Table tests for the URL request filter. The first runs IsUrlRequestAllowed over combinations of
 * URL, sandbox, window aim and flags and checks both fields of the answer; the second checks
 * IsBrowserUrlAllowed, which sees only the raw text. The tests share no state.
 */
#include "net/request_filter.h"

#include <gtest/gtest.h>

#include "player/actions/url_requests.h"

namespace vxm::test {
namespace {

TEST(RequestFilterTest, SchemesPortsAndSandboxes) {
  struct Case {
    const char* url;
    int32_t sandbox;
    bool aimedAtWindow;
    uint32_t flags;
    bool allowed;
    bool warn;
  };
  const Case cases[] = {
      {"http://h:25/", kSandboxRemote, false, 0, false, false},
      {"http://h:25/", kSandboxLocalWithNetwork, false, 0, false, false},
      {"http://h:25/", kSandboxLocalTrusted, false, 0, true, false},
      {"ftp://h:21/x", kSandboxRemote, false, 0, true, false},
      {"javascript:alert(1)", kSandboxRemote, false, 0x40, false, false},  // at "_level0"
      {"javascript:alert(1)", kSandboxRemote, true, 0, true, false},       // a window: the host-page rule decides
      {"shell:startup", kSandboxLocalTrusted, true, 0, false, false},
      {"ms-its:x", kSandboxRemote, true, 0, false, false},
      {"ms-its:x", kSandboxLocalTrusted, true, 0, true, false},
      {"ht_tp://x", kSandboxLocalTrusted, true, 0, false, false},
      {"file:///etc/passwd", kSandboxRemote, false, 0x80, false, false},
      {"http://o/x", kSandboxRemote, false, 0x80, true, false},
      {"http://o/x", kSandboxLocalWithFile, false, 0x80, false, true},
      {"file:///tmp/d.txt", kSandboxLocalWithFile, false, 0x80, true, false},
      {"file:///tmp/d.txt", kSandboxLocalWithNetwork, false, 0x80, false, false},
      {"file:///tmp/m.vxm", kSandboxLocalWithNetwork, false, 0x40, true, false},
      {"http://o/x", kSandboxLocalWithNetwork, false, 0x80, true, false},
      {"relative.txt", kSandboxRemote, false, 0x80, true, false},
  };
  for (const Case& c : cases) {
    UrlString resolved;
    // The filter takes the URL both raw and parsed. Parse works on text, so text must be set
    // first. No base is applied, so relative.txt reaches the filter still relative.
    resolved.text.SetText(c.url);
    resolved.Parse();
    const UrlFilterAnswer answer = IsUrlRequestAllowed(c.url, resolved, c.sandbox, c.aimedAtWindow, c.flags);
    EXPECT_EQ(answer.allowed, c.allowed) << c.url << " sandbox " << c.sandbox;
    EXPECT_EQ(answer.warn, c.warn) << c.url << " sandbox " << c.sandbox;
  }
}

TEST(RequestFilterTest, OnlyWebAndMailUrlsReachTheBrowser) {
  EXPECT_TRUE(IsBrowserUrlAllowed("http://h/"));
  EXPECT_TRUE(IsBrowserUrlAllowed("HTTPS://h/"));
  EXPECT_TRUE(IsBrowserUrlAllowed(" mailto:a@b"));
  EXPECT_FALSE(IsBrowserUrlAllowed("javascript:alert(1)"));
  EXPECT_FALSE(IsBrowserUrlAllowed("data:text/html,x"));
  EXPECT_FALSE(IsBrowserUrlAllowed("file:///etc/passwd"));
  EXPECT_FALSE(IsBrowserUrlAllowed("custom-scheme:run"));
  // Null is a permitted argument and counts as refused.
  EXPECT_FALSE(IsBrowserUrlAllowed(nullptr));
}

}  // namespace
}  // namespace vxm::test
