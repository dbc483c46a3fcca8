// The player program as a user starts it: without a movie it plays the
// notice appended to it and quits after the countdown; with a movie it
// plays that movie instead.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/host/child_process.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm {
namespace {

const std::vector<std::string> kHeadless = {"VXM_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "VXM_AUDIO=null"};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(PlayerProgram, WithoutAMovieItCountsDownTheNoticeAndQuits) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t player = hosttest::Spawn({VXM_PLAYER_PROGRAM}, kHeadless);
  ASSERT_GT(player, 0);
  const int code = hosttest::WaitForExit(player, 15000);
  if (code == -1) hosttest::Stop(player);
  EXPECT_EQ(code, 0);
  // Five frames at one a second, then the quit command.
  const double seconds = SecondsSince(start);
  EXPECT_GE(seconds, 4.5);
  EXPECT_LE(seconds, 7.5);
}

TEST(PlayerProgram, AMovieOnTheCommandLineIsPlayedInstead) {
  char folder[] = "/tmp/vxm_run_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/quit at once.vxm";
  tools::MovieBuilder movie(8);
  tools::ActionAssembler actions;
  actions.OpenUrl("VXCommand:quit", "").End();
  movie.tags().Tag(tools::EncodeFrameActions(actions.Finish())).FrameEnd();
  const tools::Bytes bytes = movie.Build();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  const auto start = std::chrono::steady_clock::now();
  const pid_t player = hosttest::Spawn({VXM_PLAYER_PROGRAM, path}, kHeadless);
  ASSERT_GT(player, 0);
  const int code = hosttest::WaitForExit(player, 10000);
  if (code == -1) hosttest::Stop(player);
  EXPECT_EQ(code, 0);
  EXPECT_LT(SecondsSince(start), 4.0);
  unlink(path.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace vxm
