// The local-security warning's way to the settings: when the user chooses
// the settings, the movie's local path and the time are kept as the global
// settings "localSecPath" and "localSecPathTime", and the settings page opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/global_settings.h"
#include "net/security_registry.h"
#include "platform/time_zone.h"
#include "player/player.h"
#include "player/player_globals.h"

namespace vxm::test {
namespace {

// Stands in for the platform's dialog and browser: the dialog returns a preset answer at once, and
// opened pages are recorded as the URL, a blank and the target.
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
  // Answer 2 chooses the settings and answer 1 does not. Each round has its own globals and
  // player, so nothing stored by one can satisfy the other; the globals are declared first because
  // they must outlive the player.
  for (int answer : {1, 2}) {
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
    // The margin of 1 on both sides lets the stored time differ slightly by rounding.
    EXPECT_GE(time, before - 1);
    EXPECT_LE(time, after + 1);
    // The settings page opens after the queue runs.
    player.playing = true;
    // The request waits in the player's queue until a frame runs, so the list of opened pages is
    // checked after this call.
    player.DoFrame(false);
    ASSERT_EQ(player.opened.size(), 1u);
    // The search covers the end of the address and the recorded target, leaving the start of the
    // URL open.
    EXPECT_NE(player.opened[0].find("/go/settmgr_locsecy_en_user _blank"), std::string::npos) << player.opened[0];
  }
}

// One name holds one value of one kind. Storing the number 4 over "text" makes GetText fail, and
// storing a null text afterwards replaces the number with an empty text instead of removing the
// name.
TEST(LocalSecuritySettingsTest, AValueKeepsItsKind) {
  GlobalSettings settings;
  settings.SetGlobalSetting("x", "text");
  settings.SetGlobalNumber("x", 4);
  std::string text;
  double number = 0;
  EXPECT_FALSE(settings.GetText("x", &text));
  ASSERT_TRUE(settings.GetNumber("x", &number));
  EXPECT_EQ(number, 4);
  settings.SetGlobalSetting("x", nullptr);
  EXPECT_FALSE(settings.GetNumber("x", &number));
  ASSERT_TRUE(settings.GetText("x", &text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(settings.GetText("missing", &text));
}

}  // namespace
}  // namespace vxm::test
