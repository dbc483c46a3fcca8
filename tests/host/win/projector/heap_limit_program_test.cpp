// The player program under an administrator's HeapLimit: a frame script that
// doubles a string for ever is stopped at the ceiling, and the program says
// so on its standard error (the user sees why the movie stopped).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>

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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// grown = "0123456789abcdef"; for (;;) { r1 = grown + grown; r1.lastIndexOf(0); grown = r1; }
tools::Bytes DoublingMovie() {
  using tools::PushItem;
  tools::ActionAssembler a;
  a.Push({PushItem::String("grown"), PushItem::String("0123456789abcdef")}).Op(0x1D);
  auto top = a.NewLabel();
  a.Place(top);
  a.Push(PushItem::String("grown"));
  a.Push(PushItem::String("grown")).Op(0x1C).Push(PushItem::String("grown")).Op(0x1C).Op(0x47);  // Add
  a.CopyToRegister(1).Op(0x17);
  a.Push({PushItem::Integer(0), PushItem::Integer(1), PushItem::Register(1), PushItem::String("lastIndexOf")})
      .Op(0x52)
      .Op(0x17);
  a.Push(PushItem::Register(1)).Op(0x1D).Jump(top);
  tools::MovieBuilder movie(8);
  movie.tags().Tag(tools::EncodeFrameActions(a.End().Finish())).FrameEnd();
  return movie.Build();
}

TEST(PlayerProgramHeapLimit, AScriptStoppedAtTheCeilingIsToldOnTheStandardError) {
  test::TempUserFolders folders;
  ASSERT_FALSE(folders.path().empty());
  // The administrator's folder: HeapLimit in qvs.cfg, a folder only its owner writes.
  const std::string admin = folders.path() + "/admin";
  ASSERT_EQ(mkdir(admin.c_str(), 0755), 0);
  std::ofstream(admin + "/qvs.cfg") << "HeapLimit=32\n";
  const std::string path = folders.path() + "/doubling.vxm";
  const tools::Bytes bytes = DoublingMovie();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::string errors = folders.path() + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t player = hosttest::Spawn(
      {VXM_PLAYER_PROGRAM, path},
      {"VXM_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "VXM_AUDIO=null", "VXM_SYSTEM_DIR=" + admin}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_GT(player, 0);
  // The movie goes on after its script was stopped: wait for the line, then end it.
  const std::string line = "vexil: a script was stopped: the movie's memory reached the heap limit (32 MB)\n";
  std::string text;
  for (int waited = 0; waited < 60000 && text.find(line) == std::string::npos; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = ReadFile(errors);
  }
  hosttest::Stop(player);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(text.find(line), text.rfind(line)) << "said once:\n" << text;
}

}  // namespace
}  // namespace vxm
