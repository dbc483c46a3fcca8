// The settings panels as a user works them: System.showSettings opens the
// privacy, local storage, microphone or camera panel in the settings
// dialog, the user presses its tabs, boxes and buttons (mouse or keyboard),
// and what the dialog stores reaches the movie in this run and the next.
//
// The dialog stands at (167, 131) on the 550 x 400 stage. Its controls, in
// stage pixels: tabs at (197 + 52 n, 163); Allow box (182, 214), Deny box
// (282, 214), Remember box (182, 227); the device row's < (184, 183) and
// > (365, 183); volume - (309, 200) and + (365, 200); Reduce echo box
// (182, 215); Close (217, 248) and the storage limit (333, 248).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/storage_files.h"
#include "server/shared_objects/shared_object_paths.h"
#include "tests/server/temp_user_folders.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"
#include "tests/tools/script_movie.h"

namespace vxm {
namespace {

std::string ShowSettings(int panel) {
  return "Push " + std::to_string(panel) + ", 1, \"System\"\nReadVariable\nPush \"showSettings\"\nCallMember\nDrop\n";
}
std::string TraceMember(const std::string& object, const std::string& member) {
  return "Push \"" + object + "\"\nReadVariable\nPush \"" + member + "\"\nReadMember\nTrace\n";
}
// A press that lets the headless run show the dialog, away from it.
const char kWakeDialog[] = "move 5 5\ndown\nup\n";
std::string Click(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown\nup\n"; }
// The first frame's script, and a later one's after the dialog has been
// worked (by Steps) and closed; the timeline stops there.
std::vector<std::string> Later(const std::string& first, const std::string& last) {
  return {first, "", "", "", "", last + "Stop\n"};
}
std::string Steps(const std::string& clicks) {
  return std::string("frames 1\n") + kWakeDialog + "frames 1\n" + clicks + "frames 1\n" + "move 217 248\ndown\nup\n" +
         "frames 1\n";
}

class SettingsPanelsMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VXM_TEST_CAMERAS", "Alpha Cam=smpte:160x120@15;Beta Cam=red:160x120@15", 1);
    setenv("VXM_AUDIO_IN", "null", 1);
  }
  void TearDown() override {
    unsetenv("VXM_TEST_CAMERAS");
    unsetenv("VXM_AUDIO_IN");
  }

  // Plays the frames' scripts with the events; the trace lines.
  std::string Play(const std::string& name, const std::vector<std::string>& frames, const std::string& events,
                   int trailingFrames = 1, const std::string& png = "") {
    const std::string movie = folders_->path() + "/" + name;
    tools::WriteBytes(movie, tools::FramesScriptMovie(frames));
    std::vector<std::string> args = {"--trace", "--frames", std::to_string(trailingFrames)};
    if (!events.empty()) {
      const std::string path = movie + ".events";
      tools::WriteBytes(path, tools::Bytes(events.begin(), events.end()));
      args.insert(args.end(), {"--events", path});
    }
    if (!png.empty()) args.insert(args.end(), {"--png", png});
    args.push_back(movie);
    const tools::RunResult r = tools::RunTool(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return tools::TracesOf(r);
  }

  // Each case in user folders of its own: the answers are remembered there.
  void FreshFolders() {
    folders_.reset();
    folders_ = std::make_unique<test::TempUserFolders>();
  }

  std::unique_ptr<test::TempUserFolders> folders_ = std::make_unique<test::TempUserFolders>();
};

// Camera.get() into "cam", tracing its status events.
std::string GetCamera() { return tools::GetDeviceTracingStatus("cam", "Camera"); }

TEST_F(SettingsPanelsMovieTest, ThePrivacyPanelAnswersNowAndRemembersWhenAsked) {
  struct Case {
    const char* name;
    std::string clicks;
    const char* now;       // the camera's status in the run that answers
    const char* nextRun;   // its muted flag in the next run
  };
  const Case cases[] = {
      {"allow", Click(182, 214), "status Camera.Unmuted\n", "true\n"},
      {"allow, remembered", Click(182, 227) + Click(182, 214), "status Camera.Unmuted\n", "false\n"},
      {"deny", Click(282, 214), "status Camera.Muted\n", "true\n"},
      {"allow, then deny", Click(182, 214) + "frames 1\n" + Click(282, 214), "status Camera.Unmuted\nstatus Camera.Muted\n",
       "true\n"},
      // Each answer takes effect as it is given, not at the next frame.
      {"allow and deny in one frame", Click(182, 214) + Click(282, 214), "status Camera.Unmuted\nstatus Camera.Muted\n",
       "true\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshFolders();
    EXPECT_EQ(Play("answer.vxm", {GetCamera() + ShowSettings(0) + "Stop\n"},
                   std::string("frames 2\n") + kWakeDialog + c.clicks + Click(217, 248) + "frames 2\n"),
              c.now);
    EXPECT_EQ(Play("next.vxm", {"", GetCamera() + TraceMember("cam", "muted") + "Stop\n"}, "", 2), c.nextRun);
  }
}

// The panel's boxes work from the keyboard too: Tab moves through the
// dialog's controls, Space presses the one with the focus, Enter closes.
TEST_F(SettingsPanelsMovieTest, ThePrivacyPanelWorksFromTheKeyboard) {
  // Tabs first (four), then Allow.
  const std::string keys = "key tab\nkey tab\nkey tab\nkey tab\nkey tab\nchar  \nframes 1\nkey enter\n";
  EXPECT_EQ(Play("keys.vxm", {GetCamera() + ShowSettings(0) + "Stop\n"},
                 std::string("frames 2\n") + kWakeDialog + keys + "frames 2\n"),
            "status Camera.Unmuted\n");
}

TEST_F(SettingsPanelsMovieTest, TheCameraPanelChoosesTheDefaultCamera) {
  const std::string traceName = TraceMember("cam", "name");
  // The panel opens on the first camera; > and < step through the two.
  const struct {
    const char* name;
    std::string clicks;
    const char* chosen;
  } cases[] = {
      {"next", Click(365, 183), "Beta Cam\n"},
      {"next twice", Click(365, 183) + Click(365, 183), "Alpha Cam\n"},
      {"previous", Click(184, 183), "Beta Cam\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshFolders();
    // The default camera got before moves to the device chosen.
    EXPECT_EQ(Play("camera.vxm", Later(GetCamera() + traceName + ShowSettings(3), traceName), Steps(c.clicks), 2),
              std::string("Alpha Cam\n") + c.chosen);
    // The next run's default camera is the one chosen.
    EXPECT_EQ(Play("next.vxm", {GetCamera() + traceName + "Stop\n"}, ""), c.chosen);
  }
}

TEST_F(SettingsPanelsMovieTest, TheMicrophonePanelSetsTheVolumeAndEchoReduction) {
  const std::string get = "Push \"mic\", 0, \"Microphone\"\nReadVariable\nPush \"get\"\nCallMember\nWriteVariable\n";
  const std::string trace = TraceMember("mic", "gain") +
                            "Push \"mic\"\nReadVariable\nPush \"useEchoSuppression\"\nReadMember\nPush true\nEquals\nTrace\n";
  // Volume 50 up twice, down once, then echo reduction on; the microphone
  // got before takes them at once.
  const std::string clicks = Click(365, 200) + Click(365, 200) + Click(309, 200) + Click(182, 215);
  EXPECT_EQ(Play("mic.vxm", Later(get + trace + ShowSettings(2), trace), Steps(clicks), 2),
            "50\nfalse\n60\ntrue\n");
  EXPECT_EQ(Play("next.vxm", {get + trace + "Stop\n"}, ""), "60\ntrue\n");
  // The volume stays within 0 to 100.
  std::string many;
  for (int i = 0; i < 7; ++i) many += Click(365, 200);
  EXPECT_EQ(Play("loud.vxm", Later(get + ShowSettings(2), TraceMember("mic", "gain")), Steps(many), 2),
            "100\n");
}

// The storage panel steps the limit through the levels; at "Never" a domain
// that keeps data loses it, and it may store nothing more.
TEST_F(SettingsPanelsMovieTest, TheStoragePanelEmptiesADomainAboveItsNewLimit) {
  const std::string store =
      "Push \"so\", \"kept\", 1, \"SharedObject\"\nReadVariable\nPush \"getLocal\"\nCallMember\nWriteVariable\n"
      "Push \"so\"\nReadVariable\nPush \"data\"\nReadMember\nPush \"v\", \"some text\"\nWriteMember\n"
      "Push 0, \"so\"\nReadVariable\nPush \"flush\"\nCallMember\nTrace\n";
  EXPECT_EQ(Play("store.vxm", {store + "Stop\n"}, ""), "true\n");
  SharedObjectRoots roots;
  ASSERT_TRUE(GetStorageRoots(&roots));
  std::string path = (folders_->path() + "/store.vxm").substr(1);
  path = path.substr(path.find('/') + 1);
  const std::string file = roots.objectRoot + "/localhost/" + path + "/kept.sol";
  ASSERT_TRUE(StorageFileSize(file.c_str(), nullptr));
  // 100 KB, 1 MB, 10 MB, unlimited: the object stays.
  std::string steps = std::string("frames 2\n") + kWakeDialog;
  for (int i = 0; i < 3; ++i) steps += Click(333, 248);
  Play("panel.vxm", {ShowSettings(1) + "Stop\n"}, steps + Click(217, 248) + "frames 2\n");
  EXPECT_TRUE(StorageFileSize(file.c_str(), nullptr));
  // ... then never: it goes.
  Play("panel.vxm", {ShowSettings(1) + "Stop\n"}, std::string("frames 2\n") + kWakeDialog + Click(333, 248) +
                                                      "frames 1\n" + Click(217, 248) + "frames 2\n");
  EXPECT_FALSE(StorageFileSize(file.c_str(), nullptr));
  EXPECT_EQ(Play("store.vxm", {store + "Stop\n"}, ""), "false\n");
}

// The microphone panel as the window shows it: the tab bar under its tab,
// the device and volume buttons, the echo box.
TEST_F(SettingsPanelsMovieTest, TheMicrophonePanelIsDrawn) {
  const std::string png = folders_->path() + "/mic.png";
  Play("mic.vxm", {ShowSettings(2) + "Stop\n"}, std::string("frames 2\n") + kWakeDialog + "frames 1\n", 1, png);
  tools::ExpectPngColours(png, {
                                   {301, 172, 0x3060B0},  // the bar under the microphone tab
                                   {197, 172, 0xF2F2F2},  // none under the privacy tab
                                   {188, 186, 0xE0E0E0},  // the < button
                                   {368, 203, 0xE0E0E0},  // the + button
                                   {179, 218, 0xFFFFFF},  // the echo box
                                   {333, 255, 0xF2F2F2},  // no limit button on this panel
                               });
}

}  // namespace
}  // namespace vxm
