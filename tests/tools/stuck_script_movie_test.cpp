// Runaway frame scripts in vxm-run: the script time limit counts real time,
// also while the virtual frame clock stands still, and the run answers its
// question as --events says (stop unless told otherwise).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/tools/script_movie.h"
#include "tools/headless/headless_player.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// Frame 1 traces "before" and then loops for ever; frame 2 would trace "after".
Bytes StuckMovie(const std::string& loop) {
  MovieBuilder movie(8);
  movie.tags().Tag(EncodeScriptLimits(256, 1));  // a limit of one second
  movie.tags().Tag(EncodeFrameActions(AssembleScript(R"(
    function f()
    end
    Push "before"
    Trace
  )" + loop)));
  movie.tags().FrameEnd();
  movie.tags().Tag(EncodeFrameActions(AssembleScript(R"(
    Push "after"
    Trace
  )")));
  movie.tags().FrameEnd();
  return movie.Build();
}

int ExitCodeOf(int status) { return (status >> 8) & 0xFF; }  // the shell's wait status

// Runs the built vxm-run for 3 frames, bounded by a generous timeout (exit
// code 124 when the run does not end by itself).
RunResult RunProgram(const Bytes& movie, const std::string& events) {
  std::string moviePath = WriteMovie("stuck.vxm", movie);
  std::string outPath = TempPath("stuck_out.txt");
  std::string command = "timeout 120 " + std::string(VXM_RUN_PATH) + " --trace --frames 3 ";
  if (!events.empty()) {
    std::string eventsPath = TempPath("stuck_events.txt");
    std::ofstream(eventsPath) << events;
    command += "--events '" + eventsPath + "' ";
  }
  command += "'" + moviePath + "' > '" + outPath + "' 2>&1";
  RunResult r{ExitCodeOf(std::system(command.c_str())), "", ""};
  std::ifstream in(outPath);
  r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

TEST(StuckScriptMovieTest, AnEndlessLoopIsStoppedAndThePlayerGoesOn) {
  struct Case {
    const char* name;
    const char* loop;
    const char* events;
  };
  const Case cases[] = {
      {"jump", "top:\nJump top\n", ""},
      {"calls", "top:\nPush 0, \"f\"\nCallNamed\nDrop\nJump top\n", ""},
      {"told to stop", "top:\nJump top\n", "stuck stop\nframes 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunProgram(StuckMovie(c.loop), c.events);
    ASSERT_EQ(r.code, 0) << r.out;
    // Stopped once; scripts stay stopped until the player is reset.
    EXPECT_EQ(r.out, "trace: before\nscript: running too long: stopped\n");
  }
}

// The answer is the runner's setting, and each one is printed.
TEST(StuckScriptMovieTest, TheRunnerAnswersAsItWasTold) {
  std::FILE* out = std::tmpfile();
  auto* player = new HeadlessPlayer(nullptr, out);
  EXPECT_TRUE(player->AskYesNo());
  player->set_stopStuckScripts(false);
  EXPECT_FALSE(player->AskYesNo());
  player->set_stopStuckScripts(true);
  EXPECT_TRUE(player->AskYesNo());
  delete player;
  EXPECT_EQ(ReadAll(out),
            "script: running too long: stopped\nscript: running too long: continued\n"
            "script: running too long: stopped\n");
  std::fclose(out);
}

}  // namespace
}  // namespace vxm::tools
