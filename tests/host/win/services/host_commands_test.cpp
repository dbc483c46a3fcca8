/*
 * Checks the host's command handling from the text of an argument down to a started process:
 * boolean parsing, which commands a movie may use at its trust level, the path built for exec, and
 * the start itself. The first three are tables of plain calls without shared state. The last test
 * takes its paths from the same path builder and then starts a real shell script in a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/win/services/host_commands.h"
#include "platform/system/file_io.h"
#include "platform/system/process_spawn.h"
#include "platform/system/thread.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

// A nonzero number is true even after a blank and with text behind it, as in " 2.5x", while "-0"
// and "0.0" are zero. Words other than the accepted ones, such as "on", give 0, and so does null.
TEST(HostCommands, BooleanArguments) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"1", 1}, {"0", 0}, {" 2.5x", 1}, {"-0", 0}, {"0.0", 0}, {"true", 1}, {"TRUE", 1},
               {"Yes", 1}, {"no", 0}, {"false", 0}, {"", 0}, {"on", 0}, {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseHostBool(c.text), c.value) << (c.text ? c.text : "null");
}

TEST(HostCommands, CommandsThatReachOutNeedATrustedMovie) {
  struct Case {
    const char* command;
    int trust;
    bool allowed;
  } cases[] = {
      {"exec", kMovieRemote, false},          {"exec", kMovieLocalUntrusted, false},
      {"exec", kMovieLocalTrusted, true},     {"exec", kMovieAppended, true},
      {"fullscreen", kMovieRemote, false},    {"FullScreen", kMovieLocalUntrusted, false},
      {"fullscreen", kMovieAppended, true},   {"trapallkeys", kMovieRemote, false},
      {"trapallkeys", kMovieLocalTrusted, true}, {"quit", kMovieRemote, true},
      {"allowscale", kMovieRemote, true},     {"showmenu", kMovieLocalUntrusted, true},
  };
  for (const Case& c : cases) EXPECT_EQ(HostCommandAllowed(c.command, c.trust), c.allowed) << c.command << c.trust;
}

TEST(HostCommands, ExecProgramPaths) {
  char program[256], folder[256];
  ASSERT_TRUE(ExecProgramPath("/opt/vexil/vexil", "tool_1.sh", program, sizeof program, folder, sizeof folder));
  EXPECT_STREQ(program, "/opt/vexil/commands/tool_1.sh");
  EXPECT_STREQ(folder, "/opt/vexil/commands");
  // The argument must be a single plain name: separators of either kind, dots alone, blanks and
  // bytes beyond ASCII are refused, so the result stays inside the commands folder.
  const char* refused[] = {"", ".", "..", "../x", "a/b", "a b", "a\\b", "t\xC3\xA9"};
  for (const char* argument : refused)
    EXPECT_FALSE(ExecProgramPath("/opt/vexil/vexil", argument, program, sizeof program, folder, sizeof folder))
        << argument;
  // The commands folder is derived from the folder of the player's path, so a bare name or a
  // program directly under the root is refused.
  EXPECT_FALSE(ExecProgramPath("vexil", "tool", program, sizeof program, folder, sizeof folder));
  EXPECT_FALSE(ExecProgramPath("/vexil", "tool", program, sizeof program, folder, sizeof folder));
  // The full path has 24 characters and needs 25 bytes; a buffer of 8 makes the call fail instead
  // of cutting the path.
  char tiny[8];
  EXPECT_FALSE(ExecProgramPath("/opt/vexil/vexil", "tool", tiny, sizeof tiny, folder, sizeof folder));
}

TEST(HostCommands, SpawnStartsOnlyARegularProgramInItsFolder) {
  const test::TempFolder temp("vxm_exec_");
  ASSERT_FALSE(temp.path().empty());
  const std::string root = temp.path();
  char program[512], folder[512];
  ASSERT_TRUE(ExecProgramPath((root + "/vexil").c_str(), "tool.sh", program, sizeof program, folder, sizeof folder));
  ASSERT_TRUE(EnsureDirectory(folder));
  FILE* script = fopen(program, "w");
  ASSERT_NE(script, nullptr);
  fputs("#!/bin/sh\necho ran > ran.txt\n", script);
  fclose(script);
  chmod(program, 0755);
  ASSERT_TRUE(SpawnProgramInFolder(program, folder));
  const std::string marker = std::string(folder) + "/ran.txt";
  // The script runs on its own after the spawn returns, so its marker is polled for, up to 250
  // times 20 ms or about 5 seconds.
  for (int i = 0; i < 250 && !FileExists(marker.c_str()); ++i) SleepMs(20);
  EXPECT_TRUE(FileExists(marker.c_str()));  // ran with the command folder as working directory

  // The link leads to the very script that just ran, so the refusal comes from it being a link.
  const std::string link = std::string(folder) + "/link.sh";
  ASSERT_EQ(symlink(program, link.c_str()), 0);
  EXPECT_FALSE(SpawnProgramInFolder(link.c_str(), folder));
  EXPECT_FALSE(SpawnProgramInFolder(folder, folder));
  chmod(program, 0644);
  // Permission checks work differently for root, so the missing execute bit is tested only for
  // other users.
  if (geteuid() != 0) {
    EXPECT_FALSE(SpawnProgramInFolder(program, folder));
  }
  EXPECT_FALSE(SpawnProgramInFolder((std::string(folder) + "/missing").c_str(), folder));
}

}  // namespace
}  // namespace vxm
