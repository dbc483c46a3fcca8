// The player program as a user starts it: without a movie it plays the
// notice appended to it and quits after the countdown; with a movie it
// plays that movie instead; kill and Ctrl-C end it without a display too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/host/child_process.h"
#include "tests/platform/system/temp_folder.h"
#include "tests/server/temp_user_folders.h"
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

// Without a display, or with one that does not answer, the player says so
// and fails at once, rather than playing on unseen or ending as if the user
// had quit. The in-memory window is only for those who ask for it.
TEST(PlayerProgram, WithoutADisplayToOpenItsWindowOnItSaysSoAndFails) {
  struct Case {
    std::vector<std::string> display;
    const char* message;
  };
  const Case cases[] = {
      {{"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
       "vexil: cannot open a window: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
      {{"DISPLAY=:65000", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
       "vexil: cannot open a window: no display answers at DISPLAY=:65000 ("},
      {{"DISPLAY=:65000", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}, "vexil: cannot open a window: "},
  };
  const test::TempFolder folder("vxm_run_");
  ASSERT_FALSE(folder.path().empty());
  const std::string movie = folder.File("movie.vxm");
  tools::MovieBuilder builder(8);
  builder.tags().FrameEnd();
  const tools::Bytes bytes = builder.Build();
  std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display[0] + " " + c.display[2]);
    const std::string errors = folder.path() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env = {"VXM_HEADLESS=", "SDL_AUDIODRIVER=dummy", "VXM_AUDIO=null",
                                    "LSAN_OPTIONS=detect_leaks=0"};
    env.insert(env.end(), c.display.begin(), c.display.end());
    const auto start = std::chrono::steady_clock::now();
    const pid_t player = hosttest::Spawn({VXM_PLAYER_PROGRAM, movie}, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(player, 0);
    const int code = hosttest::WaitForExit(player, 15000);
    if (code == -1) hosttest::Stop(player);
    EXPECT_EQ(code, 1) << "-1: still running unseen";
    EXPECT_LT(SecondsSince(start), 5.0);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
  }
}

TEST(PlayerProgram, AMovieOnTheCommandLineIsPlayedInstead) {
  const test::TempFolder folder("vxm_run_");
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.File("quit at once.vxm");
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
}

// With the sound device up SDL owns SIGINT and SIGTERM; without a display
// the player must still close on them, as on the close button.
TEST(PlayerProgram, TerminateAndInterruptEndAPlayerWithoutADisplay) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    test::TempUserFolders folders;
    ASSERT_FALSE(folders.path().empty());
    // Frame 1 writes a shared object (the sign that the player plays), then
    // the movie stops and waits.
    const std::string path = folders.path() + "/wait.vxm";
    tools::ActionAssembler a;
    using tools::PushItem;
    a.Push({PushItem::String("so"), PushItem::String("ready"), PushItem::Integer(1), PushItem::String("SharedObject")})
        .Op(0x1C)  // so = SharedObject.getLocal("ready")
        .Push(PushItem::String("getLocal"))
        .Op(0x52)
        .Op(0x1D);
    a.Push({PushItem::String("so")}).Op(0x1C).Push(PushItem::String("data")).Op(0x4E);  // so.data.x = 1
    a.Push({PushItem::String("x"), PushItem::Integer(1)}).Op(0x4F);
    a.Push({PushItem::Integer(0), PushItem::String("so")}).Op(0x1C).Push(PushItem::String("flush")).Op(0x52).Op(0x17);
    a.Op(0x07).End();  // stop
    tools::MovieBuilder movie(8);
    movie.tags().Tag(tools::EncodeFrameActions(a.Finish())).FrameEnd();
    const tools::Bytes bytes = movie.Build();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A shell that runs the tests in the background ignores SIGINT, and a
    // child would inherit that: the player starts with the default action.
    struct sigaction defaultAction = {}, saved = {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(signal, &defaultAction, &saved);
    const pid_t player = hosttest::Spawn({VXM_PLAYER_PROGRAM, path},
                                         {"VXM_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "VXM_AUDIO=sdl"});
    sigaction(signal, &saved, nullptr);
    ASSERT_GT(player, 0);
    bool ready = false;
    for (int waited = 0; waited < 15000 && !ready; waited += 20) {
      ready = test::FileBelow(folders.data(), ".sol");
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ready) hosttest::Stop(player);
    ASSERT_TRUE(ready) << "the movie never wrote its shared object";
    kill(player, signal);
    const int code = hosttest::WaitForExit(player, 10000);
    if (code == -1) hosttest::Stop(player);
    EXPECT_EQ(code, 0) << "-1: still running after the signal; -2: killed by it";
  }
}

}  // namespace
}  // namespace vxm
