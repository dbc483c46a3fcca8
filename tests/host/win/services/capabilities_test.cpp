// The machine's side of the capabilities as the host reports it: the
// primary screen (the offscreen display's when headless), the system name,
// the language by movie version and the input method; and the query string
// the player builds from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/win/services/win_player.h"
#include "platform/window/screen_size.h"
#include "platform/window/window_backend.h"
#include "player/capabilities.h"

namespace vxm::test {
namespace {

// Sets the locale variables for one test and puts the old ones back.
class LocaleScope {
 public:
  LocaleScope() {
    for (int i = 0; i < kCount; ++i) {
      const char* value = getenv(kNames[i]);
      had_[i] = value != nullptr;
      if (had_[i]) saved_[i] = value;
      unsetenv(kNames[i]);
    }
  }
  ~LocaleScope() {
    for (int i = 0; i < kCount; ++i) {
      if (had_[i]) {
        setenv(kNames[i], saved_[i].c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr int kCount = 4;
  static constexpr const char* kNames[kCount] = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"};
  std::string saved_[kCount];
  bool had_[kCount] = {};
};

TEST(HostCapabilities, TheScreenIsTheOffscreenDisplayWhenHeadless) {
  int width = -1, height = -1;
  const bool known = GetPrimaryScreenSize(&width, &height);
  if (HeadlessRequested()) {
    ASSERT_TRUE(known);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
  } else if (known) {
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
  } else {
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  }
}

TEST(HostCapabilities, AJapaneseInterfaceOnAnEnglishLocaleByMovieVersion) {
  LocaleScope locale;
  setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
  setenv("LC_CTYPE", "en_US.UTF-8", 1);
  WinPlayer player(nullptr);
  int width = 0, height = 0;
  GetPrimaryScreenSize(&width, &height);
  struct Case {
    int version;
    const char* language;
  } cases[] = {{6, "en"}, {7, "ja"}, {8, "ja"}};
  for (const Case& c : cases) {
    PlatformCapabilities values;
    player.GetPlatformCapabilities(c.version, &values);
    EXPECT_STREQ(values.language, c.language) << c.version;
    EXPECT_STREQ(values.os, "Windows");
    EXPECT_STREQ(values.manufacturer, "Corvanta Windows");
    EXPECT_EQ(values.screenWidth, width);
    EXPECT_EQ(values.screenHeight, height);
    EXPECT_EQ(values.screenDpi, 72);
    EXPECT_FALSE(values.hasIme);
  }
}

TEST(HostCapabilities, TheHostsQueryStringCarriesItsScreenAndLanguage) {
  if (!HeadlessRequested()) GTEST_SKIP() << "the screen size is the desktop's";
  LocaleScope locale;
  setenv("LANG", "de_DE.UTF-8", 1);
  WinPlayer player(nullptr);
  ASSERT_TRUE(player.Init());
  player.BuildCapabilities();
  EXPECT_NE(std::string(player.capabilitiesText())
                .find("&V=WIN%208%2C0%2C42%2C0&M=Corvanta%20Windows&R=1024x768&DP=72&COL=color&AR=1.0&OS=Windows&L=de&IME=f&PT=StandAlone&"),
            std::string::npos)
      << player.capabilitiesText();
}

}  // namespace
}  // namespace vxm::test
