/*
 * Runs the capture backend against test cameras described in an environment variable, from listing
 * devices and modes to receiving pictures. The fixture sets the variable and refreshes the
 * backend, and removes both again afterwards. In the stream test OnSample stores facts about the
 * first picture in a Received object, and the test thread waits for three pictures, checks them,
 * stops the stream and makes sure the count stands still.
 */
#include "platform/capture/video_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace vxm {
namespace {

// Shared between the capture callback and the test thread; count and the facts about the first
// picture are read under the lock once a stream runs.
struct Received {
  std::mutex lock;
  std::condition_variable arrived;
  int count = 0;
  VideoSample first;
  uint8_t firstPixel[3] = {};
  bool complete = false;  // the first picture held all its rows
};

void OnSample(void* user, const VideoSample& sample) {
  auto* r = static_cast<Received*>(user);
  std::lock_guard<std::mutex> hold(r->lock);
  if (r->count++ == 0) {
    r->first = sample;
    // The pixel is copied inside the callback, and the test does not follow first.data later. For
    // 176x144 with a stride of 528 the middle pixel lies at 72 * 528 + 88 * 3 = 38280.
    const uint8_t* middle = sample.data + size_t(sample.height / 2) * size_t(sample.stride) +
                            size_t(sample.width / 2) * 3;
    std::copy(middle, middle + 3, r->firstPixel);
    r->complete = size_t(sample.stride) * size_t(sample.height) <= sample.size;
  }
  r->arrived.notify_all();
}

class VideoCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before Refresh, which builds the device list from it. The second camera names
    // no modes and so gets the default ones.
    setenv("VXM_TEST_CAMERAS", "Red Camera=red:320x240@30,160x120@15;Ball Camera=ball", 1);
    backend = GetVideoCaptureBackend();
    ASSERT_EQ(backend->Refresh(), 2);
  }
  void TearDown() override {
    // The refresh after the removal makes the backend drop the test cameras, so they do not linger
    // for later tests.
    unsetenv("VXM_TEST_CAMERAS");
    backend->Refresh();
  }
  VideoCaptureBackend* backend = nullptr;
};

TEST_F(VideoCaptureTest, TestDevicesHaveNamesAndModes) {
  std::string name;
  ASSERT_TRUE(backend->FriendlyName(0, &name));
  EXPECT_EQ(name, "Red Camera");
  ASSERT_TRUE(backend->FriendlyName(1, &name));
  EXPECT_EQ(name, "Ball Camera");
  EXPECT_FALSE(backend->FriendlyName(2, &name));
  EXPECT_TRUE(backend->Bind(0));
  EXPECT_FALSE(backend->Bind(5));
  std::vector<VideoCaptureMode> modes;
  ASSERT_TRUE(backend->Modes(0, &modes));
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].width, 320);
  EXPECT_EQ(modes[1].height, 120);
  EXPECT_EQ(modes[1].rateNumerator, 15);
  ASSERT_TRUE(backend->Modes(1, &modes));
  EXPECT_EQ(modes.size(), 3u);  // the default list
}

TEST_F(VideoCaptureTest, StreamDeliversConvertedPicturesOfTheAskedSize) {
  std::vector<VideoCaptureMode> modes;
  ASSERT_TRUE(backend->Modes(0, &modes));
  // Declared before the stream and therefore destroyed after it, so the callback's pointer stays
  // valid for as long as the stream exists.
  auto received = std::make_unique<Received>();
  // The size asked for differs from the camera's 320x240 mode, so the picture must be scaled on
  // its way.
  std::unique_ptr<VideoCaptureStream> stream(
      backend->OpenStream(0, modes[0], 176, 144, &OnSample, received.get()));
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->Run(5000));
  {
    std::unique_lock<std::mutex> hold(received->lock);
    // Waiting releases the lock, which OnSample needs to count a picture.
    received->arrived.wait_for(hold, std::chrono::seconds(20),
                               [&] { return received->count >= 3; });
    ASSERT_GE(received->count, 3);
    EXPECT_EQ(received->first.width, 176);
    EXPECT_EQ(received->first.height, 144);
    EXPECT_EQ(received->first.stride, 528);
    EXPECT_TRUE(received->complete);
    // The red test picture, blue first.
    EXPECT_LT(received->firstPixel[0], 16);
    EXPECT_LT(received->firstPixel[1], 16);
    EXPECT_GT(received->firstPixel[2], 235);
  }
  // The lock is free again by now; if Stop waits for a running callback, that callback can still
  // take it and finish.
  stream->Stop();
  int after;
  {
    std::lock_guard<std::mutex> hold(received->lock);
    after = received->count;
  }
  // At 30 pictures a second this spans about three, enough for a stream that still runs to show
  // itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::lock_guard<std::mutex> hold(received->lock);
  EXPECT_EQ(received->count, after);  // nothing arrives once stopped
}

TEST_F(VideoCaptureTest, ImpossibleSizesOpenNoStream) {
  std::vector<VideoCaptureMode> modes;
  ASSERT_TRUE(backend->Modes(0, &modes));
  Received received;
  // A zero width and a device index beyond the two cameras both give a null stream.
  EXPECT_EQ(backend->OpenStream(0, modes[0], 0, 120, &OnSample, &received), nullptr);
  EXPECT_EQ(backend->OpenStream(7, modes[0], 160, 120, &OnSample, &received), nullptr);
}

}  // namespace
}  // namespace vxm
