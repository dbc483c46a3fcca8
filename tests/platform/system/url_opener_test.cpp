// Handing URLs to the desktop's opener: which URLs may go, and that the
// opener (here a script that records its arguments) receives exactly the
// URL as its one argument, quotes, spaces and shell words included.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/system/url_opener.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

TEST(UrlOpener, OnlyWebAndMailUrlsWithoutControlCharactersGo) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"http://example.com/", true},
      {"HTTPS://example.com/a?b=c", true},
      {"mailto:someone@example.com", true},
      {"http://example.com/a page", true},
      {"http:", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"news:comp.lang", false},
      {"telnet://host", false},
      {"vbscript:x", false},
      {"/usr/bin/xterm", false},
      {"-e http://x", false},
      {"http://example.com/\nsecond", false},
      {"http://example.com/\x7f", false},
      {"http://example.com/\t", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
}

class RecordingOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    program_ = folder_ + "/opener";
    record_ = folder_ + "/argv";
    std::ofstream(program_) << "#!/bin/sh\n"
                               "printf '%s\\n' \"$#\" > '" + record_ + ".part'\n"
                               "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" + record_ + ".part'\n"
                               "mv '" + record_ + ".part' '" + record_ + "'\n";
    ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
    SetUrlOpenerProgram(program_);
  }
  void TearDown() override {
    SetUrlOpenerProgram("");
  }
  // What the opener recorded; empty when it did not run within 20 s.
  std::string Recorded() {
    for (int i = 0; i < 2000; ++i) {
      std::ifstream in(record_);
      if (in) return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::string();
  }
  test::TempFolder temp_{"vxm_opener_"};
  std::string folder_, program_, record_;
};

TEST_F(RecordingOpenerTest, TheOpenerGetsTheUrlAsItsOneArgument) {
  const std::string url = "http://example.com/a b?q=\"x\";$(touch /tmp/pwned)&r='y'`id`";
  ASSERT_TRUE(OpenUrlWithDesktop(url));
  EXPECT_EQ(Recorded(), "1\n[" + url + "]\n");
}

TEST_F(RecordingOpenerTest, RefusedUrlsNeverReachTheOpener) {
  EXPECT_FALSE(OpenUrlWithDesktop("javascript:alert(1)"));
  EXPECT_FALSE(OpenUrlWithDesktop("http://example.com/\r\nx"));
  // The next allowed URL is the first the opener sees.
  ASSERT_TRUE(OpenUrlWithDesktop("mailto:a@example.com"));
  EXPECT_EQ(Recorded(), "1\n[mailto:a@example.com]\n");
}

TEST(UrlOpener, AMissingOpenerIsAFailure) {
  SetUrlOpenerProgram("/nonexistent/vxm-opener");
  EXPECT_FALSE(OpenUrlWithDesktop("http://example.com/"));
  SetUrlOpenerProgram("");
}

}  // namespace
}  // namespace vxm
