/*
 * Checks camera capture against an in-memory back end: mode scoring and choice, cropping, pacing,
 * load control, user counting, rate metering and drawing. Device tests build a CaptureManager over
 * a FakeCaptureBackend, look a device up by its index string and push VideoSample pictures through
 * the device's binding. A stream is opened only after SetMode or the defaults have fixed a format
 * and AddUser has run. An accepted picture shows as a change in lastCaptureTime, so the clock has
 * to move between pictures. Clock and load values are globals that keep their values from test to
 * test.
 */
#include "media/capture/capture_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "media/capture/capture_binding.h"
#include "media/capture/capture_busy_guard.h"
#include "media/capture/capture_manager.h"
#include "tests/media/capture_test_backend.h"

namespace vxm {
namespace {

// Milliseconds handed out by VirtualNow. Nothing resets it between tests, so a test that depends
// on the time sets its own start value first.
uint32_t g_now = 1000;
uint32_t VirtualNow() { return g_now; }

uint32_t g_cpuPercent = 0;
uint64_t g_cpuTime = 0;
uint32_t g_cpuTicks = 1;
// Each reading is 10 ms later with the process busy for g_cpuPercent of it.
void FakeLoad(uint64_t* cpu, uint32_t* ticks) {
  g_cpuTicks += 10;
  // The busy time grows in proportion: at 80 % one reading adds 80000 units out of the 100000 that
  // passed, which is read back as a load of 80.
  g_cpuTime += uint64_t(g_cpuPercent) * 1000;  // 10 ms = 100000 units at 100 %
  *cpu = g_cpuTime;
  *ticks = g_cpuTicks;
}

class CaptureDeviceTest : public ::testing::Test {
 protected:
  // Adds a camera and builds a new manager, so that the device list is made from the cameras
  // present now. The lookup is for index "0", the first bindable camera, and not for the one just
  // added.
  CaptureDevice* MakeDevice(std::vector<VideoCaptureMode> modes, const char* name = "Camera") {
    backend.cameras.push_back({name, std::move(modes), true});
    manager = std::make_unique<CaptureManager>(&backend);
    CaptureDevice* device = manager->FindDevice("0");
    if (device != nullptr) device->SetClock(&VirtualNow);
    return device;
  }
  // Delivers a w x h picture whose every pixel is (b, g, r).
  bool Deliver(CaptureDevice* device, int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    std::vector<uint8_t> pixels(size_t(w) * h * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = b;
      pixels[i + 1] = g;
      pixels[i + 2] = r;
    }
    VideoSample sample{pixels.data(), pixels.size(), w, h, w * 3};
    // Acceptance is judged by the time stamp alone. A picture taken at the same clock value as the
    // last one would count as refused, so callers advance g_now after each delivery.
    int64_t before = device->lastCaptureTime();
    device->binding()->RenderSample(sample);
    return device->lastCaptureTime() != before;
  }

  // Declared before the manager so that it is destroyed after it: the manager holds a pointer to
  // the back end, and a fake stream lowers the back end's counter when it is deleted.
  FakeCaptureBackend backend;
  std::unique_ptr<CaptureManager> manager;
};

// The area score starts from the mode's cropped area as a percentage of the requested area.
// 640x480 against 160x120 gives 1600 and scores 1525; 176x144 is first cropped to 176x132, gives
// 121 and scores 21. A mode of exactly the requested area scores 0, and a lower score is a nearer
// mode.
TEST(CaptureModeScores, AreaAndRateScoresFollowTheirBands) {
  struct Case {
    int w, h, rate;
    CaptureRequest request;
    float area, rateScore;
  } cases[] = {
      {640, 480, 30, {160, 120, 15, true}, 1525, 0},
      {320, 240, 30, {160, 120, 15, true}, 325, 0},
      {160, 120, 5, {160, 120, 15, false}, 0, 100 - 100.0f * 5 / 15},
      {176, 144, 15, {160, 120, 15, false}, 100.0f * 176 * 132 / 19200 - 100, 0},
      {150, 113, 15, {160, 120, 15, false}, 88.28125f - 41, 0},  // 75 <= a < 100
      {80, 60, 15, {160, 120, 0, false}, 133 - 25, 100 - 1500},  // rate 0 counts as 1
  };
  for (const Case& c : cases) {
    CaptureMode m;
    m.width = c.w;
    m.height = c.h;
    m.rate = c.rate;
    EXPECT_NEAR(AreaScore(m, c.request), c.area, 0.01) << c.w << "x" << c.h;
    if (c.request.rate >= 1) {
      EXPECT_NEAR(RateScore(m, c.request), c.rateScore, 0.01);
    }
  }
  CaptureMode wide;
  wide.width = 176;
  wide.height = 144;
  // 176x144 is taller than 4:3, so the full width stays and the height is cut to 176 * 3 / 4 =
  // 132.
  CroppedSize crop = CropToAspect(wide, {160, 120, 15, false});
  EXPECT_EQ(crop.width, 176);
  EXPECT_EQ(crop.height, 132);
}

// The second case shows the trade between size and rate: with favorArea false, 176x144 at 15 fps
// misses the area by 21 but the rate by nothing, while 160x120 at 5 fps fits the area and misses
// the rate by about 67, so the larger mode wins. The resulting rate is the lower of the request
// and the mode: 30 asked of a 10 fps camera gives 10.
TEST_F(CaptureDeviceTest, SetModePicksTheNearestModeAndCropsTheFrame) {
  struct Case {
    std::vector<VideoCaptureMode> modes;
    int w, h;
    double fps;
    bool favorArea;
    int formatW, formatH, frameW, frameH;
    double gotFps;
  } cases[] = {
      {{RawMode(640, 480, 30), RawMode(320, 240, 30)}, 160, 120, 15, true, 320, 240, 160, 120, 15},
      {{RawMode(176, 144, 15), RawMode(160, 120, 5)}, 160, 120, 15, false, 176, 144, 160, 120, 15},
      {{RawMode(320, 240, 10)}, 320, 240, 30, true, 320, 240, 320, 240, 10},
      // A wide mode for a square request: the frame is the cropped part.
      {{RawMode(320, 240, 30)}, 400, 400, 15, true, 320, 240, 240, 240, 15},
  };
  for (const Case& c : cases) {
    // MakeDevice appends and then takes index "0", so without this the second case would still get
    // the first case's camera.
    backend.cameras.clear();
    CaptureDevice* device = MakeDevice(c.modes);
    ASSERT_NE(device, nullptr);
    uint32_t generation = device->modeGeneration();
    device->SetMode(c.w, c.h, c.fps, c.favorArea);
    // Compared with a reading taken just before the call, so the check does not rest on the
    // generation a new device starts with.
    EXPECT_EQ(device->modeGeneration(), generation + 1);
    ASSERT_NE(device->captureFormat(), nullptr);
    EXPECT_EQ(device->captureFormat()->width, c.formatW) << c.w << "x" << c.h;
    EXPECT_EQ(device->captureFormat()->height, c.formatH);
    EXPECT_EQ(device->width(), c.frameW);
    EXPECT_EQ(device->height(), c.frameH);
    EXPECT_DOUBLE_EQ(device->fps(), c.gotFps);
    // currentFps is the rate after load control. A new mode starts it at the full rate, and
    // process load may lower it later.
    EXPECT_DOUBLE_EQ(device->currentFps(), c.gotFps);
  }
}

TEST_F(CaptureDeviceTest, DefaultsAndSettingClamps) {
  CaptureDevice* device = MakeDevice({RawMode(320, 240, 30)});
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->index(), "0");
  EXPECT_EQ(device->width(), 160);
  EXPECT_EQ(device->height(), 120);
  EXPECT_DOUBLE_EQ(device->fps(), 15);
  EXPECT_TRUE(device->favorArea());
  // A reference and not a copy, so the checks after each setter below see the device's present
  // values.
  const CaptureSettings& s = device->settings();
  EXPECT_EQ(s.bandwidth, 16384);
  EXPECT_EQ(s.quality, 0);
  EXPECT_EQ(s.motionLevel, 50);
  EXPECT_EQ(s.motionTimeout, 2000);
  EXPECT_EQ(s.keyFrameInterval, 15);
  EXPECT_EQ(s.loopback, 0u);
  // Creating a device does not open the camera; that waits for a user.
  EXPECT_FALSE(device->binding()->sourceOpen());

  device->SetQuality(0, 0);  // both zero: nothing changes
  EXPECT_EQ(s.bandwidth, 16384);
  // Only the pair 0, 0 is ignored. Otherwise each value is clamped on its own: -5 becomes 0 and
  // 150 becomes 100.
  device->SetQuality(-5, 150);
  EXPECT_EQ(s.bandwidth, 0);
  EXPECT_EQ(s.quality, 100);
  device->SetQuality(8000, -3);
  EXPECT_EQ(s.bandwidth, 8000);
  EXPECT_EQ(s.quality, 0);

  // The level is held to 0..100. A timeout of -1 gives 2000, which here is both the default and
  // the value already stored, while -10 gives 0. 0x7FFFFFFF also gives 0, but one less is stored
  // unchanged. The rows run in order on one device, so each starts from the settings the previous
  // row left.
  struct Motion {
    int level, timeout, wantLevel, wantTimeout;
  } motions[] = {{70, -1, 70, 2000},  {70, -10, 70, 0},  {-4, 500, 0, 500},
                 {130, 0x7FFFFFFF, 100, 0}, {50, 0x7FFFFFFE, 50, 0x7FFFFFFE}};
  for (const Motion& m : motions) {
    device->SetMotionLevel(m.level, m.timeout);
    EXPECT_EQ(s.motionLevel, m.wantLevel);
    EXPECT_EQ(s.motionTimeout, m.wantTimeout);
  }
  // The interval is held to 1..48, both ends included.
  struct Interval {
    int asked, stored;
  } intervals[] = {{0, 1}, {100, 48}, {-7, 1}, {15, 15}, {48, 48}};
  for (const Interval& i : intervals) {
    device->SetKeyFrameInterval(i.asked);
    EXPECT_EQ(s.keyFrameInterval, i.stored);
  }
  device->SetMode(0, -5, -1, false);  // sizes to 1, rate to 0
  EXPECT_EQ(device->width(), 1);
  EXPECT_EQ(device->height(), 1);
  EXPECT_DOUBLE_EQ(device->fps(), 0);
  device->SetMode(20000, 20000, 1e9, false);
  EXPECT_EQ(device->width(), 240);  // the 320x240 mode cropped square
  EXPECT_DOUBLE_EQ(device->fps(), 30);
}

TEST_F(CaptureDeviceTest, ModeListKeepsRgb24DuplicatesAndAddsTheDvSizes) {
  // The three 320x240 modes at 30 fps differ only in format and collapse into one entry. BGR
  // stands between the others, so it has to displace the earlier YUY2 and also hold its place
  // against the later I420.
  CaptureDevice* device = MakeDevice({RawMode(320, 240, 30, "YUY2"), RawMode(320, 240, 30, "BGR"),
                                      RawMode(320, 240, 30, "I420"), RawMode(160, 120, 15)});
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->modes().size(), 2u);
  EXPECT_EQ(device->modes()[0].width, 160);  // newest first
  EXPECT_EQ(device->modes()[1].native.format, "BGR");

  backend.cameras.clear();
  VideoCaptureMode dv = RawMode(720, 480, 30);
  dv.mediaType = "video/x-dv";
  dv.format.clear();
  device = MakeDevice({dv});
  ASSERT_NE(device, nullptr);
  // Columns are width, height and dvResolution, in the order the list returns them. The smallest
  // width is 88 and not 720 / 8 = 90, so the sizes can't be derived by halving.
  const int sizes[][3] = {{88, 60, 1003}, {180, 120, 1002}, {360, 240, 1001}, {720, 480, 1000}};
  ASSERT_EQ(device->modes().size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(device->modes()[size_t(i)].width, sizes[i][0]);
    EXPECT_EQ(device->modes()[size_t(i)].height, sizes[i][1]);
    EXPECT_EQ(device->modes()[size_t(i)].dvResolution, sizes[i][2]);
    EXPECT_EQ(device->modes()[size_t(i)].rate, 30);
  }
  // 180x120 cropped to 4:3 is exactly 160x120, so it fits the requested area fully, while 88x60
  // would be far too small.
  device->SetMode(160, 120, 15, true);
  ASSERT_NE(device->captureFormat(), nullptr);
  EXPECT_EQ(device->captureFormat()->dvResolution, 1002);
  EXPECT_EQ(device->captureFormat()->width, 180);
  device->AddUser(1);
  ASSERT_EQ(backend.opened.size(), 1u);
  // The decoder's quarter size from the camera's own DV stream.
  EXPECT_EQ(backend.opened[0].mode.mediaType, "video/x-dv");
  EXPECT_EQ(backend.opened[0].mode.width, 720);
  EXPECT_EQ(backend.opened[0].width, 180);
  EXPECT_EQ(backend.opened[0].height, 120);
}

TEST_F(CaptureDeviceTest, ScalingDeviceIsAskedForTheRequestAtItsOwnAspect) {
  VideoCaptureMode scaling = RawMode(640, 480, 30);
  // The limits and steps describe a camera that can resize its own output, so the format may be a
  // size that is not in the mode list.
  scaling.minWidth = 16;
  scaling.maxWidth = 640;
  scaling.minHeight = 16;
  scaling.maxHeight = 480;
  scaling.granularityX = 8;
  scaling.granularityY = 8;
  CaptureDevice* device = MakeDevice({scaling});
  ASSERT_NE(device, nullptr);
  // The factors are fx = 640 / 200 = 3.2 and fy = 480 / 100 = 4.8. Using the smaller one for both
  // directions gives a picture that covers the request in width and height.
  device->SetMode(200, 100, 15, true);
  const CaptureMode* format = device->captureFormat();
  ASSERT_NE(format, nullptr);
  EXPECT_TRUE(format->resized);
  // fx 3.2 < fy 4.8: the height grows to 480 / 3.2 = 150 at the device's
  // aspect, then rounds up to its granularity of 8.
  EXPECT_EQ(format->width, 200);
  EXPECT_EQ(format->height, 152);
  EXPECT_EQ(format->native.width, 200);
  EXPECT_EQ(format->native.height, 152);
  // The frame keeps the requested 200x100; the extra 52 rows of the 200x152 picture are cropped
  // away.
  EXPECT_EQ(device->width(), 200);
  EXPECT_EQ(device->height(), 100);
}

TEST_F(CaptureDeviceTest, CopyTakesTheCentredWindowUprightAndRefusesShortPictures) {
  CaptureDevice* device = MakeDevice({RawMode(640, 480, 30), RawMode(320, 240, 30)});
  ASSERT_NE(device, nullptr);
  device->AddUser(1);
  ASSERT_TRUE(device->capturing());
  ASSERT_EQ(backend.liveStreams, 1);
  ASSERT_EQ(backend.opened.back().width, 320);
  // Pixel (x, y) of the 320x240 picture holds x in blue and y in green.
  std::vector<uint8_t> pixels(320 * 240 * 3);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // The cast wraps from x = 256 on, but the window read below spans x 80 to 239, where each
      // column still has its own value.
      pixels[size_t(y * 320 + x) * 3] = uint8_t(x);
      pixels[size_t(y * 320 + x) * 3 + 1] = uint8_t(y);
      pixels[size_t(y * 320 + x) * 3 + 2] = 7;
    }
  g_now = 5000;
  VideoSample sample{pixels.data(), pixels.size(), 320, 240, 320 * 3};
  device->binding()->RenderSample(sample);
  ASSERT_EQ(device->lastCaptureTime(), 5000u);
  const uint8_t* frame = device->frame();
  ASSERT_NE(frame, nullptr);
  // Stored bottom-up: the last stored row is the picture's row 60.
  const uint8_t* topRow = frame + size_t(119) * 160 * 3;
  // The default 160x120 frame is centred in 320x240, so its left edge is (320 - 160) / 2 = 80 and
  // its top edge (240 - 120) / 2 = 60.
  EXPECT_EQ(topRow[0], 80);
  EXPECT_EQ(topRow[1], 60);
  const uint8_t* bottomRow = frame;
  // The first stored row is the window's last: picture row 60 + 119 = 179, ending at column 80 +
  // 159 = 239.
  EXPECT_EQ(bottomRow[159 * 3], 239);
  EXPECT_EQ(bottomRow[159 * 3 + 1], 179);

  // Pictures that do not hold the window are skipped whole.
  struct Bad {
    // In turn: narrower than the 160 wide window, lower than its 120 rows, one byte short of the
    // full picture, and a stride of 900 below the 960 bytes that 320 pixels take.
    int w, h, stride;
    size_t size;
  } bad[] = {{100, 240, 300, 100 * 240 * 3},
             {320, 100, 960, 320 * 100 * 3},
             {320, 240, 960, 320 * 240 * 3 - 1},
             {320, 240, 900, 320 * 240 * 3}};
  for (const Bad& b : bad) {
    // A full second passes before each bad picture, so a refusal can't come from the pacing of
    // frames.
    g_now += 1000;
    VideoSample s{pixels.data(), b.size, b.w, b.h, b.stride};
    device->binding()->RenderSample(s);
    EXPECT_EQ(device->lastCaptureTime(), 5000u) << b.w << "x" << b.h;
  }
  device->AddUser(-1);
  EXPECT_FALSE(device->capturing());
  EXPECT_EQ(backend.liveStreams, 0);
  // Once the last user has left there is no frame, so readers have to fetch the pointer anew and
  // test it for null.
  EXPECT_EQ(device->frame(), nullptr);
}

TEST_F(CaptureDeviceTest, CapturePacesFramesToTheRate) {
  CaptureDevice* device = MakeDevice({RawMode(160, 120, 30)});
  ASSERT_NE(device, nullptr);
  device->SetMode(160, 120, 10, true);  // 100 ms apart
  manager->SetCpuReader(&FakeLoad);  // an idle machine: the rate stays
  g_cpuPercent = 0;
  device->AddUser(1);
  int taken = 0;
  g_now = 20000;
  // Samples every 25 ms for two seconds: about ten a second get through.
  for (int i = 0; i < 80; ++i, g_now += 25)
    if (Deliver(device, 160, 120, 1, 2, 3)) ++taken;
  EXPECT_GE(taken, 19);
  EXPECT_LE(taken, 22);
  device->AddUser(-1);
}

// Atomic because the streaming thread advances it while the window thread is running.
std::atomic<uint32_t> g_streamNow{1000};
uint32_t StreamNow() { return g_streamNow.load(); }

// The streaming thread delivers pictures of two alternating colours while the
// window thread reads the device's frame under the busy guard, as a camera
// does each frame: whichever side finds the guard taken skips its turn, and
// every frame the window thread reads is one whole picture.
TEST_F(CaptureDeviceTest, FramesCrossFromTheStreamingThreadWhole) {
  CaptureDevice* device = MakeDevice({RawMode(160, 120, 30)});
  ASSERT_NE(device, nullptr);
  device->SetClock(&StreamNow);
  device->SetMode(160, 120, 30, true);
  device->AddUser(1);
  ASSERT_TRUE(device->capturing());
  // Frames count only once the time differs from this value, so the buffer's content before the
  // first picture is not judged.
  const uint32_t before = device->lastCaptureTime();
  std::atomic<bool> done{false};
  std::atomic<int> checked{0};
  std::thread streaming([&] {
    std::vector<uint8_t> pixels(size_t(160) * 120 * 3);
    // On a loaded machine the reader may not run before 400 frames are through: go on
    // until it has checked a few, within a bound.
    for (int i = 0; i < 400 || (checked.load() < 20 && i < 100000); ++i) {
      std::fill(pixels.begin(), pixels.end(), uint8_t(i % 2 == 0 ? 40 : 200));
      VideoSample sample{pixels.data(), pixels.size(), 160, 120, 160 * 3};
      // 40 ms is longer than the 33.3 ms between frames at 30 fps, so each picture is due at the
      // full rate.
      g_streamNow += 40;
      device->binding()->RenderSample(sample);
      std::this_thread::yield();
    }
    done = true;
  });
  int whole = 0, torn = 0;
  while (!done.load()) {
    {
      BusyHold guard(device->busyGuard());
      const uint8_t* frame = device->frame();
      // The pointer may be fetched without the guard, but its bytes are read only when held() is
      // true; otherwise the streaming thread could be writing them.
      if (guard.held() && frame != nullptr && device->lastCaptureTime() != before) {
        const uint8_t first = frame[0];
        // Each picture is a single value throughout, so a frame mixed from two pictures would hold
        // both 40 and 200.
        const bool one = (first == 40 || first == 200) &&
                         std::all_of(frame, frame + size_t(160) * 120 * 3, [&](uint8_t b) { return b == first; });
        (one ? whole : torn) += 1;
        checked.fetch_add(1);
      }
    }
    // Runs after the inner scope has released the guard. Yielding while holding it would make the
    // streaming thread skip its pictures.
    std::this_thread::yield();
  }
  streaming.join();
  EXPECT_EQ(torn, 0);
  // Without this the test would also pass when no frame was ever read.
  EXPECT_GT(whole, 0);
  EXPECT_NE(device->lastCaptureTime(), before);
  device->AddUser(-1);
}

TEST_F(CaptureDeviceTest, CaptureRateFollowsTheProcessLoad) {
  CaptureDevice* device = MakeDevice({RawMode(160, 120, 30)});
  ASSERT_NE(device, nullptr);
  manager->SetCpuReader(&FakeLoad);
  device->AddUser(1);
  g_cpuPercent = 90;
  g_now = 40000;
  // Going from 15 to 5 takes 20 steps of 0.5, yet only about six frames are due in these 400 ms.
  // The load is therefore sampled for each delivered picture, including those that pacing skips.
  for (int i = 0; i < 40; ++i, g_now += 10) Deliver(device, 160, 120, 0, 0, 0);
  EXPECT_DOUBLE_EQ(device->currentFps(), 5.0);  // 15 down by 0.5 a sample, not below 5
  g_cpuPercent = 20;
  // The load is an average over four samples, so it falls in steps, 90, 72.5, 55, 37.5, 20, and
  // the rate recovers only after a few deliveries.
  for (int i = 0; i < 6; ++i, g_now += 10) Deliver(device, 160, 120, 0, 0, 0);
  EXPECT_GT(device->currentFps(), 5.0);
  for (int i = 0; i < 40; ++i, g_now += 10) Deliver(device, 160, 120, 0, 0, 0);
  // Recovery stops at the requested rate.
  EXPECT_DOUBLE_EQ(device->currentFps(), 15.0);
  manager->SetCpuReader(nullptr);
  device->AddUser(-1);
}

TEST_F(CaptureDeviceTest, SetModeStopsCaptureUntilTheNextUser) {
  CaptureDevice* device = MakeDevice({RawMode(320, 240, 30)});
  ASSERT_NE(device, nullptr);
  device->AddUser(1);
  ASSERT_TRUE(device->capturing());
  device->SetMode(320, 240, 30, false);
  EXPECT_FALSE(device->capturing());
  EXPECT_EQ(backend.liveStreams, 0);
  // The user from before SetMode is still counted. Adding zero leaves the count at 1 but starts
  // the stream again, so the single AddUser(-1) below ends at 0.
  device->AddUser(0);
  EXPECT_TRUE(device->capturing());
  EXPECT_EQ(backend.opened.back().width, 320);
  device->AddUser(-1);
  EXPECT_EQ(device->users(), 0);
  EXPECT_EQ(backend.liveStreams, 0);
}

TEST_F(CaptureDeviceTest, DeviceWithoutModesOnlyCountsUsers) {
  CaptureDevice* device = MakeDevice({});
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->captureFormat(), nullptr);
  // With no format to open, the user is counted and no stream is requested.
  device->AddUser(1);
  EXPECT_EQ(device->users(), 1);
  EXPECT_FALSE(device->capturing());
  EXPECT_TRUE(backend.opened.empty());
  device->AddUser(-1);
}

TEST(CaptureManagerTest, UnbindableDevicesGetNoIndex) {
  FakeCaptureBackend backend;
  backend.cameras = {{"First", {RawMode(320, 240, 30)}, true},
                     {"Broken", {RawMode(320, 240, 30)}, false},
                     {"Third", {RawMode(320, 240, 30)}, true}};
  CaptureManager manager(&backend);
  // The first lookup builds the device list. Indices count only cameras that bind, so "Third", at
  // back end position 2, becomes device "1" and "2" finds nothing.
  EXPECT_EQ(manager.FindDevice("2"), nullptr);
  EXPECT_EQ(manager.createdCount(), 2);
  CaptureDevice* first = manager.FindDevice("0");
  CaptureDevice* second = manager.FindDevice("1");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->binding()->GetFriendlyName(), "First");
  EXPECT_EQ(second->binding()->GetFriendlyName(), "Third");
  EXPECT_EQ(manager.FindDevice("999999"), nullptr);
  EXPECT_EQ(backend.refreshes, 1);  // enumerated once devices exist
}

TEST(CaptureManagerTest, NoDevicesMeansNoCameraAndAnotherLookLater) {
  FakeCaptureBackend backend;
  CaptureManager manager(&backend);
  EXPECT_EQ(manager.FindDevice("0"), nullptr);
  // An empty result is not kept: the next lookup asks the back end again and finds the camera that
  // has since appeared.
  backend.cameras = {{"Late", {RawMode(160, 120, 15)}, true}};
  EXPECT_NE(manager.FindDevice("0"), nullptr);
}

TEST(CaptureManagerTest, LoadIsTheAverageOfFourSamples) {
  FakeCaptureBackend backend;
  CaptureManager manager(&backend);
  manager.SetCpuReader(&FakeLoad);
  // Other tests leave these counters advanced, so they are put back to their initial values here.
  g_cpuTime = 0;
  g_cpuTicks = 1;
  g_cpuPercent = 80;
  manager.GetCpuUsage();  // the first reading has no previous one
  for (int i = 0; i < 4; ++i) manager.GetCpuUsage();
  EXPECT_EQ(manager.GetCpuUsage(), 80);
  g_cpuPercent = 40;
  // Each call takes one new reading and drops the oldest of four: (80 * 3 + 40) / 4 = 70, then 60,
  // 50 and 40.
  EXPECT_EQ(manager.GetCpuUsage(), 70);
  EXPECT_EQ(manager.GetCpuUsage(), 60);
  EXPECT_EQ(manager.GetCpuUsage(), 50);
  EXPECT_EQ(manager.GetCpuUsage(), 40);
}

TEST(FrameRateMeterTest, RatesOverTheKeptSamples) {
  FrameRateMeter meter;
  // Start values other than 0 show that GetRates writes both results even when it has no samples.
  double count = -1, value = -1;
  meter.GetRates(&count, &value);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(value, 0);
  meter.Record(1, 10, 100);
  meter.Record(1, 10, 100);  // same millisecond: no time yet
  meter.GetRates(&count, &value);
  EXPECT_EQ(count, 0);
  for (uint32_t t = 200; t <= 3000; t += 100) meter.Record(500, 10, t);
  EXPECT_EQ(meter.samples(), 10);  // about a second's worth at 10 per second
  meter.GetRates(&count, &value);
  // Ten samples 100 ms apart span 900 ms. Nine intervals in that time make 10 per second, whereas
  // dividing all ten samples by it would give 11.1.
  EXPECT_DOUBLE_EQ(count, 10);
  EXPECT_DOUBLE_EQ(value, 5000);
}

TEST(CaptureFrameDrawingTest, BottomUpFramesDrawUprightAndOpaque) {
  const uint8_t frame[2 * 2 * 3] = {1, 2, 3, 4, 5, 6,  // bottom row
                                    7, 8, 9, 10, 11, 12};
  uint32_t pixels[3 * 2] = {};
  // The last argument is the target's row length in pixels. It is one more than the frame's width,
  // so the third pixel of a row has to stay untouched.
  CaptureBinding::DrawFrame(frame, 2, 2, pixels, 3);
  // The second stored row is the top one. Its bytes 7, 8, 9 are blue, green and red, packed as
  // 0xFFRRGGBB.
  EXPECT_EQ(pixels[0], 0xFF090807u);
  EXPECT_EQ(pixels[1], 0xFF0C0B0Au);
  EXPECT_EQ(pixels[2], 0u);  // beyond the row
  EXPECT_EQ(pixels[3], 0xFF030201u);
  EXPECT_EQ(pixels[4], 0xFF060504u);
}

}  // namespace
}  // namespace vxm
