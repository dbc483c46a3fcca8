// The local-security warning's way to the settings: when the user chooses
// the settings, the movie's local path and the time are kept as the global
// settings "localSecPath" and "localSecPathTime", and the settings page opens.
// The settings outlive the player in a file under the configuration folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/global_settings.h"
#include "player/security/security_registry.h"
#include "platform/system/time_zone.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "tests/player/security/temp_config_folder.h"

namespace vxm::test {
namespace {

class ChoosingPlayer : public Player {
 public:
  using Player::Player;
  int RunPlatformDialog(uintptr_t, uintptr_t, uintptr_t) override { return answer; }
  int OpenUrlInBrowser(const char* url, const char* target, const uint8_t*, int32_t, int, int) override {
    opened.push_back(std::string(url) + " " + (target != nullptr ? target : ""));
    return 1;
  }
  int answer = 1;
  std::vector<std::string> opened;
};

TEST(LocalSecuritySettingsTest, ChoosingTheSettingsKeepsThePathAndTheTime) {
  for (int answer : {1, 2}) {
    TempConfigFolder config;
    ASSERT_FALSE(config.path().empty());
    PlayerGlobals globals;
    ChoosingPlayer player(&globals);
    ASSERT_TRUE(player.Init());
    player.answer = answer;
    SecurityRegistry* registry = player.securityRegistry();
    ASSERT_NE(registry, nullptr);
    const double before = GetCurrentTimeMs();
    registry->WarnLocalSecurity("file:///tmp/My%20Movies/m.vxm", "a.test", false, 7, 7);
    const double after = GetCurrentTimeMs();
    std::string path;
    double time = 0;
    const bool kept = registry->globalSettings.GetText("localSecPath", &path);
    EXPECT_EQ(kept, answer == 2) << "answer " << answer;
    EXPECT_EQ(registry->globalSettings.GetNumber("localSecPathTime", &time), answer == 2);
    if (answer != 2) continue;
    EXPECT_EQ(path, "/tmp/My Movies/m.vxm");
    EXPECT_GE(time, before - 1);
    EXPECT_LE(time, after + 1);
    // A later run reads both from the configuration folder.
    GlobalSettings later;
    std::string laterPath;
    double laterTime = 0;
    ASSERT_TRUE(later.GetText("localSecPath", &laterPath));
    EXPECT_EQ(laterPath, path);
    ASSERT_TRUE(later.GetNumber("localSecPathTime", &laterTime));
    EXPECT_EQ(laterTime, time);
    struct stat info;
    EXPECT_EQ(stat((config.path() + "/vexil/settings.ini").c_str(), &info), 0);
    // The settings page opens after the queue runs.
    player.playing = true;
    player.DoFrame(false);
    ASSERT_EQ(player.opened.size(), 1u);
    EXPECT_NE(player.opened[0].find("/go/settmgr_locsecy_en_user _blank"), std::string::npos) << player.opened[0];
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// In memory and in a file, the last write decides a name's kind, also for a
// store that reads the file again.
TEST(LocalSecuritySettingsTest, AValueKeepsItsKind) {
  TempConfigFolder config;
  ASSERT_FALSE(config.path().empty());
  for (const std::string& path : {std::string(), config.path() + "/s/settings.ini"}) {
    SCOPED_TRACE(path.empty() ? "memory" : "file");
    GlobalSettings settings(path);
    EXPECT_TRUE(settings.SetGlobalSetting("x", "text"));
    EXPECT_TRUE(settings.SetGlobalNumber("x", 4));
    EXPECT_TRUE(settings.SetGlobalSetting("y", "a\nb\\c=d"));
    EXPECT_TRUE(settings.SetGlobalNumber("z", 0.1));
    EXPECT_TRUE(settings.SetGlobalSetting("e", nullptr));
    GlobalSettings reread(path);
    for (GlobalSettings* store : {&settings, &reread}) {
      if (path.empty() && store == &reread) continue;  // nothing outlives a memory store
      std::string text;
      double number = 0;
      EXPECT_FALSE(store->GetText("x", &text));
      ASSERT_TRUE(store->GetNumber("x", &number));
      EXPECT_EQ(number, 4);
      ASSERT_TRUE(store->GetText("y", &text));
      EXPECT_EQ(text, "a\nb\\c=d");
      ASSERT_TRUE(store->GetNumber("z", &number));
      EXPECT_EQ(number, 0.1);
      EXPECT_FALSE(store->GetText("z", &text));
      ASSERT_TRUE(store->GetText("e", &text));
      EXPECT_EQ(text, "");
      EXPECT_FALSE(store->GetNumber("e", &number));
      EXPECT_FALSE(store->GetText("missing", &text));
    }
    if (path.empty()) {
      GlobalSettings fresh(path);
      std::string text;
      EXPECT_FALSE(fresh.GetText("y", &text));
    }
  }
}

// A write that cannot reach the file leaves the old file byte for byte; the
// value still holds for this run.
TEST(LocalSecuritySettingsTest, AFailedWriteKeepsTheOldFile) {
  TempConfigFolder config;
  ASSERT_FALSE(config.path().empty());
  const std::string path = config.path() + "/settings.ini";
  GlobalSettings settings(path);
  ASSERT_TRUE(settings.SetGlobalSetting("localSecPath", "/old/m.vxm"));
  const std::string before = ReadFile(path);
  ASSERT_FALSE(before.empty());
  // The new file cannot be made: a folder holds its name.
  const std::string blocked = path + ".new." + std::to_string(getpid());
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
  EXPECT_FALSE(settings.SetGlobalSetting("localSecPath", "/new/m.vxm"));
  EXPECT_FALSE(settings.SetGlobalNumber("localSecPathTime", 5));
  EXPECT_EQ(ReadFile(path), before);
  std::string text;
  ASSERT_TRUE(settings.GetText("localSecPath", &text));
  EXPECT_EQ(text, "/new/m.vxm");
  GlobalSettings reread(path);
  ASSERT_TRUE(reread.GetText("localSecPath", &text));
  EXPECT_EQ(text, "/old/m.vxm");
  double number = 0;
  EXPECT_FALSE(reread.GetNumber("localSecPathTime", &number));
  rmdir(blocked.c_str());
  EXPECT_TRUE(settings.SetGlobalNumber("localSecPathTime", 5));
  GlobalSettings after(path);
  ASSERT_TRUE(after.GetNumber("localSecPathTime", &number));
  EXPECT_EQ(number, 5);
}

// Values of another kind mark, numbers that do not parse and lines of no
// value are passed over; another store's keys in the file stay.
TEST(LocalSecuritySettingsTest, AFileWithForeignLinesGivesOnlyItsGoodValues) {
  TempConfigFolder config;
  ASSERT_FALSE(config.path().empty());
  const std::string path = config.path() + "/settings.ini";
  {
    std::ofstream out(path, std::ios::binary);
    out << "junk\n[other]\nkeep=1\n[global]\nbadnumber=n:12abc\nnokind=q:1\nshort=s\ntext=s:ok\nnum=n:-2.5\nnoequals\n";
  }
  GlobalSettings settings(path);
  std::string text;
  double number = 0;
  EXPECT_FALSE(settings.GetNumber("badnumber", &number));
  EXPECT_FALSE(settings.GetText("badnumber", &text));
  EXPECT_FALSE(settings.GetText("nokind", &text));
  EXPECT_FALSE(settings.GetNumber("nokind", &number));
  EXPECT_FALSE(settings.GetText("short", &text));
  ASSERT_TRUE(settings.GetText("text", &text));
  EXPECT_EQ(text, "ok");
  ASSERT_TRUE(settings.GetNumber("num", &number));
  EXPECT_EQ(number, -2.5);
  ASSERT_TRUE(settings.SetGlobalSetting("localSecPath", "/m.vxm"));
  EXPECT_NE(ReadFile(path).find("[other]\nkeep=1\n"), std::string::npos) << ReadFile(path);
}

TEST(LocalSecuritySettingsTest, TheFileIsUnderTheConfigurationFolder) {
  TempConfigFolder config;
  ASSERT_FALSE(config.path().empty());
  EXPECT_EQ(GlobalSettings::DefaultPath(), config.path() + "/vexil/settings.ini");
}

}  // namespace
}  // namespace vxm::test
