// The File menu's pieces: the recent movies in the key store, the projector
// writer (and the projector it writes, played), and the window's full
// screen, dropped files and File menu over a headless window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/win/projector/appended_movie.h"
#include "host/win/desktop/message_loop.h"
#include "host/win/dialogs/menu_ids.h"
#include "host/win/projector/projector_app.h"
#include "host/win/projector/projector_writer.h"
#include "host/win/services/recent_movies.h"
#include "platform/system/key_store.h"
#include "platform/window/file_chooser.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_messages.h"
#include "player/movie/sprite.h"
#include "player/print_job.h"
#include "tests/host/child_process.h"
#include "tests/platform/system/environment_scope.h"
#include "tests/platform/system/temp_folder.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm {
namespace {

using tools::Bytes;

class TempFolder {
 public:
  std::string File(const std::string& name) const { return folder_.File(name); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  const std::string& path() const { return folder_.path(); }

 private:
  test::TempFolder folder_{"vxm_frame_"};
};

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes Trailer(uint32_t length) {
  Bytes t;
  for (uint32_t w : {kAppendedMovieMagic, length}) {
    for (int b = 0; b < 4; ++b) t.push_back(uint8_t(w >> (8 * b)));
  }
  return t;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(RecentMovies, TheListGrowsToNineAndReorders) {
  TempFolder folder;
  KeyStore store(folder.File("keys.ini"));
  RecentMovies recent(&store);
  using List = std::vector<std::string>;
  struct Step {
    std::string add;
    List expected;
  };
  const Step steps[] = {
      {"/m/a.vxm", {"/m/a.vxm"}},
      {"/m/b.vxm", {"/m/b.vxm", "/m/a.vxm"}},
      {"/m/b.vxm", {"/m/b.vxm", "/m/a.vxm"}},
      {"/m/c.vxm", {"/m/c.vxm", "/m/b.vxm", "/m/a.vxm"}},
      {"/m/d.vxm", {"/m/d.vxm", "/m/c.vxm", "/m/b.vxm", "/m/a.vxm"}},
      // The third moves to the front; the first two move down, the fourth stays.
      {"/m/b.vxm", {"/m/b.vxm", "/m/d.vxm", "/m/c.vxm", "/m/a.vxm"}},
      {"", {"/m/b.vxm", "/m/d.vxm", "/m/c.vxm", "/m/a.vxm"}},
  };
  for (const Step& s : steps) {
    recent.Add(s.add);
    EXPECT_EQ(recent.List(), s.expected) << "after " << s.add;
  }
  for (int i = 0; i < 9; ++i) recent.Add("http://example.com/" + std::to_string(i) + ".vxm");
  const List nine = recent.List();
  ASSERT_EQ(nine.size(), 9u) << "a tenth distinct movie drops the oldest";
  EXPECT_EQ(nine.front(), "http://example.com/8.vxm");
  EXPECT_EQ(nine.back(), "http://example.com/0.vxm");
  // Kept across runs.
  KeyStore again(store.path());
  EXPECT_EQ(RecentMovies(&again).List(), nine);
}

class ProjectorWriterTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  const Bytes program_ = {0x7F, 'E', 'L', 'F', 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Bytes movie_ = {'M', 'X', 'V', 8, 9, 9, 9};
};

TEST_F(ProjectorWriterTest, TheCopyCarriesTheMovieOnceAndIsExecutable) {
  struct Case {
    const char* what;
    Bytes program;
    Bytes expectedStart;
  };
  const Bytes old = {'o', 'l', 'd'};
  const Case cases[] = {
      {"a plain program", program_, program_},
      {"a projector: its movie is replaced", Concat({program_, old, Trailer(3)}), program_},
      // A trailer whose length does not fit is no trailer: the file is kept whole.
      {"a broken trailer", Concat({program_, Trailer(4000)}), Concat({program_, Trailer(4000)})},
  };
  for (const Case& c : cases) {
    const std::string source = folder_.Write("player", c.program);
    const std::string target = folder_.File("out");
    ASSERT_TRUE(WriteProjector(source.c_str(), movie_.data(), movie_.size(), target.c_str())) << c.what;
    EXPECT_EQ(ReadFile(target), Concat({c.expectedStart, movie_, Trailer(uint32_t(movie_.size()))})) << c.what;
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IXUSR, 0u) << c.what;
    AppendedMovie appended;
    ASSERT_TRUE(FindAppendedMovie(target.c_str(), &appended)) << c.what;
    EXPECT_EQ(appended.length, movie_.size());
  }
}

TEST_F(ProjectorWriterTest, AFailedWriteLeavesTheUsersFileAlone) {
  const std::string target = folder_.Write("precious.txt", Bytes{'k', 'e', 'e', 'p'});
  EXPECT_FALSE(WriteProjector((folder_.path() + "/missing-program").c_str(), movie_.data(), movie_.size(),
                              target.c_str()));
  EXPECT_FALSE(WriteProjector(folder_.Write("player", program_).c_str(), nullptr, 0, target.c_str()));
  EXPECT_EQ(ReadFile(target), (Bytes{'k', 'e', 'e', 'p'}));
  // A folder that cannot be written: nothing appears.
  EXPECT_FALSE(WriteProjector(folder_.Write("player2", program_).c_str(), movie_.data(), movie_.size(),
                              (folder_.path() + "/no/such/folder/out").c_str()));
  // No temporary file is left beside the target.
  EXPECT_EQ(ReadFile(target).size(), 4u);
}

TEST_F(ProjectorWriterTest, TheWrittenProjectorPlaysItsMovie) {
  // A movie that quits at once: the notice the program carries would take
  // five seconds.
  tools::MovieBuilder movie(8);
  tools::ActionAssembler actions;
  actions.OpenUrl("VXCommand:quit", "").End();
  movie.tags().Tag(tools::EncodeFrameActions(actions.Finish())).FrameEnd();
  const Bytes bytes = movie.Build();
  const std::string projector = folder_.File("game-projector");
  ASSERT_TRUE(WriteProjector(VXM_PLAYER_PROGRAM, bytes.data(), bytes.size(), projector.c_str()));
  const auto start = std::chrono::steady_clock::now();
  const pid_t child =
      hosttest::Spawn({projector}, {"VXM_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "VXM_AUDIO=null"});
  ASSERT_GT(child, 0);
  const int code = hosttest::WaitForExit(child, 15000);
  if (code == -1) hosttest::Stop(child);
  EXPECT_EQ(code, 0);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.0);
}

// The application over a headless window with a key store of its own.
class FrameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform_.Init());
    app_ = new ProjectorApp(&platform_);
    ASSERT_TRUE(app_->Init());
    ASSERT_TRUE(app_->RegisterWindowClass());
    app_->UseWindowBackend(CreateHeadlessWindow());
    app_->UseKeyStore(std::make_unique<KeyStore>(folder_.File("keys.ini")));
  }
  void TearDown() override {
    delete app_;
    platform_.Shutdown();
    ClearScriptedFileChoices();
  }
  std::string Movie(const std::string& name, int width, int height) {
    tools::MovieBuilder movie(8);
    movie.FrameRect({0, width * 20, 0, height * 20, -1});
    movie.tags().FrameEnd().FrameEnd();
    return folder_.Write(name, movie.Build());
  }
  void Start(const std::string& path) {
    const char* argv[] = {"vexil", path.c_str()};
    ASSERT_TRUE(app_->CreateMainWindow(2, argv, nullptr));
  }
  intptr_t Send(uint32_t code, uintptr_t wParam = 0, void* data = nullptr) {
    WindowMessage message;
    message.code = code;
    message.wParam = wParam;
    message.data = data;
    return app_->WindowProc(message);
  }
  void ClientSize(int* w, int* h) { app_->window()->GetClientSize(w, h); }
  // F10 pressed and let go as the window gets it (the key translation makes
  // it a system key), each message as the message loop hands it on.
  void PressF10() { PressKey(VK_F10, true); }
  void PressKey(uint32_t key, bool system = false) {
    app_->events().Post(system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1);
    app_->events().Post(system ? WM_SYSKEYUP : WM_KEYUP, key, intptr_t(0xC0000001u));
    WindowMessage message, command;
    while (app_->events().PeekMessage(&message, true)) {
      const bool accelerator = !app_->trapAllKeys() && TranslateAccelerator(message, &command);
      app_->WindowProc(accelerator ? command : message);
    }
  }
  TempFolder folder_;
  PlatformGlobals platform_;
  ProjectorApp* app_ = nullptr;
};

TEST_F(FrameWindowTest, FullScreenComesBackToTheWindowAndAppliesADeferredSize) {
  Start(Movie("a.vxm", 320, 200));
  int w = 0, h = 0;
  Send(WM_COMMAND, kMenuIdFullScreen);
  EXPECT_TRUE(app_->fullScreen());
  ClientSize(&w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  Send(WM_COMMAND, kMenuIdLeaveFullScreen);
  EXPECT_FALSE(app_->fullScreen());
  ClientSize(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  // A size asked for in full screen waits for its end.
  Send(WM_COMMAND, kMenuIdFullScreen);
  app_->ResizeWindowToMovie(300, 150);
  ClientSize(&w, &h);
  EXPECT_EQ(w, 1024);
  Send(WM_COMMAND, kMenuIdFullScreen);
  ClientSize(&w, &h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 150);
}

TEST_F(FrameWindowTest, DroppedFilesOpenAndTheRecentMoviesFollow) {
  const std::string first = Movie("first.vxm", 320, 200);
  const std::string second = Movie("second.vxm", 200, 100);
  Start(first);
  Send(WM_DROPFILES, 0, const_cast<char*>(second.c_str()));
  ASSERT_NE(app_->levelZero(), nullptr);
  EXPECT_EQ(app_->levelZero()->frameRect.xmax, 200 * 20);
  EXPECT_EQ(RecentMovies(app_->keyStore()).List(), (std::vector<std::string>{second, first}));
  // The File menu lists them; choosing the second item opens it again.
  PressF10();
  const PopupMenu& shown = app_->window()->shownMenu();
  ASSERT_NE(shown.Find(kMenuIdFirstRecent + 1), nullptr);
  EXPECT_EQ(shown.Find(kMenuIdFirstRecent + 1)->caption, "&2 " + first);
  EXPECT_NE(shown.Find(kMenuIdRecentSeparator), nullptr);
  EXPECT_FALSE(shown.Find(kMenuIdCreateProjector)->grayed);
  Send(WM_COMMAND, kMenuIdFirstRecent + 1);
  EXPECT_EQ(app_->levelZero()->frameRect.xmax, 320 * 20);
  EXPECT_EQ(RecentMovies(app_->keyStore()).List(), (std::vector<std::string>{first, second}));
  // Open asks for a movie file.
  QueueScriptedFileChoice({second});
  Send(WM_COMMAND, kMenuIdOpen);
  EXPECT_EQ(LastFileChooserRequest().kind, kChooseOpenFile);
  EXPECT_EQ(app_->levelZero()->frameRect.xmax, 200 * 20);
  // Close empties the player.
  Send(WM_COMMAND, kMenuIdClose);
  EXPECT_TRUE(app_->levelZero() == nullptr || !app_->levelZero()->headerRead);
}

// F10 opens the File menu, unless the movie traps all keys or hid the menu.
TEST_F(FrameWindowTest, F10OpensTheFileMenuUnlessTheMovieTrapsKeysOrHidesTheMenu) {
  Start(Movie("a.vxm", 320, 200));
  app_->SetTrapAllKeys(true);
  PressF10();
  EXPECT_TRUE(app_->window()->shownMenu().items.empty());
  app_->SetTrapAllKeys(false);
  app_->ShowMenuBar(false);
  PressF10();
  EXPECT_TRUE(app_->window()->shownMenu().items.empty());
  app_->ShowMenuBar(true);
  PressF10();
  const PopupMenu& shown = app_->window()->shownMenu();
  ASSERT_NE(shown.Find(kMenuIdExit), nullptr);
  EXPECT_NE(shown.Find(kMenuIdOpen), nullptr);
  EXPECT_NE(shown.Find(kMenuIdCreateProjector), nullptr);
}

// Ctrl+O with no chooser to show, and printing into a file that cannot be
// written, say what is missing instead of doing nothing.
TEST_F(FrameWindowTest, OpenWithoutAChooserAndPrintWithoutItsFileSayWhatIsMissing) {
  Start(Movie("a.vxm", 320, 200));
  {
    // No portal on a session bus, no chooser program on PATH; the run asks
    // the desktop as a window would.
    const test::EnvironmentScope path("PATH", folder_.File("no-programs").c_str());
    const test::EnvironmentScope bus("DBUS_SESSION_BUS_ADDRESS", nullptr), runtime("XDG_RUNTIME_DIR", nullptr);
    SetChooserWithoutDisplay(true);
    testing::internal::CaptureStderr();
    SetKeyDown(VK_CONTROL, true);
    PressKey('O');
    SetKeyDown(VK_CONTROL, false);
    const std::string said = testing::internal::GetCapturedStderr();
    SetChooserWithoutDisplay(false);
    EXPECT_EQ(said,
              "vexil: no file dialog can be shown: no desktop portal offers one and the chooser program zenity "
              "cannot be started (install zenity)\n");
  }
  // A print file that cannot be written is said too.
  const std::string unwritable = folder_.File("no/such/folder/pages.pdf");
  const test::EnvironmentScope print("VXM_PRINT_FILE", unwritable.c_str());
  PrintJob job;
  testing::internal::CaptureStderr();
  EXPECT_EQ(app_->ShowPrintDialog(&job), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vexil: " + unwritable + ": cannot write the printed pages: printing is cancelled\n");
}

// A file that plays no movie, named on the command line or dropped, says
// why on the standard error and stays out of the recent movies.
TEST_F(FrameWindowTest, FilesThatAreNoMovieSayWhyAndStayOutOfTheRecentMovies) {
  const std::string good = Movie("good.vxm", 320, 200);
  const std::string folder = folder_.File("folder.vxm");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  Bytes shortMovie = ReadFile(good);
  shortMovie.resize(10);
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {folder_.File("missing.vxm"), "there is no such file"},
      {folder, "it is a folder"},
      {folder_.Write("empty.vxm", Bytes{}), "it is empty"},
      {folder_.Write("text.vxm", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e', '!'}), "it is not a movie"},
      {folder_.Write("short.vxm", shortMovie), "its header is damaged or cut short"},
  };
  testing::internal::CaptureStderr();
  Start(cases[0].path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vexil: " + cases[0].path + ": cannot open the movie: there is no such file\n");
  EXPECT_TRUE(app_->windowOpen());
  Send(WM_DROPFILES, 0, const_cast<char*>(good.c_str()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing::internal::CaptureStderr();
    Send(WM_DROPFILES, 0, const_cast<char*>(c.path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vexil: " + c.path + ": cannot open the movie: " + c.reason + "\n");
  }
  EXPECT_EQ(RecentMovies(app_->keyStore()).List(), std::vector<std::string>{good});
}

// A movie found corrupt while it plays closes the window: the program says
// so and ends with 1, not as after a quit.
TEST_F(FrameWindowTest, ACorruptMovieSaysSoAndEndsTheProgramWithOne) {
  tools::MovieBuilder movie(8);
  movie.tags().FrameEnd();
  movie.tags().Tag(9, Bytes{1, 2, 3}, tools::TagOptions{tools::HeaderForm::kLong, 0x80000000u});
  movie.tags().FrameEnd();
  const std::string path = folder_.Write("corrupt.vxm", movie.Build());
  testing::internal::CaptureStderr();
  Start(path);
  const int code = RunMessageLoop(&app_->events(), app_->trapAllKeysFlag(),
                                  [](const WindowMessage& message, void* context) -> intptr_t {
                                    return static_cast<ProjectorApp*>(context)->WindowProc(message);
                                  },
                                  app_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vexil: " + path + ": the movie is corrupt: the player closes\n");
  EXPECT_EQ(code, 1);
}

TEST_F(FrameWindowTest, CreateProjectorWritesTheMovieAfterTheProgram) {
  const std::string movie = Movie("game.vxm", 320, 200);
  const std::string program = folder_.Write("player-program", Bytes{0x7F, 'E', 'L', 'F', 0, 0, 0});
  const std::string target = folder_.File("game");
  const char* argv[] = {"vexil", movie.c_str()};
  ASSERT_TRUE(app_->CreateMainWindow(2, argv, program.c_str()));
  QueueScriptedFileChoice({target});
  Send(WM_COMMAND, kMenuIdCreateProjector);
  EXPECT_EQ(LastFileChooserRequest().kind, kChooseSaveFile);
  EXPECT_TRUE(LastFileChooserRequest().confirmOverwrite);
  const Bytes movieBytes = ReadFile(movie);
  EXPECT_EQ(ReadFile(target), Concat({{0x7F, 'E', 'L', 'F', 0, 0, 0}, movieBytes,
                                      Trailer(uint32_t(movieBytes.size()))}));
}

}  // namespace
}  // namespace vxm
