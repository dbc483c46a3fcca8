// Cameras played end to end: movies that show Camera.get's camera on a
// Video object, with test picture sources standing for the devices, run
// by vxm-run with the privacy question answered from the events file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tests/server/temp_user_folders.h"
#include "tests/tools/script_movie.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// Frame 1 gets the camera, reports it and shows it on the video "vid";
// frame `lastFrame` reports muted and activityLevel and stops. `setup` runs
// after the camera is made (cam holds it).
Bytes CameraMovie(const std::string& setup, int lastFrame, const std::string& getArgument = "") {
  // The last argument is the tail of a Push: the arguments of Camera.get followed by their count.
  // No argument gives "0"; an argument "1" gives "1, 1".
  const std::string first = GetDeviceTracingStatus("cam", "Camera", getArgument.empty() ? "0" : getArgument + ", 1") +
                            TraceMembers("camera", "cam", {"name", "width", "height", "fps"}) + R"(
    )" + setup + "\n" + CallWithVariable("vid", "attachVideo", "cam");
  const std::string last = TraceMembers("state", "cam", {"muted", "activityLevel"}) + "Stop\n";
  MovieBuilder b(8);
  // 15 frames a second in 8.8 fixed point (15 x 256). The time-out test relies on it: 1000 ms is
  // 15 frames.
  b.FrameRate(0x0F00);
  // Twenty units to the pixel, so the stage and its PNG are 160 x 120.
  b.FrameRect(RectRecord{0, 160 * 20, 0, 120 * 20});
  b.tags().Tag(EncodeBackgroundColor(Rgba{0x10, 0x20, 0x30, 255}));
  AddVideoObject(b);
  b.tags().Tag(EncodeFrameActions(AssembleScript(first)));
  b.tags().FrameEnd();
  // Empty frames put the closing script in frame `lastFrame`: with 12, frames 2 to 11 are empty.
  // `lastFrame` must be at least 2, because the first script already fills frame 1.
  for (int f = 2; f < lastFrame; ++f) b.tags().FrameEnd();
  b.tags().Tag(EncodeFrameActions(AssembleScript(last)));
  b.tags().FrameEnd();
  return b.Build();
}

// Traces each onActivity call with its frame number.
const std::string kOnActivity = SetActivityTracing("cam", "Push \"_root\"\nReadVariable\nPush \"_currentframe\"\nReadMember\n") + R"(
    Push 1000, 50, 2, "cam"
    ReadVariable
    Push "setMotionLevel"
    CallMember
    Drop
)";

// The decoded stage picture, row by row from the top. It stays 0 x 0 when no picture could be
// read, and At checks no bounds, so tests assert the width before they read a pixel.
struct Stage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Decodes the PNG that vxm-run wrote. A missing file reads as no bytes, fails at the header and
// gives the empty Stage, which then shows up as a wrong width in the test.
Stage ReadStage(const std::string& png) {
  std::ifstream in(png, std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BitmapSurface surface;
  PngDecoder decoder(file.data(), uint32_t(file.size()), &surface);
  Stage stage;
  if (!decoder.ReadHeader() || !decoder.Decode()) return stage;
  stage.width = surface.width;
  stage.height = surface.height;
  surface.Lock();
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x) {
      uint32_t p;
      std::memcpy(&p, surface.Row(y) + 4 * x, 4);
      // Dropping the top byte leaves only the colour, so a pixel can be compared directly with a
      // value such as 0x102030.
      stage.pixels.push_back(p & 0xFFFFFF);
    }
  surface.Unlock();
  surface.Free();
  return stage;
}

struct CameraRun {
  RunResult result;
  std::string traces;
  Stage stage;
};

// Runs one movie with the devices listed in `cameras`, each written as name=pattern:size@rate, and
// with `events` as the user's input. In the events, "settings 1" allows the camera and "settings
// 0" denies it. The exit code is left for the caller to assert.
CameraRun PlayCameraMovie(const Bytes& movie, const char* cameras, const std::string& events) {
  test::TempUserFolders user;  // the privacy answer and the default camera go here
  // Set before the tool starts so that its process inherits the list, and removed afterwards so
  // that later tests don't see these cameras.
  setenv("VXM_TEST_CAMERAS", cameras, 1);
  const std::string moviePath = WriteMovie("camera.vxm", movie);
  const std::string eventsPath = TempPath("camera_events.txt");
  const std::string png = TempPath("camera.png");
  // The temporary stream closes at the end of this statement, so the events are on disk before the
  // tool runs.
  std::ofstream(eventsPath, std::ios::binary) << events;
  // Every run uses the same file names. Without this, a run that wrote no picture would be judged
  // by the one before it.
  std::remove(png.c_str());
  CameraRun run;
  run.result = RunTool({"--trace", "--frames", "0", "--events", eventsPath, "--png", png, moviePath});
  unsetenv("VXM_TEST_CAMERAS");
  run.traces = TracesOf(run.result);
  run.stage = ReadStage(png);
  return run;
}

TEST(CameraMovieTest, AllowedCameraShowsItsPicturesUpright) {
  const CameraRun run = PlayCameraMovie(CameraMovie("", 12), "Bars Camera=smpte:320x240@30",
                                        "frames 2\nsettings 1\nframes 12\n");
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  // The device offers 320x240 at 30, but a script that sets no mode sees 160 x 120 at 15.
  EXPECT_EQ(run.traces,
            "camera Bars Camera 160 120 15\n"
            "status Camera.Unmuted\n"
            "state false -1\n");  // no level before anything encodes
  ASSERT_EQ(run.stage.width, 160);
  ASSERT_EQ(run.stage.height, 120);
  // The middle of the 320x240 bars, upright: yellow at the top left, the
  // black block below the yellow bar at the bottom.
  const uint32_t top = run.stage.At(4, 4), bottom = run.stage.At(4, 115);
  EXPECT_GT((top >> 16) & 0xFF, 200u) << std::hex << top;
  EXPECT_GT((top >> 8) & 0xFF, 200u) << std::hex << top;
  EXPECT_LT(top & 0xFF, 60u) << std::hex << top;
  EXPECT_LT((bottom >> 16) & 0xFF, 60u) << std::hex << bottom;
  EXPECT_LT((bottom >> 8) & 0xFF, 60u) << std::hex << bottom;
}

// The frame numbers of the onActivity calls, by their argument.
struct ActivityCalls {
  // Frame numbers in the order traced; `off` takes every call whose argument isn't "true".
  std::vector<int> on, off;
  // -2 means no state line was found, as -1 is a level that the movie itself can report.
  int lastLevel = -2;
};

// Picks the activity and state lines out of the traces and skips the rest. "activity true 60 3"
// adds frame 3 to `on`; "state false -1" sets lastLevel to -1. If there are several state lines,
// the last one counts.
ActivityCalls ParseActivity(const std::string& traces) {
  ActivityCalls calls;
  size_t start = 0;
  while (start < traces.size()) {
    size_t end = traces.find('\n', start);
    // A last line without a newline is still parsed; `start` then passes the end and stops the
    // loop.
    if (end == std::string::npos) end = traces.size();
    const std::string line = traces.substr(start, end - start);
    start = end + 1;
    char word[16] = {};
    int level = 0, frame = 0;
    // The width 15 leaves room in `word` for the terminating zero.
    if (std::sscanf(line.c_str(), "activity %15s %d %d", word, &level, &frame) == 3) {
      (std::strcmp(word, "true") == 0 ? calls.on : calls.off).push_back(frame);
    } else if (std::sscanf(line.c_str(), "state %15s %d", word, &level) == 2) {
      calls.lastLevel = level;
    }
  }
  return calls;
}

TEST(CameraMovieTest, LoopbackShowsTheEncodedPicture) {
  // Arguments are pushed last first, then their count, so the second call is setQuality(0, 90).
  const char* loopback = R"(
    Push true, 1, "cam"
    ReadVariable
    Push "setLoopback"
    CallMember
    Drop
    Push 90, 0, 2, "cam"
    ReadVariable
    Push "setQuality"
    CallMember
    Drop
  )";
  const CameraRun run = PlayCameraMovie(CameraMovie(loopback, 12), "Bars Camera=smpte:320x240@30",
                                        "frames 2\nsettings 1\nframes 12\n");
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  // Encoding for the loopback measures the activity as well.
  const ActivityCalls calls = ParseActivity(run.traces);
  EXPECT_GE(calls.lastLevel, 0) << run.traces;
  ASSERT_EQ(run.stage.width, 160);
  const uint32_t top = run.stage.At(4, 4), bottom = run.stage.At(4, 115);
  // Wider bounds than in the test without loopback, since lossy encoding shifts the colours.
  EXPECT_GT((top >> 16) & 0xFF, 180u) << std::hex << top;
  EXPECT_GT((top >> 8) & 0xFF, 180u) << std::hex << top;
  EXPECT_LT(top & 0xFF, 80u) << std::hex << top;
  EXPECT_LT((bottom >> 8) & 0xFF, 80u) << std::hex << bottom;
}

TEST(CameraMovieTest, DeniedCameraIsMutedAndDrawsNothing) {
  const CameraRun run = PlayCameraMovie(CameraMovie(kOnActivity, 12), "Blink Camera=blink:160x120@15",
                                        "frames 2\nsettings 0\nframes 12\n");
  ASSERT_EQ(run.result.code, 0) << run.result.err;
  // The exact match also shows that no onActivity call was traced, though the handler was set.
  EXPECT_EQ(run.traces,
            "camera Blink Camera 160 120 15\n"
            "status Camera.Muted\n"
            "state true -1\n");
  ASSERT_EQ(run.stage.width, 160);
  // The stage's background colour shows where the video would be.
  EXPECT_EQ(run.stage.At(80, 60), 0x102030u);
}

TEST(CameraMovieTest, MovingPictureStaysActiveAStillOneTimesOut) {
  // Motion level 50, time-out 1000 ms: 15 or 16 frames at 15 per second.
  const CameraRun moving = PlayCameraMovie(CameraMovie(kOnActivity, 24), "Blink Camera=blink:160x120@15",
                                           "frames 2\nsettings 1\nframes 24\n");
  ASSERT_EQ(moving.result.code, 0) << moving.result.err;
  const ActivityCalls a = ParseActivity(moving.traces);
  EXPECT_EQ(a.on.size(), 1u) << moving.traces;
  EXPECT_TRUE(a.off.empty()) << moving.traces;

  const CameraRun still = PlayCameraMovie(CameraMovie(kOnActivity, 24), "Still Camera=checkers-8:160x120@15",
                                          "frames 2\nsettings 1\nframes 24\n");
  ASSERT_EQ(still.result.code, 0) << still.result.err;
  const ActivityCalls b = ParseActivity(still.traces);
  // The first picture has nothing to compare with: it counts as activity.
  ASSERT_EQ(b.on.size(), 1u) << still.traces;
  // Must stop the test on failure, because the next lines index both lists.
  ASSERT_EQ(b.off.size(), 1u) << still.traces;
  // For example, active in frame 3 means inactive in frame 18 or 19.
  EXPECT_GE(b.off[0] - b.on[0], 15) << still.traces;
  EXPECT_LE(b.off[0] - b.on[0], 16) << still.traces;
  EXPECT_LE(b.lastLevel, 10) << still.traces;
}

TEST(CameraMovieTest, GetNamesAndSettingsAsScriptsSeeThem) {
  // Calls get() twice, then get("1") and get(5), and afterwards passes out-of-range settings to
  // the default camera.
  const std::string script = R"(
    Push "Camera"
    ReadVariable
    Push "names"
    ReadMember
    Trace
    Push "a", 0, "Camera"
    ReadVariable
    Push "get"
    CallMember
    WriteVariable
  )" + TraceMembers("default", "a", {"index", "name"}) + R"(
    Push 0, "Camera"
    ReadVariable
    Push "get"
    CallMember
    Push "a"
    ReadVariable
    Equals
    Trace
    Push "1", 1, "Camera"
    ReadVariable
    Push "get"
    CallMember
    Push "a"
    ReadVariable
    Equals
    Trace
    Push 5, 1, "Camera"
    ReadVariable
    Push "get"
    CallMember
    Trace
    Push "a"
    ReadVariable
    Push "width", 5
    WriteMember
    Push 30, 240, 320, 3, "a"
    ReadVariable
    Push "setMode"
    CallMember
    Drop
    Push 150, -5, 2, "a"
    ReadVariable
    Push "setQuality"
    CallMember
    Drop
    Push 0, 1, "a"
    ReadVariable
    Push "setKeyFrameInterval"
    CallMember
    Drop
    Push 70, 1, "a"
    ReadVariable
    Push "setMotionLevel"
    CallMember
    Drop
  )" + TraceMembers("mode", "a", {"width", "height", "fps", "bandwidth", "quality", "keyFrameInterval",
                                 "motionLevel", "motionTimeOut", "loopback"});
  test::TempUserFolders user;
  setenv("VXM_TEST_CAMERAS", "VFW Capture=red;USB Camera=green", 1);
  const RunResult r = PlayMovie(FrameScriptMovie(8, script));
  unsetenv("VXM_TEST_CAMERAS");
  // The default is the second camera, index 1. A repeated get() returns an equal object, get("1")
  // doesn't, and get(5) is null. setQuality(-5, 150) is clamped to 0 and 100, a key frame interval
  // of 0 becomes 1, and setMotionLevel(70) without a time-out gives 2000.
  EXPECT_EQ(TracesOf(r),
            "VFW Capture,USB Camera\n"
            "default 1 USB Camera\n"
            "true\n"
            "false\n"
            "null\n"
            "mode 320 240 30 0 100 1 70 2000 false\n")
      << r.err;
}

}  // namespace
}  // namespace vxm::tools
