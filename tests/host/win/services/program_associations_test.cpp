// The player program writes the file associations into its own key store
// (never the desktop's) when it starts with a movie of its command line,
// and not when it plays the movie appended to it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/host/child_process.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

class ProgramAssociationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    tools::MovieBuilder movie(8);
    movie.tags().Tag(tools::EncodeBackgroundColor({1, 2, 3, 255})).FrameEnd();
    const tools::Bytes bytes = movie.Build();
    std::ofstream(MoviePath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::string MoviePath() const { return folder_ + "/movie.vxm"; }
  std::string StorePath() const { return folder_ + "/config/vexil/keys.ini"; }

  // Runs the program with its configuration in the test folder, for a
  // second or, when given, until the store holds `awaited` (the program
  // writes it once its window is up, which a loaded or sanitized run may
  // take several seconds to reach).
  void RunBriefly(const std::vector<std::string>& args, const std::string& awaited = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, ErrorsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t player = hosttest::Spawn(args, {"VXM_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "VXM_AUDIO=null",
                                                "XDG_CONFIG_HOME=" + folder_ + "/config"}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(player, 0);
    // Still running after a second: it did not fail at start-up.
    EXPECT_EQ(hosttest::WaitForExit(player, 1000), -1) << Text(ErrorsPath());
    for (int waited = 0; !awaited.empty() && waited < 30000 && Store().find(awaited) == std::string::npos;
         waited += 50) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    hosttest::Stop(player);
  }
  std::string ErrorsPath() const { return folder_ + "/errors.txt"; }
  static std::string Text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Store() const { return Text(StorePath()); }
  test::TempFolder temp_{"vxm_assoc_"};
  std::string folder_;
};

// The associations name the program by its real path, however it was
// started: here through a link, as a checkout reached through a link
// starts it (the build names the program by the path it was made under).
TEST_F(ProgramAssociationsTest, CommandLineMovieWritesThemIntoTheOwnStore) {
  char real[PATH_MAX];
  ASSERT_NE(realpath(VXM_PLAYER_PROGRAM, real), nullptr);
  const std::string link = folder_ + "/linked-vexil";
  ASSERT_EQ(symlink(real, link.c_str()), 0);
  RunBriefly({link, MoviePath()}, ".vxs");  // the last one written
  const std::string store = Store();
  EXPECT_NE(store.find("TremlorVexil.TremlorVexil"), std::string::npos) << store << Text(ErrorsPath());
  EXPECT_NE(store.find(".vxs"), std::string::npos) << store;
  EXPECT_NE(store.find("=\"" + std::string(real) + "\" %1\n"), std::string::npos) << store;
  EXPECT_EQ(store.find(link), std::string::npos) << store;
}

TEST_F(ProgramAssociationsTest, AppendedMovieWritesNone) {
  RunBriefly({VXM_PLAYER_PROGRAM});
  EXPECT_EQ(Store(), "");
}

}  // namespace
}  // namespace vxm
