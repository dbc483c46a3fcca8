/*
 * Table tests for splitting URLs into parts, joining them with a base, converting them to and from
 * local paths and code pages, and normalising them before comparison. Most rows put one text
 * through ParsedUrl or a free function and compare the parts or the output string. The free
 * functions write to a StringBuffer passed by the caller, whereas PathForFileOpen returns memory
 * the caller must free.
 */
#include "net/url_string.h"

#include <gtest/gtest.h>

#include <string>

#include "core/memory/mem_alloc.h"
#include "tests/net/parsed_url.h"

namespace vxm::test {
namespace {

TEST(UrlStringTest, ParseFillsKindHostPortAndPath) {
  struct Case {
    const char* text;
    UrlKind kind;
    const char* host;
    int32_t port;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\movies\\a.vxm", kUrlFile, "", 80, "C:\\movies\\a.vxm"},
      {"file:///C|/x/y%20z.vxm", kUrlFile, "", 80, "C:\\x\\y z.vxm"},
      {"file:////a.b/share/m.vxm", kUrlNetworkShare, "a.b", 80, "\\share\\m.vxm"},
      {"file:////server/share/m.vxm", kUrlFile, "", 80, "\\\\server\\share\\m.vxm"},
      {"file:////10.1.2.3/share/m.vxm", kUrlFile, "", 80, "\\\\10.1.2.3\\share\\m.vxm"},
      {"file:////8.8.8.8/s/m.vxm", kUrlNetworkShare, "8.8.8.8", 80, "\\s\\m.vxm"},
      {"file://host/dir/m.vxm", kUrlFile, "", 80, "dir\\m.vxm"},  // the host name is dropped
      {"file:///tmp/100%.vxm", kUrlFile, "", 80, "tmp\\100"},      // a bad digit ends the path
      {"file:///tmp/a%00.vxm", kUrlFile, "", 80, ""},              // a NUL names no file
      {"rtmp://h/app", kUrlRtmp, "h", -1, "/app"},
      {"rtmp://h:1936/app", kUrlRtmp, "h", 1936, "/app"},
      {"http://h", kUrlHttp, "h", 80, ""},
      {"HTTPS://h:8443/a?b=c", kUrlHttp, "h", 8443, "/a?b=c"},
      {"http://u:p@h:81/x", kUrlHttp, "u:p@h", 81, "/x"},
      {"ftp://u@f.example:2121/pub/a", kUrlFtp, "u@f.example", 2121, "/pub/a"},
      {"mailto:x@y", kUrlFile, "", 80, "mailto:x@y"},
  };
  for (const Case& c : cases) {
    UrlString url = ParsedUrl(c.text);
    EXPECT_EQ(url.kind, c.kind) << c.text;
    EXPECT_STREQ(url.host.Data(), c.host) << c.text;
    EXPECT_EQ(url.port, c.port) << c.text;
    EXPECT_STREQ(url.path.Data(), c.path) << c.text;
  }
  EXPECT_STREQ(ParsedUrl("C:\\movies\\a.vxm").text.Data(), "file:///C:\\movies\\a.vxm");
  EXPECT_STREQ(ParsedUrl("ftp://u:pw@f.example:2121/a").ftpHost.Data(), "f.example");
  EXPECT_STREQ(ParsedUrl("ftp://f.example/a").SecurityHost().Data(), "f.example");
}

TEST(UrlStringTest, JoinsWithTheBase) {
  struct Case {
    const char* base;
    const char* relative;
    bool replaceLast;
    const char* joined;
  };
  // With replaceLast the base first loses its query and last segment: /a/b.vxm?x=1 becomes /a/,
  // and "../" then removes a, giving /c.vxm. With false the base is kept whole and gains a slash
  // only if it lacks one; an empty base adds nothing. A full URL or a path starting with two
  // backslashes replaces the base.
  const Case cases[] = {
      {"http://h/a/b.vxm?x=1", "../c.vxm", true, "http://h/c.vxm"},
      {"http://h/a/b.vxm?x=1", "c.vxm?y=2", true, "http://h/a/c.vxm?y=2"},
      {"http://h/a/b.vxm", "/d.vxm", true, "http://h/d.vxm"},
      {"http://h", "e.vxm", true, "http://h/e.vxm"},
      {"http://h/a/", "../../../x", true, "http://h/x"},  // never above the path start
      {"http://h/a/b.vxm", "http://o/z", true, "http://o/z"},
      {"http://h/a/b.vxm", "\\\\srv\\s", true, "\\\\srv\\s"},
      {"dir", "f.txt", false, "dir/f.txt"},
      {"dir/", "f.txt", false, "dir/f.txt"},
      {"", "f.txt", false, "f.txt"},
  };
  for (const Case& c : cases) {
    StringBuffer out;
    JoinUrl(c.base, c.relative, c.replaceLast, &out);
    EXPECT_STREQ(out.Data(), c.joined) << c.base << " + " << c.relative;
  }
  UrlString base = ParsedUrl("http://h/a/b.vxm?x=1");
  UrlString url;
  // Resolve joins and parses in one call, so kind and path are filled without a separate Parse.
  url.Resolve("../c.vxm", &base, true);
  EXPECT_STREQ(url.text.Data(), "http://h/c.vxm");
  EXPECT_EQ(url.kind, kUrlHttp);
  EXPECT_STREQ(url.path.Data(), "/c.vxm");
}

TEST(UrlStringTest, AbsoluteUrlsByKind) {
  struct Case {
    const char* text;
    bool absolute;
  };
  const Case cases[] = {{"file:///x", true}, {"C:\\x", true}, {"\\\\srv\\x", true}, {"a/b.vxm", false},
                        {"http://h/x", true}, {"http:///x", false}};
  for (const Case& c : cases) EXPECT_EQ(ParsedUrl(c.text).IsAbsolute(), c.absolute) << c.text;
}

TEST(UrlStringTest, LocalPathsAndFileUrlsConvert) {
  struct Case {
    const char* path;
    const char* url;
  };
  // The drive colon becomes '|', backslashes become slashes and a space becomes %20, but UTF-8
  // bytes pass through unescaped. Text that is already an HTTP URL stays as it is.
  const Case toUrl[] = {
      {"C:\\Dir\\A B.vxm", "file:///C|/Dir/A%20B.vxm"},
      {"\\\\srv\\share\\m.vxm", "file:////srv/share/m.vxm"},
      {"rel/m.vxm", "file://rel/m.vxm"},
      {"http://h/x", "http://h/x"},
      {"C:\\\xC3\xA9t\xC3\xA9.vxm", "file:///C|/\xC3\xA9t\xC3\xA9.vxm"},
  };
  for (const Case& c : toUrl) {
    StringBuffer out;
    LocalPathToFileUrl(c.path, &out, false);
    EXPECT_STREQ(out.Data(), c.url) << c.path;
  }
  struct Back {
    const char* url;
    bool forComparison;
    bool ok;
    const char* path;
  };
  // The comparison form is lower-case with forward slashes; both forms drop the trailing slash. An
  // encoded NUL or an empty URL fails and leaves the output empty.
  const Back back[] = {
      {"file:///C|/Dir/A%20B/", false, true, "C:\\Dir\\A B"},
      {"file:///C|/Dir/A%20B/", true, true, "c:/dir/a b"},
      {"file://host/share/x", false, true, "share\\x"},
      {"file:///tmp/a%00b", false, false, ""},
      {"", false, false, ""},
  };
  for (const Back& c : back) {
    StringBuffer out;
    EXPECT_EQ(FileUrlToPath(c.url, &out, c.forComparison), c.ok) << c.url;
    EXPECT_STREQ(out.Data(), c.path) << c.url;
  }
}

TEST(UrlStringTest, NormalisationsBeforeComparison) {
  struct Case {
    const char* text;
    bool ok;
    const char* normal;
  };
  // Each ".." removes the segment before it, also when its dots are encoded, and climbing above
  // the host fails. A single "." segment is left in place.
  const Case cases[] = {
      {"http://h/a/../b", true, "http://h/b"},
      {"http://h/../b", false, ""},
      {"http://h/a/%2e%2E/b", true, "http://h/b"},
      {"http://h/a/./b/", true, "http://h/a/./b/"},
      {"no-scheme/a/../b", false, ""},
  };
  for (const Case& c : cases) {
    StringBuffer out;
    EXPECT_EQ(NormalizeUrlPath(c.text, &out), c.ok) << c.text;
    // The buffer is compared only on success, so these rows promise nothing about its contents
    // after a failure.
    if (c.ok) {
      EXPECT_STREQ(out.Data(), c.normal) << c.text;
    }
  }
  std::string many = "http://h";
  for (int i = 0; i < 99; ++i) many += "/s";
  StringBuffer out;
  EXPECT_FALSE(NormalizeUrlPath(many.c_str(), &out));  // 100 segments
  // Cuts off the last "/s", so the two calls pin the segment limit from both sides.
  many.resize(many.size() - 2);
  EXPECT_TRUE(NormalizeUrlPath(many.c_str(), &out));

  struct Port {
    const char* text;
    const char* without;
  };
  // The default port depends on the scheme: 443 is removed from https and 80 from http, but 80 on
  // https stays.
  const Port ports[] = {{"http://h:80/x", "http://h/x"},
                        {"https://h:443/x", "https://h/x"},
                        {"http://h:8080/x", "http://h:8080/x"},
                        {"https://h:80/x", "https://h:80/x"},
                        {"http://h/x", "http://h/x"}};
  for (const Port& c : ports) {
    // The same buffer serves every row, so the call must replace the old contents rather than
    // append.
    RemoveDefaultPort(c.text, &out);
    EXPECT_STREQ(out.Data(), c.without) << c.text;
  }
  // Only encoded dots and slashes are decoded, in either letter case; %41 stays encoded.
  DecodeEncodedDots("a%2E%2e%2Fb%2f%41", &out);
  EXPECT_STREQ(out.Data(), "a../b/%41");
}

TEST(UrlStringTest, PathsThatEscapeTheirRoot) {
  struct Case {
    const char* path;
    bool strict;
    bool escapes;
  };
  // Strict mode refuses any ".." segment before the '?', even in a/b/../c, which stays inside, and
  // it sees through encoded dots, slashes and backslashes. The loose mode counts depth instead and
  // does not stop at the '?', so a/b?x=/../../.. climbs out.
  const Case cases[] = {
      {"a/b/../c", false, false},
      {"a/../c", false, true},  // depth 1: the first segment is the root
      {"a/b/../c", true, true},
      {"a/b/%2e%2e/c", true, true},
      {"a/b/%2E./c", true, true},
      {"a%5c..%5cb", true, true},
      {"a%2f..", true, true},
      {"a/.../b", true, false},  // three dots are an ordinary segment
      {"a/b?x=../..", true, false},
      {"a/b?x=/../../..", false, true},
      {"", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PathEscapesRoot(c.path, c.strict), c.escapes) << c.path;
}

// The parts of a URL between the system code page and UTF-8: every part
// converts, and the mark says whether a conversion changed one.
TEST(UrlStringTest, CodePageConversionsOfTheParts) {
  // The expected strings assume a system code page in which the byte E9 is the letter UTF-8 writes
  // as C3 A9.
  UrlString url = ParsedUrl("http://h/caf\xE9.vxm");
  url.ToUtf8(true);
  EXPECT_STREQ(url.text.Data(), "http://h/caf\xC3\xA9.vxm");
  EXPECT_STREQ(url.path.Data(), "/caf\xC3\xA9.vxm");
  EXPECT_STREQ(url.host.Data(), "h");
  EXPECT_TRUE(url.converted);
  // Reset by hand, so the later check shows whether ToCodePage(false) set the mark itself.
  url.converted = false;
  url.ToCodePage(false);
  EXPECT_STREQ(url.text.Data(), "http://h/caf\xE9.vxm");
  EXPECT_STREQ(url.path.Data(), "/caf\xE9.vxm");
  EXPECT_FALSE(url.converted) << "not marked when not asked to";
  UrlString ascii = ParsedUrl("http://h/plain.vxm");
  ascii.ToUtf8(true);
  EXPECT_STREQ(ascii.text.Data(), "http://h/plain.vxm");
  EXPECT_FALSE(ascii.converted) << "nothing changed";

  // Opening a file: from version 6 a non-ASCII path leaves UTF-8.
  UrlString file = ParsedUrl("file:///C|/caf\xC3\xA9.vxm");
  // The same URL is opened as versions 6 and 5, on either side of the change: 6 gives the
  // code-page byte and 5 keeps the UTF-8 bytes.
  char* v6 = file.PathForFileOpen(6);
  char* v5 = file.PathForFileOpen(5);
  EXPECT_STREQ(v6, "C:\\caf\xE9.vxm");
  EXPECT_STREQ(v5, "C:\\caf\xC3\xA9.vxm");
  // Each call hands its caller a block of its own, so both are released with MemFree.
  MemFree(v6);
  MemFree(v5);
}

}  // namespace
}  // namespace vxm::test
