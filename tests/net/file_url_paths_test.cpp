/*
 * Checks the conversions between POSIX paths, file URLs and local paths, and the inputs they
 * refuse. FileUrlToPosixPath takes a parsed UrlString, so each URL text goes through SetText and
 * Parse first.
 */
#include "net/file_url_paths.h"

#include <gtest/gtest.h>

namespace vxm::test {
namespace {

// POSIX path -> file URL -> parsed local path -> POSIX path.
TEST(FileUrlPathsTest, PosixPathsRoundTripThroughFileUrls) {
  struct Case {
    const char* posix;
    const char* url;
    const char* back;  // after "." and ".." are resolved
  };
  // A percent sign is itself escaped, so "x%41" travels as "x%2541" and comes back unchanged
  // instead of as "xA". UTF-8 bytes pass through unescaped. Dot segments stay in the URL and are
  // resolved on the way back.
  const Case cases[] = {
      {"/tmp/a.vxm", "file:///tmp/a.vxm", "/tmp/a.vxm"},
      {"/tmp/with space/m v.vxm", "file:///tmp/with%20space/m%20v.vxm", "/tmp/with space/m v.vxm"},
      {"/tmp/100%/x%41.vxm", "file:///tmp/100%25/x%2541.vxm", "/tmp/100%/x%41.vxm"},
      {"/tmp/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5.vxm", "file:///tmp/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5.vxm",
       "/tmp/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5.vxm"},
      {"/tmp/a/../b/./c.vxm", "file:///tmp/a/../b/./c.vxm", "/tmp/b/c.vxm"},
      {"/tmp/a#b?c|d:e.vxm", "file:///tmp/a%23b%3Fc%7Cd%3Ae.vxm", "/tmp/a#b?c|d:e.vxm"},
      {"/x", "file:///x", "/x"},
  };
  for (const Case& c : cases) {
    StringBuffer url;
    ASSERT_TRUE(PosixPathToFileUrl(c.posix, &url)) << c.posix;
    EXPECT_STREQ(url.Data(), c.url);
    UrlString parsed;
    parsed.text.SetText(url.Data());
    parsed.Parse();
    EXPECT_EQ(parsed.kind, kUrlFile) << c.posix;
    StringBuffer back;
    ASSERT_TRUE(FileUrlToPosixPath(parsed, &back)) << c.posix;
    EXPECT_STREQ(back.Data(), c.back);
  }
}

TEST(FileUrlPathsTest, RefusedPathsAndUrls) {
  StringBuffer out;
  EXPECT_FALSE(PosixPathToFileUrl("relative/x", &out));
  EXPECT_FALSE(PosixPathToFileUrl("/tmp/back\\slash", &out));
  const char* refused[] = {
      "file:///tmp/../../etc/passwd",  // climbs above "/"
      "file:///../x",
      "file:///tmp/%2e%2e/%2e%2e/x",   // escaped dots decode to the same climb
      "file:///tmp/a%00.vxm",          // a NUL would cut the path
      "file:////server/share/x",       // share forms
      "file:////a.b/share/x",
      "file:///C|/x.vxm",              // drive forms
      "C:\\x.vxm",
      "file:///",
      "http://h/x",
  };
  for (const char* text : refused) {
    UrlString url;
    url.text.SetText(text);
    url.Parse();
    EXPECT_FALSE(FileUrlToPosixPath(url, &out)) << text;
    // A refusal must also leave the output empty, so a caller that misses the result finds no
    // partial path.
    EXPECT_EQ(out.Length(), 0u) << text;
  }
  // Backslashes become slashes, a leading slash is added, and "a\.." cancels out.
  EXPECT_TRUE(LocalPathToPosixPath("tmp\\a\\..\\b", &out));
  EXPECT_STREQ(out.Data(), "/tmp/b");
}

}  // namespace
}  // namespace vxm::test
