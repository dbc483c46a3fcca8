// The settings dialog in the window program, as a user meets it: a movie's
// frame script opens it with System.showSettings, the window shows it
// centred (215 x 138 pixels, its texts in the device font), and the user
// answers with the mouse and the keyboard through a private X server
// (Xvfb, xdotool). What the movie sees is logged by the movie itself into a
// shared object that the headless runner reads back; what the dialog stored
// is seen by the program's next run. Every wait polls within a bound.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/child_process.h"
#include "tests/host/win/projector/xvfb_display.h"
#include "tests/server/temp_user_folders.h"
#include "tests/tools/assembly_script.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm {
namespace {

using hosttest::PollUntil;
using hosttest::RunBounded;
using hosttest::Spawn;
using hosttest::Stop;
using hosttest::WindowDump;
using hosttest::XvfbDisplay;

constexpr uint32_t kStageColour = 0x2090D0;
constexpr uint32_t kPanelColour = 0xF2F2F2;
constexpr uint32_t kThumbColour = 0xE0E0E0;

// Where the dialog's parts stand, in pixels from its top-left corner.
struct Spot {
  int x, y;
};
constexpr Spot kTab[] = {{30, 32}, {82, 32}, {134, 32}, {186, 32}};
constexpr Spot kAllowBox = {15, 83};
constexpr Spot kDenyBox = {115, 83};
constexpr Spot kRememberBox = {15, 96};
constexpr Spot kCloseButton = {50, 117};
// The storage slider's seven levels, "Never" to "Unlimited", 30 pixels apart.
Spot SliderLevel(int level) { return {17 + 30 * level, 81}; }

// The movie's log of what it sees: the shared object "dialoglog" (local
// path "/"), its "seen" text growing by each camera status code.
std::string OpenLog() {
  return "Push \"log\", \"/\", \"dialoglog\", 2, \"SharedObject\"\nReadVariable\nPush \"getLocal\"\nCallMember\n"
         "WriteVariable\n";
}
std::string LogData() { return "Push \"log\"\nReadVariable\nPush \"data\"\nReadMember\n"; }
std::string FlushLog() { return "Push 0, \"log\"\nReadVariable\nPush \"flush\"\nCallMember\nDrop\n"; }
// Camera.get() into "cam", its status codes appended to the log.
std::string CameraLoggingStatus() {
  return "Push \"cam\", 0, \"Camera\"\nReadVariable\nPush \"get\"\nCallMember\nWriteVariable\n"
         "Push \"cam\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n" +
         LogData() + "Push \"seen\"\n" + LogData() + "Push \"seen\"\nReadMember\n" +
         "Push \"info\"\nReadVariable\nPush \"code\"\nReadMember\nAdd\nPush \" \"\nAdd\nWriteMember\n" + FlushLog() +
         "end\nWriteMember\n";
}
std::string ShowSettings(int panel) {
  return "Push " + std::to_string(panel) + ", 1, \"System\"\nReadVariable\nPush \"showSettings\"\nCallMember\nDrop\n";
}

// The first run: the log starts empty and the privacy panel opens.
std::string FirstRunScript() {
  return OpenLog() + LogData() + "Push \"seen\", \"\"\nWriteMember\n" + FlushLog() + CameraLoggingStatus() +
         ShowSettings(0) + "Stop\n";
}

// The next run logs whether its camera starts muted ("muted") and whether
// 256 KB more can be stored without a question ("big", true, or "pending"
// under the first run's limit of 100 KB), then opens the storage panel.
std::string NextRunScript() {
  std::string s = OpenLog() + CameraLoggingStatus() + LogData() +
                  "Push \"muted\", \"cam\"\nReadVariable\nPush \"muted\"\nReadMember\nWriteMember\n";
  s += "Push \"s\", \"x\"\nWriteVariable\n";
  for (int i = 0; i < 18; ++i) s += "Push \"s\", \"s\"\nReadVariable\nPush \"s\"\nReadVariable\nAdd\nWriteVariable\n";
  s += "Push \"big\", \"/\", \"dialogbig\", 2, \"SharedObject\"\nReadVariable\nPush \"getLocal\"\nCallMember\n"
       "WriteVariable\nPush \"big\"\nReadVariable\nPush \"data\"\nReadMember\nPush \"s\", \"s\"\nReadVariable\n"
       "WriteMember\n";
  s += LogData() + "Push \"big\", 0, \"big\"\nReadVariable\nPush \"flush\"\nCallMember\nWriteMember\n" + FlushLog();
  return s + ShowSettings(1) + "Stop\n";
}

// Traces the log's members, one a line.
std::string ReadLogScript() {
  std::string s = OpenLog();
  for (const char* member : {"seen", "muted", "big"}) {
    s += "Push \"" + std::string(member) + "=\"\n" + LogData() + "Push \"" + std::string(member) + "\"\nReadMember\nAdd\nTrace\n";
  }
  return s;
}

tools::Bytes StageMovie(const std::string& script) {
  tools::MovieBuilder movie(8);
  movie.FrameRect({0, 550 * 20, 0, 400 * 20, -1});
  movie.FrameRate(0x0C00);
  movie.tags().Tag(tools::EncodeBackgroundColor({0x20, 0x90, 0xD0, 255}));
  tools::Bytes actions;
  std::string error;
  if (!tools::AssembleScript(script, &actions, &error)) ADD_FAILURE() << error;
  movie.tags().Tag(tools::EncodeFrameActions(actions));
  movie.tags().FrameEnd();
  return movie.Build();
}

bool IsInk(uint32_t pixel) {
  return (pixel >> 16 & 0xFF) < 0x90 && (pixel >> 8 & 0xFF) < 0x90 && (pixel & 0xFF) < 0x90;
}

class SettingsDialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (users_.path().empty()) GTEST_SKIP() << "no user folders";
    folder_ = users_.path();
    if (x_.Start(folder_, "1280x1024x24")) display_ = x_.display();
  }
  void TearDown() override {
    Stop(player_);
    x_.Close();
  }

  std::string WriteMovie(const std::string& name, const std::string& script) {
    const std::string path = folder_ + "/" + name;
    const tools::Bytes bytes = StageMovie(script);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  void StartPlayer(const std::string& movie) {
    player_ = Spawn({VXM_PLAYER_PROGRAM, movie},
                    {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "VXM_HEADLESS=0", "SDL_AUDIODRIVER=dummy",
                     "LSAN_OPTIONS=detect_leaks=0", "VXM_TEST_CAMERAS=Test Cam=smpte:160x120@15",
                     "VXM_AUDIO_IN=null"});
  }
  bool PlayerRuns() {
    if (player_ > 0 && waitpid(player_, nullptr, WNOHANG) == player_) player_ = -1;
    return player_ > 0;
  }
  void StopPlayer() {
    Stop(player_);
    player_ = -1;
  }

  // The movie's log as the headless runner reads it back: "seen", "muted"
  // and "big", one a line.
  std::string Log() {
    const std::string reader = WriteMovie("read.vxm", ReadLogScript());
    std::string out;
    if (RunBounded({VXM_RUN_PROGRAM, "--trace", "--frames", "1", reader}, {}, folder_ + "/read.txt", &out) != 0) {
      return "(no run)";
    }
    std::string traces;
    for (size_t start = 0; start < out.size();) {
      size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      if (out.compare(start, 7, "trace: ") == 0) traces += out.substr(start + 7, end - start - 7) + "\n";
      start = end + 1;
    }
    return traces;
  }
  bool WaitForLog(const std::string& expected) {
    return PollUntil([&] { return Log() == expected; }, 20000);
  }

  // The window as it looks now; false when it could not be read.
  bool Look() { return x_.TakeScreenshot(&shot_); }
  // Polls until the window shows what check sees.
  bool WaitUntilShown(const std::function<bool(const WindowDump&)>& check) {
    return PollUntil([&] { return PlayerRuns() && Look() && check(shot_); }, 20000);
  }

  // The dialog's panel with its top-left corner at origin: its face inside,
  // the stage just outside each corner.
  static bool DialogAt(const WindowDump& w, Spot origin) {
    const int x = origin.x, y = origin.y;
    if (x < 2 || y < 2 || x + 218 > w.width || y + 141 > w.height) return false;
    return w.At(x + 2, y + 2) == kPanelColour && w.At(x + 212, y + 135) == kPanelColour &&
           w.At(x - 2, y - 2) == kStageColour && w.At(x + 216, y + 139) == kStageColour &&
           w.At(x + 2, y - 2) == kStageColour && w.At(x - 2, y + 135) == kStageColour;
  }
  // Ink (text, marks) within a w x h rectangle of the dialog.
  static int InkIn(const WindowDump& shot, Spot origin, Spot at, int w, int h) {
    int ink = 0;
    for (int y = at.y; y < at.y + h; ++y) {
      for (int x = at.x; x < at.x + w; ++x) ink += IsInk(shot.At(origin.x + x, origin.y + y));
    }
    return ink;
  }
  // Whether a check box has its mark (ink inside its 11-pixel square).
  static bool Marked(const WindowDump& shot, Spot origin, Spot box) {
    return InkIn(shot, origin, {box.x - 4, box.y - 4}, 9, 9) > 0;
  }
  // The slider's thumb stands at that level and at no other.
  static bool ThumbAt(const WindowDump& shot, Spot origin, int level) {
    for (int i = 0; i < 7; ++i) {
      const Spot at = SliderLevel(i);
      const uint32_t pixel = shot.At(origin.x + at.x, origin.y + at.y - 2);
      if ((pixel == kThumbColour) != (i == level)) return false;
    }
    return true;
  }

  bool Click(Spot origin, Spot at) {
    return x_.Xdotool({"mousemove", "--sync", std::to_string(windowX_ + origin.x + at.x),
                       std::to_string(windowY_ + origin.y + at.y), "click", "1"});
  }
  bool Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key", "--delay", "50"};
    args.insert(args.end(), keys.begin(), keys.end());
    return x_.Xdotool(args);
  }
  // Where the window stands on the screen.
  bool FindWindow() {
    window_ = x_.PlayerWindow();
    return x_.WindowOrigin(window_, &windowX_, &windowY_);
  }

  test::TempUserFolders users_;
  std::string folder_;
  XvfbDisplay x_;
  std::string display_;
  pid_t player_ = -1;
  WindowDump shot_;
  std::string window_;
  int windowX_ = 0, windowY_ = 0;
};

// The first run answers the privacy panel (Remember with the mouse, Allow
// from the keyboard) and raises the storage limit on the slider; the next
// run starts with the camera allowed and the new limit, and in a window
// twice the stage's size the dialog stays unscaled and centred, and its
// slider and Deny answer to clicks where they are drawn.
TEST_F(SettingsDialogWindowTest, TheDialogIsShownAndAnsweredWithTheMouseAndKeys) {
  if (display_.empty()) GTEST_SKIP() << "no X server could be started (Xvfb)";
  if (!x_.Xdotool({"version"})) GTEST_SKIP() << "no pointer to drive (xdotool)";
  StartPlayer(WriteMovie("first.vxm", FirstRunScript()));
  ASSERT_GT(player_, 0);
  // 550 x 400 window: the dialog at ((550 - 215) / 2, (400 - 138) / 2).
  const Spot centred = {167, 131};
  ASSERT_TRUE(WaitUntilShown([&](const WindowDump& w) {
    return w.width == 550 && w.height == 400 && DialogAt(w, centred);
  })) << "no dialog at (167, 131) in a " << shot_.width << " x " << shot_.height << " window";
  ASSERT_TRUE(FindWindow());
  // Its title and the answers' labels are drawn; the boxes are empty, and
  // the panel around them is bare.
  EXPECT_GT(InkIn(shot_, centred, {10, 6}, 195, 20), 30) << "no title";
  EXPECT_GT(InkIn(shot_, centred, {26, 78}, 60, 12), 15) << "no Allow label";
  EXPECT_GT(InkIn(shot_, centred, {26, 91}, 80, 12), 15) << "no Remember label";
  EXPECT_FALSE(Marked(shot_, centred, kAllowBox));
  EXPECT_FALSE(Marked(shot_, centred, kRememberBox));
  EXPECT_EQ(InkIn(shot_, centred, {150, 95}, 55, 12), 0);
  EXPECT_EQ(Log(), "seen=\nmuted=undefined\nbig=undefined\n");

  // Remember with the mouse, then Allow from the keyboard: Tab past the
  // four panel tabs onto it, and Space.
  ASSERT_TRUE(Click(centred, kRememberBox));
  EXPECT_TRUE(WaitUntilShown([&](const WindowDump& w) { return Marked(w, centred, kRememberBox); }));
  ASSERT_TRUE(Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
  EXPECT_TRUE(WaitForLog("seen=Camera.Unmuted \nmuted=undefined\nbig=undefined\n")) << Log();
  EXPECT_TRUE(WaitUntilShown([&](const WindowDump& w) {
    return Marked(w, centred, kAllowBox) && !Marked(w, centred, kDenyBox);
  }));
  // The storage tab: the limit of a new domain (100 KB); a click on 1 MB.
  ASSERT_TRUE(Click(centred, kTab[1]));
  ASSERT_TRUE(WaitUntilShown([&](const WindowDump& w) { return ThumbAt(w, centred, 3); })) << "not at 100 KB";
  ASSERT_TRUE(Click(centred, SliderLevel(4)));
  EXPECT_TRUE(WaitUntilShown([&](const WindowDump& w) { return ThumbAt(w, centred, 4); })) << "not at 1 MB";
  // Close: the stage shows again where the dialog stood.
  ASSERT_TRUE(Click(centred, kCloseButton));
  EXPECT_TRUE(WaitUntilShown([&](const WindowDump& w) { return w.At(centred.x + 2, centred.y + 2) == kStageColour; }));
  StopPlayer();

  // The next run: allowed at once, and 256 KB fit under the 1 MB chosen.
  StartPlayer(WriteMovie("next.vxm", NextRunScript()));
  ASSERT_GT(player_, 0);
  ASSERT_TRUE(WaitUntilShown([&](const WindowDump& w) { return DialogAt(w, centred) && ThumbAt(w, centred, 4); }))
      << "the storage panel did not open at 1 MB";
  EXPECT_EQ(Log(), "seen=Camera.Unmuted \nmuted=false\nbig=true\n");
  // A window of 1100 x 800 (moved to the screen's corner to fit): the stage
  // doubles, the dialog keeps its size at the centre.
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(x_.Xdotool({"windowmove", "--sync", window_, "0", "0"}));
  ASSERT_TRUE(x_.Xdotool({"windowsize", "--sync", window_, "1100", "800"}));
  const Spot scaled = {442, 331};
  ASSERT_TRUE(WaitUntilShown([&](const WindowDump& w) {
    return w.width == 1100 && w.height == 800 && DialogAt(w, scaled) && ThumbAt(w, scaled, 4);
  })) << "no dialog at (442, 331) in a " << shot_.width << " x " << shot_.height << " window";
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(Click(scaled, SliderLevel(5)));
  EXPECT_TRUE(WaitUntilShown([&](const WindowDump& w) { return ThumbAt(w, scaled, 5); })) << "not at 10 MB";
  ASSERT_TRUE(Click(scaled, kTab[0]));
  EXPECT_TRUE(WaitUntilShown([&](const WindowDump& w) { return Marked(w, scaled, kAllowBox); }));
  ASSERT_TRUE(Click(scaled, kDenyBox));
  EXPECT_TRUE(WaitForLog("seen=Camera.Unmuted Camera.Muted \nmuted=false\nbig=true\n")) << Log();
  EXPECT_TRUE(WaitUntilShown([&](const WindowDump& w) {
    return Marked(w, scaled, kDenyBox) && !Marked(w, scaled, kAllowBox);
  }));
  EXPECT_TRUE(PlayerRuns()) << "the player ended early";
}

}  // namespace
}  // namespace vxm
