// The camera's privacy question asked in the settings dialog and answered
// by its buttons: a movie on a 550 x 400 stage shows a test camera on a
// Video object; Allow (left, at 217, 248) unmutes it, Deny (right, at
// 333, 248) mutes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/server/temp_user_folders.h"
#include "tests/tools/script_movie.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

Bytes CameraOnStage() {
  const std::string script = GetDeviceTracingStatus("cam", "Camera") + CallWithVariable("vid", "attachVideo", "cam");
  MovieBuilder b(8);
  b.FrameRect(RectRecord{0, 550 * 20, 0, 400 * 20});
  AddVideoObject(b);
  b.tags().Tag(EncodeFrameActions(AssembleScript(script)));
  b.tags().FrameEnd();
  b.tags().Tag(EncodeFrameActions(AssembleScript("Stop\n")));
  b.tags().FrameEnd();
  return b.Build();
}

TEST(PrivacyDialogMovieTest, TheDialogsButtonsAnswerTheCamerasQuestion) {
  const struct {
    const char* click;
    const char* traces;
  } cases[] = {
      {"move 217 248\ndown\nup\n", "status Camera.Unmuted\n"},
      {"move 333 248\ndown\nup\n", "status Camera.Muted\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    test::TempUserFolders user;  // the answer is remembered there
    setenv("VXM_TEST_CAMERAS", "Bars Camera=smpte:160x120@15", 1);
    const std::string movie = WriteMovie("privacy.vxm", CameraOnStage());
    const std::string events = TempPath("privacy_events.txt");
    std::ofstream(events, std::ios::binary) << "frames 2\n" << c.click << "frames 3\n";
    const RunResult r = RunTool({"--trace", "--frames", "0", "--events", events, movie});
    unsetenv("VXM_TEST_CAMERAS");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TracesOf(r), c.traces);
  }
}

}  // namespace
}  // namespace vxm::tools
