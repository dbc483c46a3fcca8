// A player destroyed with the administrator's statistics setting leaves the
// collector's report in the current directory; without it, nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "player/player.h"
#include "player/player_globals.h"
#include "tests/player/recording_host_player.h"

namespace vxm::test {
namespace {

// Runs one body for the settings 0 and 1, each in a temporary directory of its own that is made
// the current one, because the report is looked up by its bare file name. The fixture creates and
// enters the directory, the test destroys a player there and reads what was left, and TearDown
// goes back and clears up.
class PlayerGcStatsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    directory_ = std::filesystem::temp_directory_path() /
                 ("player_gcstats_" + std::to_string(GetParam()) + "_" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The name repeats for the same parameter and seed, and a report left by an earlier run would
    // fail the case for 0.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    // Leave first: some platforms refuse to remove a process's current directory.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

TEST_P(PlayerGcStatsTest, ReportWrittenOnlyWhenTheSettingIsOn) {
  PlayerGlobals globals;
  auto* player = new RecordingHostPlayer(&globals);
  ASSERT_TRUE(player->Init());
  globals.settings.dumpGcStats = GetParam();  // set after the globals were acquired
  // Gives the report a collection to count, so that its marked items are not 0.
  player->collector()->Collect();
  delete player;

  const bool written = std::filesystem::exists("gcstats.txt");
  EXPECT_EQ(written, GetParam() != 0);
  if (written) {
    std::ifstream in("gcstats.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    // A search from the end that may start only at 0 is a prefix test.
    EXPECT_EQ(text.rfind("GC Pause (", 0), 0u);
    EXPECT_NE(text.find("\nSweeps: "), std::string::npos);
    EXPECT_NE(text.find("\nItems marked: "), std::string::npos);
    EXPECT_EQ(text.find("Items marked: 0\n"), std::string::npos) << "the collection scanned the player's roots";
  }
}

INSTANTIATE_TEST_SUITE_P(Setting, PlayerGcStatsTest, ::testing::Values(0, 1));

}  // namespace
}  // namespace vxm::test
