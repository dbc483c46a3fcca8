// The application object over a headless window: start-up from the command
// line and from the appended movie, host commands and their trust rule, the
// frame tick driving the movie, and the end of the program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/code_pages.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "host/win/projector/appended_movie.h"
#include "host/win/desktop/key_event.h"
#include "host/win/dialogs/menu_ids.h"
#include "host/win/desktop/message_loop.h"
#include "host/win/projector/projector_app.h"
#include "host/win/projector/window_input.h"
#include "platform/system/process_info.h"
#include "player/movie/sprite.h"
#include "player/input/text_field_input.h"
#include "platform/window/clipboard_store.h"
#include "platform/window/virtual_keys.h"
#include "text/fields/edit_text.h"
#include "tools/lib/text_tags.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/button_tags.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"
#include "tests/platform/system/temp_folder.h"
#include "tests/tools/simple_buttons.h"
#include "tests/tools/simple_shapes.h"

namespace vxm {
namespace {

using tools::Bytes;

// A movie of `frames` frames at `rate` (8.8) with a stage of 320 x 200 pixels.
Bytes TestMovie(int frames, uint16_t rate, tools::Rgba background = {0x10, 0x80, 0xF0, 255}) {
  // Stage and shape sizes are in twentieths of a pixel, so 320 * 20 = 6400 units come out as the
  // 320 pixel client width the tests expect. The frames hold nothing but the stage colour, so a
  // test sees only size, rate and frame count.
  tools::MovieBuilder movie(8);
  movie.FrameRect({0, 320 * 20, 0, 200 * 20, -1});
  // The high byte is whole frames a second and the low byte the fraction: 0x0C00 is 12 frames a
  // second, 0x0100 is one.
  movie.FrameRate(rate);
  movie.tags().Tag(tools::EncodeBackgroundColor(background));
  for (int i = 0; i < frames; ++i) movie.tags().FrameEnd();
  return movie.Build();
}

// Shared base of the tests that drive one application object without a display. Derived fixtures
// swap in their own subclass through NewApp and inherit the set-up, the message helpers and the
// clean-up.
class ProjectorAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    // The platform globals come up before Restart, because NewApp hands the application a pointer
    // to them.
    ASSERT_TRUE(platform_.Init());
    Restart();
  }
  // Called from SetUp and Restart, never from a constructor, so a derived fixture's override is
  // the one that runs. The object returned belongs to the fixture through app_.
  virtual ProjectorApp* NewApp() { return new ProjectorApp(&platform_); }
  // A fresh application object over a fresh headless window.
  void Restart() {
    // On the first call app_ is null and the delete does nothing. On later calls every pointer a
    // test took from the old application (level, window, focus, field) is dead and has to be
    // fetched again.
    delete app_;
    app_ = NewApp();
    ASSERT_TRUE(app_->Init());
    ASSERT_TRUE(app_->RegisterWindowClass());
    // The headless window is put in before any test calls CreateMainWindow, so that call builds on
    // it and needs no display.
    app_->UseWindowBackend(CreateHeadlessWindow());
  }
  void TearDown() override {
    // The application goes first: it was built on a pointer to platform_, which must stay up until
    // the destructor has run.
    delete app_;
    platform_.Shutdown();
  }

  // Writes the bytes into the test's own folder and returns the full path. The temporary stream
  // closes at the end of its statement, so the file is complete before a path is handed on.
  // Writing a name again replaces the content.
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The list outlives Restart, so its size keeps growing within a test. Derived fixtures build
    // file names from it that do not repeat between cases.
    files_.push_back(path);
    return path;
  }

  // The message handed to the application's window procedure; its answer.
  intptr_t Send(uint32_t code, uintptr_t wParam = 0, intptr_t lParam = 0) {
    // The message skips the queue and goes straight to the window procedure, so its direct effects
    // can be checked as soon as Send returns.
    WindowMessage message;
    message.code = code;
    message.wParam = wParam;
    message.lParam = lParam;
    return app_->WindowProc(message);
  }

  // Whether the queue ends with the quit message (within a bound).
  bool QuitPosted() {
    // A negative answer from WaitMessage is the quit message. Other messages are passed over, up
    // to 64 of them, so a program that never posts quit gives false instead of a hanging test.
    WindowMessage message;
    for (int i = 0; i < 64; ++i) {
      if (app_->events().WaitMessage(&message, 0) < 0) return true;
    }
    return false;
  }

  PlatformGlobals platform_;
  // Owned by the fixture: Restart replaces it and TearDown frees it.
  ProjectorApp* app_ = nullptr;
  test::TempFolder temp_{"vxm_app_"};
  std::string folder_;
  std::vector<std::string> files_;
};

TEST_F(ProjectorAppTest, CommandLineMovieIsLoadedAndSizesTheWindow) {
  // The name holds a space and a two-byte UTF-8 letter, so quoting, joining and the file URL are
  // all tried on a path that is not plain ASCII.
  const std::string path = WriteFile("caf\xC3\xA9 movie.vxm", TestMovie(3, 0x0C00));
  // Cuts at the last space, as a shell would split the unquoted path: the first part ends in the
  // accented word and the second argument is "movie.vxm".
  const std::string folder = path.substr(0, path.rfind(' '));
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"\"" + path + "\""}},             // one quoted argument
      {{path}},                           // one argument with a space
      {{folder, "movie.vxm"}},            // split by a shell: joined again
      {{"file://" + path}},               // a file URL
  };
  for (const Case& c : cases) {
    Restart();
    // argv only borrows the characters of c.args, which stays alive for the whole pass of the
    // loop.
    std::vector<const char*> argv = {"vexil"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    ASSERT_TRUE(app_->CreateMainWindow(int(argv.size()), argv.data(), nullptr));
    EXPECT_FALSE(app_->embedded());
    // A movie named on the command line is local but not trusted, however the path was written.
    // The commands that reach out are refused at this level.
    EXPECT_EQ(app_->movieTrust, kMovieLocalUntrusted);
    ASSERT_NE(app_->levelZero(), nullptr);
    EXPECT_TRUE(app_->levelZero()->headerRead) << c.args[0];
    EXPECT_EQ(app_->levelZero()->frameCount, 3);
    int width = 0, height = 0;
    app_->window()->GetClientSize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_TRUE(app_->playing);
    // The sandbox is on and locked for every movie not appended to the program.
    ASSERT_NE(app_->globals()->localSandbox, nullptr);
    EXPECT_EQ(app_->globals()->localSandbox->value, 1);
    EXPECT_EQ(app_->globals()->localSandbox->locked, 1);
  }
}

// A movie that cannot be opened is no start-up failure: CreateMainWindow still succeeds and level
// 0 exists with its header unread. The cases are a file that is no movie, a missing path, and the
// same missing path as a file URL.
TEST_F(ProjectorAppTest, MissingOrForeignMoviesOpenNothing) {
  const std::string text = WriteFile("notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'm', 'o', 'v', 'i', 'e'});
  const std::string missing = folder_ + "/missing.vxm";
  for (const std::string& arg : {text, missing, "file://" + missing}) {
    Restart();
    const char* argv[] = {"vexil", arg.c_str()};
    ASSERT_TRUE(app_->CreateMainWindow(2, argv, nullptr)) << arg;
    EXPECT_FALSE(app_->levelZero()->headerRead) << arg;
    // No movie: no frame tick.
    EXPECT_FALSE(app_->frameTimer()->periodic()) << arg;
    EXPECT_TRUE(app_->windowOpen());
  }
}

// The third argument of CreateMainWindow names the program file whose end is searched for a movie.
// The other start-up tests pass null there, or a file without a usable trailer.
TEST_F(ProjectorAppTest, AppendedMovieIsPlayedWhenTheCommandLineIsEmpty) {
  Bytes program(5000, 0x90);
  const std::string path = WriteFile("player", program);
  const Bytes movie = TestMovie(4, 0x0100);
  ASSERT_TRUE(AppendMovieWithTrailer(path.c_str(), movie.data(), uint32_t(movie.size())));
  const char* argv[] = {"vexil"};
  ASSERT_TRUE(app_->CreateMainWindow(1, argv, path.c_str()));
  EXPECT_TRUE(app_->embedded());
  EXPECT_EQ(app_->movieTrust, kMovieAppended);
  EXPECT_EQ(app_->levelZero()->frameCount, 4);
  // Only the movie's own bytes count as loaded, not the 5000 bytes of program in front of it nor
  // the trailer behind it.
  EXPECT_EQ(app_->levelZero()->bytesLoaded, int32_t(movie.size()));
  // The appended movie runs with the local sandbox off, where a command line movie gets the value
  // 1.
  EXPECT_EQ(app_->globals()->localSandbox->value, 0);
}

TEST_F(ProjectorAppTest, ProgramWithoutAGoodTrailerStartsWithoutAMovie) {
  const Bytes movie = TestMovie(2, 0x0100);
  // Builds 3000 filler bytes, the movie, then an 8 byte trailer of magic and length, both with the
  // low byte first. The magic 0xFA123456 is stored as 56 34 12 FA.
  auto withTrailer = [&](uint32_t magic, uint32_t length) {
    Bytes program(3000 + movie.size() + 8, 0x41);
    std::copy(movie.begin(), movie.end(), program.begin() + 3000);
    for (int i = 0; i < 4; ++i) {
      program[program.size() - 8 + i] = uint8_t(magic >> (8 * i));
      program[program.size() - 4 + i] = uint8_t(length >> (8 * i));
    }
    return program;
  };
  // Each case breaks one thing. "other magic" has a right length but a magic that is off by one.
  // "longer than the file" has the right magic but claims one byte more than the 3000 + movie
  // bytes ahead of the trailer. "short file" is three bytes long, less than a trailer.
  struct Case {
    const char* name;
    Bytes program;
  } cases[] = {
      {"no trailer", Bytes(3000, 0x41)},
      {"other magic", withTrailer(0xFA123457u, uint32_t(movie.size()))},
      {"longer than the file", withTrailer(0xFA123456u, 3000 + uint32_t(movie.size()) + 1)},
      {"short file", Bytes{0x56, 0x34, 0x12}},
  };
  int n = 0;
  for (const Case& c : cases) {
    Restart();
    const std::string path = WriteFile("player" + std::to_string(n++), c.program);
    const char* argv[] = {"vexil"};
    ASSERT_TRUE(app_->CreateMainWindow(1, argv, path.c_str())) << c.name;
    EXPECT_FALSE(app_->embedded()) << c.name;
    EXPECT_FALSE(app_->levelZero()->headerRead) << c.name;
    EXPECT_TRUE(app_->windowOpen());
  }
}

// The first three commands must be refused and leave the window alone: an unknown command, another
// scheme, and the bare word without a prefix. The last one shows that prefix and command are
// matched without regard to case.
TEST_F(ProjectorAppTest, QuitDestroysTheWindowAndEndsTheLoop) {
  const char* argv[] = {"vexil"};
  ASSERT_TRUE(app_->CreateMainWindow(1, argv, nullptr));
  struct Case {
    const char* url;
    int result;
  } cases[] = {
      {"VXCommand:nosuchcommand", 0},
      {"http://example.com/quit", 0},
      {"quit", 0},
      {"vxcommand:QUIT", 1},
  };
  // The order of the table matters: the accepted quit destroys the window, so it has to stay last.
  for (const Case& c : cases) EXPECT_EQ(app_->RunHostCommand(c.url, nullptr), c.result) << c.url;
  EXPECT_FALSE(app_->windowOpen());
  EXPECT_TRUE(QuitPosted());
}

TEST_F(ProjectorAppTest, CloseButtonEndsTheProgramWhateverTheMovieTraps) {
  const char* argv[] = {"vexil"};
  ASSERT_TRUE(app_->CreateMainWindow(1, argv, nullptr));
  // No movie is loaded here, so the trust is set by hand; without it trapallkeys would be refused.
  app_->movieTrust = kMovieAppended;
  app_->RunHostCommand("VXCommand:trapallkeys", "true");
  // Makes sure the trap is really on, or the close below would prove nothing about trapped keys.
  ASSERT_TRUE(app_->trapAllKeys());
  WindowMessage close;
  close.code = WM_CLOSE;
  app_->WindowProc(close);
  EXPECT_FALSE(app_->windowOpen());
  EXPECT_TRUE(QuitPosted());
}

TEST_F(ProjectorAppTest, CommandsThatReachOutNeedTheAppendedOrATrustedMovie) {
  const char* argv[] = {"vexil"};
  ASSERT_TRUE(app_->CreateMainWindow(1, argv, nullptr));
  struct Case {
    int trust;
    bool honoured;
  } cases[] = {
      {kMovieRemote, false},
      {kMovieLocalUntrusted, false},
      {kMovieLocalTrusted, true},
      {kMovieAppended, true},
  };
  for (const Case& c : cases) {
    app_->movieTrust = c.trust;
    // The setters are called directly and do not ask for trust, so each row starts with both
    // switches off and a true afterwards can only come from the host command.
    app_->SetFullScreen(false);
    app_->SetTrapAllKeys(false);
    // Refused commands still count as handled.
    EXPECT_EQ(app_->RunHostCommand("VXCommand:FullScreen", "YES"), 1);
    EXPECT_EQ(app_->fullScreen(), c.honoured) << c.trust;
    // The argument is read as a truth value, not just as a word: "2.5" switches on for a trusted
    // movie, as "YES" does above, and "0" switches off below.
    EXPECT_EQ(app_->RunHostCommand("VXCommand:trapallkeys", "2.5"), 1);
    EXPECT_EQ(app_->trapAllKeys(), c.honoured) << c.trust;
    // showmenu is for every movie.
    EXPECT_EQ(app_->RunHostCommand("VXCommand:showmenu", "false"), 1);
    EXPECT_FALSE(app_->showMenu);
    app_->RunHostCommand("VXCommand:showmenu", "1");
    EXPECT_TRUE(app_->showMenu);
    // allowscale too: false shows the movie at 100 %, true scales it again.
    EXPECT_EQ(app_->RunHostCommand("VXCommand:AllowScale", "false"), 1);
    // Scale mode 3 is the unscaled movie and 0 the scaled one. Both are checked at every trust
    // level, and the pass ends with scaling on again for the next row.
    EXPECT_EQ(app_->scaleMode, 3);
    EXPECT_EQ(app_->RunHostCommand("VXCommand:allowscale", "true"), 1);
    EXPECT_EQ(app_->scaleMode, 0);
  }
  app_->movieTrust = kMovieAppended;
  app_->RunHostCommand("VXCommand:fullscreen", "true");
  app_->RunHostCommand("VXCommand:fullscreen", "0");
  EXPECT_FALSE(app_->fullScreen());
}

TEST_F(ProjectorAppTest, EscapeLeavesFullScreenEvenWhileKeysAreTrapped) {
  const char* argv[] = {"vexil"};
  ASSERT_TRUE(app_->CreateMainWindow(1, argv, nullptr));
  app_->movieTrust = kMovieAppended;
  app_->RunHostCommand("VXCommand:fullscreen", "true");
  app_->RunHostCommand("VXCommand:trapallkeys", "true");
  // Checked first, so that the Escape below has a full screen to leave.
  ASSERT_TRUE(app_->fullScreen());
  WindowMessage escape;
  escape.code = WM_KEYDOWN;
  escape.wParam = 0x1B;
  app_->WindowProc(escape);
  EXPECT_FALSE(app_->fullScreen());
}

// exec starts a program of the command folder beside the player (here the
// test program) only for a movie that may reach out.
TEST_F(ProjectorAppTest, ExecStartsTheCommandFolderProgramOnlyForTrustedMovies) {
  char self[4096];
  ASSERT_TRUE(GetProgramPath(self, sizeof self));
  std::string commands = self;
  // The command folder sits beside the running test program, not in the temporary folder, so
  // everything put there has to be removed by hand at the end.
  commands = commands.substr(0, commands.rfind('/')) + "/commands";
  // True only when this test made the folder. One that was there already gives false and is left
  // standing by the clean-up.
  const bool madeFolder = mkdir(commands.c_str(), 0755) == 0;
  // The process id keeps test programs running at the same time from sharing a script.
  const std::string name = "probe_" + std::to_string(getpid()) + ".sh";
  const std::string program = commands + "/" + name;
  const std::string marker = folder_ + "/ran";
  {
    // The inner block closes the script before anything runs it: Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream script(program);
    script << "#!/bin/sh\ntouch '" << marker << "'\n";
  }
  // A stream creates its file without the execute permission, so it is added here.
  chmod(program.c_str(), 0755);
  const char* argv[] = {"vexil"};
  ASSERT_TRUE(app_->CreateMainWindow(1, argv, nullptr));

  // Looks for the marker every 10 ms and returns as soon as it is there. 300 ms means 30 looks
  // before it answers false.
  auto ranWithin = [&](int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      if (access(marker.c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  app_->movieTrust = kMovieRemote;
  EXPECT_EQ(app_->RunHostCommand("VXCommand:exec", name.c_str()), 1);
  app_->movieTrust = kMovieAppended;
  // This path leads to the same script, yet it is not run even for the appended movie: the name
  // may not climb out of the command folder. The command still counts as handled.
  EXPECT_EQ(app_->RunHostCommand("VXCommand:exec", ("../commands/" + name).c_str()), 1);
  // One wait covers both refused commands. It has to run its full time, since only the marker's
  // absence is the proof; the wait for the accepted command ends early.
  EXPECT_FALSE(ranWithin(300));
  EXPECT_EQ(app_->RunHostCommand("VXCommand:exec", name.c_str()), 1);
  EXPECT_TRUE(ranWithin(5000));
  unlink(marker.c_str());
  unlink(program.c_str());
  if (madeFolder) rmdir(commands.c_str());
}

// The whole chain: the frame timer posts ticks, the loop hands them to the
// window procedure, the player advances the movie at its own rate.
TEST_F(ProjectorAppTest, TwelveFramesPerSecondThroughTheMessageLoop) {
  // 200 frames at 12 a second last more than 16 seconds, so the movie cannot wrap round within the
  // two seconds measured and currentFrame keeps rising.
  const std::string path = WriteFile("twelve.vxm", TestMovie(200, 0x0C00));
  const char* argv[] = {"vexil", path.c_str()};
  ASSERT_TRUE(app_->CreateMainWindow(2, argv, nullptr));
  ASSERT_TRUE(app_->frameTimer()->periodic());
  size_t mostPending = 0;
  struct Probe {
    ProjectorApp* app;
    size_t* mostPending;
  } probe{app_, &mostPending};
  // The procedure captures nothing and gets its state through the context pointer. It counts the
  // waiting frame ticks before it handles the message, so the peak includes ticks that came in
  // while the previous frame ran.
  auto procedure = [](const WindowMessage& message, void* context) -> intptr_t {
    auto* p = static_cast<Probe*>(context);
    const size_t pending = p->app->events().CountPending(kMsgFrameTick);
    if (pending > *p->mostPending) *p->mostPending = pending;
    return p->app->WindowProc(message);
  };
  const uint32_t before = app_->framesAdvanced;
  // The loop holds this thread until it sees a quit, so a second thread posts it. The value 7 has
  // no other source here, which shows that the loop returns the code it was given.
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    app_->events().PostQuitMessage(7);
  });
  const int code = RunMessageLoop(&app_->events(), app_->trapAllKeysFlag(), procedure, &probe);
  stopper.join();
  EXPECT_EQ(code, 7);
  // The first frame is due at once, then one every 83 ms: 24 in 2 s (10 %).
  const double perSecond = double(app_->framesAdvanced - before - 1) / 2.0;
  // The first frame, due at once, is already taken off: 25 frames advanced give (25 - 1) / 2 = 12
  // a second. The accepted range is 10.8 to 13.2.
  EXPECT_GE(perSecond, 12 * 0.9);
  EXPECT_LE(perSecond, 12 * 1.1);
  // Ticks do not pile up: while one waits no second one is queued, so a slow frame is not followed
  // by a burst of late ones.
  EXPECT_LE(mostPending, 1u);
  EXPECT_GE(app_->levelZero()->currentFrame, 20);
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

// Records what the window procedure hands to the player.
class RecordingApp : public ProjectorApp {
 public:
  using ProjectorApp::ProjectorApp;
  // Neither override calls the base class, so the keys are only noted, in the order they came, and
  // the movie never sees them.
  void OnKeyDown(const KeyEvent& event) override { downs.push_back(event.code); }
  void OnKeyUp(const KeyEvent& event) override { ups.push_back(event.code); }
  std::vector<uint32_t> downs, ups;
};

class WindowProcTest : public ProjectorAppTest {
 protected:
  // recording_ is a second, typed pointer to the object in app_. It is set anew on each Restart
  // and must not be deleted.
  ProjectorApp* NewApp() override { return recording_ = new RecordingApp(&platform_); }
  // Loads a movie of two empty frames and 160 x 100 pixels, written in the given version, since
  // key handling depends on the movie's version.
  void Start(uint8_t version) {
    tools::MovieBuilder movie(version);
    movie.FrameRect({0, 160 * 20, 0, 100 * 20, -1});
    movie.tags().Tag(tools::EncodeBackgroundColor({0x40, 0x50, 0x60, 255})).FrameEnd().FrameEnd();
    const std::string path = WriteFile("movie" + std::to_string(files_.size()) + ".vxm", movie.Build());
    const char* argv[] = {"vexil", path.c_str()};
    ASSERT_TRUE(app_->CreateMainWindow(2, argv, nullptr));
  }
  RecordingApp* recording_ = nullptr;
};

TEST_F(WindowProcTest, KeyUpsPairWithTheLastKeyDownFromVersion8) {
  const uint32_t a = KeyEvent::FromWindowsKey('A', true).code, b = KeyEvent::FromWindowsKey('B', true).code;
  struct Case {
    uint8_t version;
    std::vector<uint32_t> ups;
  } cases[] = {{8, {b}}, {7, {a, b}}};
  // The last key down is B. From version 8 the release of A does not match it and is dropped,
  // which leaves only b; version 7 passes both releases on.
  for (const Case& c : cases) {
    Restart();
    Start(c.version);
    // A held, B pressed, A released (dropped from version 8), B released.
    Send(WM_KEYDOWN, 'A');
    Send(WM_KEYDOWN, 'B');
    Send(WM_KEYUP, 'A');
    Send(WM_KEYUP, 'B');
    EXPECT_EQ(recording_->downs, (std::vector<uint32_t>{a, b})) << int(c.version);
    EXPECT_EQ(recording_->ups, c.ups) << int(c.version);
  }
}

TEST_F(WindowProcTest, EditCommandsCaretTicksAndTheRightButtonReachTheFocusedField) {
  // An input field with device fonts over the stage's top 20 pixels.
  tools::MovieBuilder movie(8);
  movie.FrameRect({0, 160 * 20, 0, 100 * 20, -1});
  tools::TextField field;
  field.id = 1;
  field.bounds = {0, 160 * 20, 0, 20 * 20, -1};
  field.variableName = "";
  movie.tags().Tag(tools::EncodeTextField(field));
  tools::Placement p;
  p.characterId = 1;
  p.depth = 1;
  movie.tags().Tag(tools::EncodePlacement(p)).FrameEnd().FrameEnd();
  const std::string path = WriteFile("field.vxm", movie.Build());
  const char* argv[] = {"vexil", path.c_str()};
  ASSERT_TRUE(app_->CreateMainWindow(2, argv, nullptr));
  // Makes the next frame due, so the tick that follows really runs a frame before the pointer is
  // sent to the field.
  app_->RestartFrameTimer();
  Send(kMsgFrameTick, 1);
  // A right-button press over the field (the pointer came there first)
  // gives it the focus and shows the edit menu.
  ClipboardSetUtf8("on the clipboard");
  Send(WM_MOUSEMOVE, 0, MakePointParam(5, 5));
  Send(WM_RBUTTONDOWN, 0, MakePointParam(5, 5));
  DisplayObject* focus = app_->input.textFocus;
  ASSERT_NE(focus, nullptr);
  // The field is still empty with nothing selected, so Cut, Copy and Delete are grayed; Paste is
  // open because the clipboard was filled just before.
  EXPECT_EQ(DescribeMenu(app_->window()->shownMenu()),
            "57635 Cut (grayed)\n57634 Copy (grayed)\n57637 Paste\n57632 Delete (grayed)\n-\n57642 Select All\n");
  EditText* text = EditTextOf(focus);
  ASSERT_NE(text, nullptr);
  for (char c : std::string("abc")) Send(WM_CHAR, uintptr_t(c));
  ASSERT_EQ(text->length, 3);
  Send(WM_COMMAND, kCommandSelectAll);
  EXPECT_EQ(text->selectionBegin, 0);
  EXPECT_EQ(text->selectionEnd, 3);
  Send(WM_COMMAND, kCommandCut);
  EXPECT_EQ(text->length, 0);
  // Cut has replaced the clipboard text with "abc", so two pastes give 3 + 3 = 6 characters. The
  // text put there at the start would have given 32.
  Send(WM_COMMAND, kCommandPaste);
  Send(WM_COMMAND, kCommandPaste);
  EXPECT_EQ(text->length, 6);
  Send(WM_COMMAND, kCommandSelectAll);
  Send(WM_COMMAND, kCommandDelete);
  EXPECT_EQ(text->length, 0);
  // The caret timer blinks the focused field's caret.
  const uint32_t blink = app_->caretBlink;
  // Each blink flips the lowest bit, and the field's caret takes the new value. The frame tick
  // message with parameter 3 does the same, so after both the bit is back where it began.
  Send(WM_TIMER, kCaretTimerId);
  EXPECT_EQ(app_->caretBlink, blink ^ 1u);
  EXPECT_EQ(text->caretVisible, blink ^ 1u);
  Send(kMsgFrameTick, 3);
  EXPECT_EQ(app_->caretBlink, blink);
}

TEST_F(WindowProcTest, TheRightButtonShowsThePlayerMenuAndItsCommandsRun) {
  Start(8);
  app_->RestartFrameTimer();
  Send(kMsgFrameTick, 1);
  Send(WM_RBUTTONDOWN, 0, MakePointParam(120, 30));
  const PopupMenu& shown = app_->window()->shownMenu();
  ASSERT_NE(shown.Find(kMenuIdZoomIn), nullptr);
  EXPECT_TRUE(shown.Find(kMenuIdZoomOut)->grayed) << "nothing to zoom out of";
  EXPECT_TRUE(shown.Find(kMenuIdQualityHigh)->checked);
  Send(WM_COMMAND, kMenuIdQualityLow);
  EXPECT_EQ(app_->quality, 0);
  // An empty zoom rectangle means that the whole stage is shown, which is why Zoom Out is grayed
  // above.
  EXPECT_TRUE(app_->zoomRect.IsEmpty());
  Send(WM_COMMAND, kMenuIdZoomIn);
  ASSERT_FALSE(app_->zoomRect.IsEmpty());
  // Zoomed about the clicked point, right of the centre.
  EXPECT_GT((app_->zoomRect.xmin + app_->zoomRect.xmax) / 2, 80 * 20);
  Send(WM_RBUTTONDOWN, 0, MakePointParam(120, 30));
  EXPECT_FALSE(app_->window()->shownMenu().Find(kMenuIdZoomOut)->grayed);
  EXPECT_TRUE(app_->window()->shownMenu().Find(kMenuIdQualityLow)->checked);
  Send(WM_COMMAND, kMenuIdShowAll);
  EXPECT_TRUE(app_->zoomRect.IsEmpty());
}

// The composition message as the platform posts it: the string travels in
// the message (malloc, freed by the window procedure).
intptr_t SendComposition(ProjectorApp* app, uint32_t flags, const std::u16string& text) {
  WindowMessage message;
  message.code = WM_IME_COMPOSITION;
  message.lParam = intptr_t(flags);
  // One unit more than the text for the closing zero, so even an empty composition travels as a
  // real buffer. The buffer is handed over with the message and must not be touched after
  // WindowProc.
  auto* units = static_cast<uint16_t*>(malloc(sizeof(uint16_t) * (text.size() + 1)));
  std::copy(text.begin(), text.end(), units);
  units[text.size()] = 0;
  message.data = units;
  return app->WindowProc(message);
}

std::u16string FieldText(void* field) {
  int32_t count = 0;
  // The call returns a copy that belongs to the caller, hence the MemFree below. A null copy reads
  // as an empty text.
  uint16_t* units = TextFieldTextCopy(field, &count);
  std::u16string text;
  for (int32_t i = 0; units != nullptr && i < count; ++i) text.push_back(char16_t(units[i]));
  MemFree(units);
  return text;
}

class ImeFieldTest : public WindowProcTest {
 protected:
  // An input field over the stage's top 20 pixels, bound to the variable
  // (none when empty), focused by the right button.
  EditText* FocusedField(const std::string& variable) {
    tools::MovieBuilder movie(8);
    movie.FrameRect({0, 160 * 20, 0, 100 * 20, -1});
    tools::TextField field;
    field.id = 1;
    field.bounds = {0, 160 * 20, 0, 20 * 20, -1};
    field.variableName = variable;
    movie.tags().Tag(tools::EncodeTextField(field));
    tools::Placement p;
    p.characterId = 1;
    p.depth = 1;
    movie.tags().Tag(tools::EncodePlacement(p)).FrameEnd().FrameEnd();
    const std::string path = WriteFile("ime" + std::to_string(files_.size()) + ".vxm", movie.Build());
    const char* argv[] = {"vexil", path.c_str()};
    if (!app_->CreateMainWindow(2, argv, nullptr)) return nullptr;
    // The order counts: the frame has to run before the click, so that the field is on the stage
    // for the right button to hit and focus. A null result means that the window could not be made
    // or no field took the focus.
    app_->RestartFrameTimer();
    Send(kMsgFrameTick, 1);
    Send(WM_RBUTTONDOWN, 0, MakePointParam(5, 5));
    return EditTextOf(app_->input.textFocus);
  }
};

TEST_F(ImeFieldTest, AKoreanCompositionMarksTheFocusedFieldUntilItsResultArrives) {
  EditText* text = FocusedField("");
  ASSERT_NE(text, nullptr);
  // A Korean system: the field reads its typed bytes in the same code page.
  const uint32_t systemPage = GetSystemCodePage();
  ASSERT_TRUE(SetSystemCodePage(kKoreanCodePage));
  // With the keyboard page at 0 the layout follows the system page. That is why changing only the
  // system page to 932 further down is enough to switch to the other behaviour.
  ASSERT_TRUE(SetKeyboardCodePage(0));
  // A typed letter stands in front, so the checks also show that the updates replace only the
  // interim character and leave the text before it alone.
  Send(WM_CHAR, 'a');
  // Each interim update stands in the field in place of the last one.
  EXPECT_EQ(SendComposition(app_, kImeCompositionString, u"\u314E"), 0);
  EXPECT_EQ(text->imeComposing, 1);
  EXPECT_EQ(FieldText(text), u"a\u314E");
  EXPECT_EQ(SendComposition(app_, kImeCompositionString, u"\uD55C"), 0);
  EXPECT_EQ(FieldText(text), u"a\uD55C");
  EXPECT_EQ(text->imeComposing, 1);
  // The result: the syllable once, the mark gone.
  EXPECT_EQ(SendComposition(app_, kImeResultString, u"\uD55C"), 0);
  // The result takes the place of the interim character. Were it typed behind it, the syllable
  // would stand here twice.
  EXPECT_EQ(FieldText(text), u"a\uD55C");
  EXPECT_EQ(text->imeComposing, 0);
  // An empty composition takes its interim character away.
  SendComposition(app_, kImeCompositionString, u"\uAE00");
  EXPECT_EQ(FieldText(text), u"a\uD55C\uAE00");
  SendComposition(app_, kImeCompositionString, u"");
  EXPECT_EQ(FieldText(text), u"a\uD55C");
  EXPECT_EQ(text->imeComposing, 0);
  // Another layout: the input method shows its own composition; the result
  // is typed in the layout's code page.
  ASSERT_TRUE(SetSystemCodePage(932));
  // In code page 932 the interim update leaves the field as it was and sets no mark; only the
  // result string below adds text.
  SendComposition(app_, kImeCompositionString, u"\u3042");
  EXPECT_EQ(text->imeComposing, 0);
  EXPECT_EQ(FieldText(text), u"a\uD55C");
  SendComposition(app_, kImeResultString, u"\u3042");
  EXPECT_EQ(FieldText(text), u"a\uD55C\u3042");
  SetSystemCodePage(systemPage);
}

TEST_F(ImeFieldTest, TheInterimCharacterOfABoundFieldReachesItsVariable) {
  EditText* text = FocusedField("v");
  ASSERT_NE(text, nullptr);
  const uint32_t systemPage = GetSystemCodePage();
  ASSERT_TRUE(SetSystemCodePage(kKoreanCodePage));
  ASSERT_TRUE(SetKeyboardCodePage(0));
  // Reads the script variable by its path on level 0 and frees the copy. A variable that does not
  // exist gives "(none)", so it cannot be mistaken for an empty one.
  auto variable = [&] {
    char* value = GetVariableAsCStringByCName(*app_, nullptr, "_level0:v");
    std::string out = value != nullptr ? value : "(none)";
    MemFree(value);
    return out;
  };
  // Through the player's character entry: the variable follows each update.
  SendComposition(app_, kImeCompositionString, u"\uD558");
  // The variable is read as UTF-8: U+D558 is the three bytes ED 95 98, and U+D55C in the next
  // update ends in 9C instead.
  EXPECT_EQ(variable(), "\xED\x95\x98");
  SendComposition(app_, kImeCompositionString, u"\uD55C");
  EXPECT_EQ(variable(), "\xED\x95\x9C");
  SendComposition(app_, kImeResultString, u"\uD55C");
  // Same value as after the last update: the result ends the composition without adding a second
  // syllable to the variable.
  EXPECT_EQ(variable(), "\xED\x95\x9C");
  EXPECT_EQ(text->imeComposing, 0);
  SetSystemCodePage(systemPage);
}

TEST_F(WindowProcTest, FrameTicksRunTheFrame) {
  Start(8);
  const uint32_t before = app_->framesAdvanced;
  struct Case {
    uint32_t code;
    uintptr_t wParam;
    bool frame;
  } cases[] = {
      {kMsgFrameTick, 1, true},
      {kMsgFrameTick, 2, false},  // forwarded, nothing else
      {kMsgFrameTick, 3, false},  // the caret blink
      {WM_TIMER, 1, true},        // the fallback window timer
      {WM_TIMER, 3, false},
  };
  // A running total over the cases, not a count for each. Two of the five run a frame, so it ends
  // at before + 2, and a frame too many in one case shows up in that case.
  uint32_t expected = before;
  for (const Case& c : cases) {
    // The next frame is always due.
    app_->RestartFrameTimer();
    Send(c.code, c.wParam);
    if (c.frame) ++expected;
    EXPECT_EQ(app_->framesAdvanced, expected) << c.code << "/" << c.wParam;
  }
}

TEST_F(WindowProcTest, PaintShowsTheStageAndSizeDropsTheSurface) {
  Start(8);
  app_->RestartFrameTimer();
  Send(kMsgFrameTick, 1);
  // The client area is as large as the stage, so the stage colour has to reach from the first
  // pixel to the last with no border.
  app_->window()->SetClientSize(160, 100);
  app_->events().Invalidate(InvalidRect{0, 0, 160, 100});
  Send(WM_PAINT);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(app_->window()->ReadBack(&pixels, &width, &height));
  ASSERT_EQ(pixels.size(), size_t(160 * 100));
  // Pixels read back as 0xRRGGBB, which makes the movie's background {0x40, 0x50, 0x60} the value
  // 0x405060.
  EXPECT_EQ(pixels[0], 0x405060u);
  EXPECT_EQ(pixels[160 * 100 - 1], 0x405060u);
  EXPECT_NE(app_->offscreenSurface(), nullptr);
  EXPECT_EQ(Send(WM_ERASEBKGND), 0);
  // The size is the same as before, yet the surface goes: the size message itself drops it, not a
  // comparison of old and new sizes.
  Send(WM_SIZE, kSizeRestored, MakePointParam(160, 100));
  EXPECT_EQ(app_->offscreenSurface(), nullptr);
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

TEST_F(ProjectorAppTest, QuestionsWithoutADisplayTakeTheScriptedAnswer) {
  struct Case {
    const char* answer;  // null: unset
    bool yes;
  } cases[] = {{nullptr, false}, {"yes", true}, {"no", false}, {"YES please", false}};
  // Only the exact text "yes" counts as agreement. An unset variable, another word or a longer
  // text that starts with yes all answer no.
  for (const Case& c : cases) {
    if (c.answer != nullptr) {
      setenv("VXM_DIALOG_ANSWER", c.answer, 1);
    } else {
      unsetenv("VXM_DIALOG_ANSWER");
    }
    EXPECT_EQ(app_->AskYesNo(), c.yes) << (c.answer ? c.answer : "unset");
  }
  // The environment belongs to the whole process, so the variable is removed again for the tests
  // after this one.
  unsetenv("VXM_DIALOG_ANSWER");
}

TEST_F(ProjectorAppTest, BaseUrlIsTheCurrentFolder) {
  EXPECT_STREQ(app_->baseUrl(), ".");
  // Sets another address first, so that the "." checked below has to come from ClearBaseUrl and
  // not from the starting value.
  app_->SetBaseUrl("http://example.com/movies/");
  app_->ClearBaseUrl();
  EXPECT_STREQ(app_->baseUrl(), ".");
}

TEST_F(ProjectorAppTest, StringResources) {
  for (int id : {2, 104, 105, 106, 107}) {
    char* text = nullptr;
    EXPECT_EQ(app_->LoadResString(id, &text), 1) << id;
    ASSERT_NE(text, nullptr);
    EXPECT_GT(strlen(text), 0u) << id;
    MemFree(text);
  }
  char* missing = nullptr;
  // An unknown id answers 0 but still hands back an allocated empty string, so the caller frees
  // the text in both cases and never meets a null.
  EXPECT_EQ(app_->LoadResString(9999, &missing), 0);
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing, "");
  MemFree(missing);
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

TEST_F(WindowProcTest, PaletteMessagesKeepOneStandardPalette) {
  Start(8);
  PalettePool* pool = platform_.GetPalettePool();
  ASSERT_NE(pool, nullptr);
  // The pool belongs to the platform and may hold palettes already, so the checks compare with
  // this count and not with fixed numbers.
  const int before = pool->count();
  EXPECT_EQ(Send(WM_QUERYNEWPALETTE), 1);
  PooledPalette* standard = app_->GetStandardPalette();
  ASSERT_NE(standard, nullptr);
  PaletteColors system;
  GetSystemPaletteEntries(&system);
  EXPECT_TRUE(ColourTablesEqual(standard->colors, system));
  EXPECT_EQ(pool->count(), before + 1);
  // Another window's palette change: the same palette is kept.
  EXPECT_EQ(Send(WM_PALETTECHANGED, 0x1234), 0);
  EXPECT_EQ(Send(WM_QUERYNEWPALETTE), 1);
  // The same pointer and an unchanged count show that asking again reuses the palette. One added
  // per message would stay in the pool after the single release below.
  EXPECT_EQ(app_->GetStandardPalette(), standard);
  EXPECT_EQ(pool->count(), before + 1);
  app_->ReleasePalette();
  EXPECT_EQ(pool->count(), before);
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

TEST_F(WindowProcTest, KoreanLayoutsComposeWithoutACompositionWindow) {
  Start(8);
  // Only the Korean page 949 answers 1. The Japanese page 932 answers 0 like the Western one, so
  // it is not enough that a layout uses an input method.
  struct Case {
    uint32_t codePage;
    intptr_t result;
  } cases[] = {{949, 1}, {1252, 0}, {932, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetKeyboardCodePage(c.codePage));
    EXPECT_EQ(Send(WM_IME_STARTCOMPOSITION), c.result) << c.codePage;
  }
  // Back to following the system page, since the setting outlives this test's application object.
  SetKeyboardCodePage(0);
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

// Traces what the movie's scripts say.
class TracingApp : public ProjectorApp {
 public:
  using ProjectorApp::ProjectorApp;
  // Keeps a copy of the text, so a trace can be compared after the script that produced it has
  // finished.
  void TraceOutput(const char* text) override { traces.push_back(text); }
  // Hands the traces over and leaves the list empty, so each check sees only what was said since
  // the last Take.
  std::vector<std::string> Take() {
    std::vector<std::string> t;
    t.swap(traces);
    return t;
  }
  std::vector<std::string> traces;
};

class InputRouteTest : public ProjectorAppTest {
 protected:
  ProjectorApp* NewApp() override { return tracing_ = new TracingApp(&platform_); }
  // Builds a separate action block for each button condition whose only effect is one trace of the
  // text, so the trace list shows which conditions fired and in what order.
  static Bytes Trace(const char* text) {
    tools::ActionAssembler a;
    a.Push(tools::PushItem::String(text)).Op(0x26).Op(0x00);
    return a.Finish();
  }
  // A 160x100 pixel movie with a button at (0,0)-(20,20) pixels that traces
  // its rollOver, rollOut, press and release, and the key "k".
  void Start() {
    tools::MovieBuilder movie(8);
    movie.FrameRect({0, 160 * 20, 0, 100 * 20, -1});
    movie.tags().Tag(tools::Square(1, 20, {255, 0, 0, 255}));
    tools::ButtonDef button = tools::OneStateButton(2, 1);
    button.condActions.push_back({0x01, Trace("over")});
    button.condActions.push_back({0x02, Trace("out")});
    button.condActions.push_back({0x04, Trace("press")});
    button.condActions.push_back({0x08, Trace("release")});
    // The key sits above the nine low bits that the mouse conditions use: 'k' is 0x6B, and 0x6B <<
    // 9 is 0xD600, which still fits the 16 bit field.
    button.condActions.push_back({uint16_t('k' << 9), Trace("key k")});
    movie.tags().Tag(tools::EncodeButton(button));
    tools::Placement p;
    p.characterId = 2;
    p.depth = 1;
    movie.tags().Tag(tools::EncodePlacement(p));
    movie.tags().FrameEnd().FrameEnd();
    const std::string path = WriteFile("buttons.vxm", movie.Build());
    const char* argv[] = {"vexil", path.c_str()};
    ASSERT_TRUE(app_->CreateMainWindow(2, argv, nullptr));
    app_->RestartFrameTimer();
    Send(kMsgFrameTick, 1);
    // Throws away whatever was traced during start-up, so the tests begin with an empty list.
    tracing_->Take();
  }
  TracingApp* tracing_ = nullptr;
};

TEST_F(InputRouteTest, MouseMessagesDriveTheButtons) {
  Start();
  Send(WM_MOUSEMOVE, 0, MakePointParam(10, 10));
  EXPECT_EQ(tracing_->Take(), (std::vector<std::string>{"over"}));
  Send(WM_LBUTTONDOWN, 0, MakePointParam(10, 10));
  // The window holds the mouse from press to release, so a release outside it would still arrive.
  EXPECT_TRUE(app_->window()->HasCapture());
  Send(WM_LBUTTONUP, 0, MakePointParam(10, 10));
  EXPECT_FALSE(app_->window()->HasCapture());
  EXPECT_EQ(tracing_->Take(), (std::vector<std::string>{"press", "release"}));
  Send(WM_MOUSELEAVE);
  EXPECT_EQ(tracing_->Take(), (std::vector<std::string>{"out"}));
  // The button state stands at -1 once the pointer has left the window, and the capture message
  // below brings it back to 0.
  EXPECT_EQ(app_->input.buttonState, -1);
  Send(WM_CAPTURECHANGED);
  EXPECT_EQ(app_->input.buttonState, 0);
}

TEST_F(InputRouteTest, CharactersTabAndFocusReachTheKeyboardEntries) {
  Start();
  Send(WM_CHAR, 'k');
  EXPECT_EQ(tracing_->Take(), (std::vector<std::string>{"key k"}));
  // Sent before the key-down on purpose: if the character moved the focus as well, one press of
  // Tab would move it twice.
  Send(WM_CHAR, 9);  // a tab character: its key-down carries it
  EXPECT_EQ(app_->input.navigationFocus.object, nullptr);
  Send(WM_KEYDOWN, VK_TAB);
  Send(WM_KEYUP, VK_TAB);
  ASSERT_NE(app_->input.navigationFocus.object, nullptr) << "Tab focused the button";
  Send(WM_KILLFOCUS);
  EXPECT_EQ(app_->input.navigationFocus.object, nullptr) << "losing the window drops the focus";
  // Getting the window back does not restore the focus that was dropped; it stays empty until the
  // user moves it again.
  Send(WM_SETFOCUS);
  EXPECT_EQ(app_->input.navigationFocus.object, nullptr);
}

TEST_F(InputRouteTest, TheCursorMessageAsksThePlayerOverTheClientArea) {
  Start();
  Send(WM_MOUSEMOVE, 0, MakePointParam(10, 10));
  // The mouse move may have changed the cursor already. Setting the arrow first means that the
  // hand can only come from the cursor message.
  app_->window()->SetCursorKind(kCursorArrow);
  // The 1 in lParam is the hit-test code for the client area. The answer 1 says that the cursor
  // has been set and no default is wanted.
  EXPECT_EQ(Send(WM_SETCURSOR, 0, 1), 1);
  EXPECT_EQ(app_->window()->GetCursorKind(), kCursorHand) << "the hand over the button";
}

}  // namespace
}  // namespace vxm
