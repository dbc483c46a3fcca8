// Cameras played through the platform's real capture pipeline, with test
// picture sources standing for the devices.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "media/capture/capture_binding.h"
#include "media/capture/capture_device.h"
#include "media/capture/capture_manager.h"

namespace vxm {
namespace {

// Waits (bounded) for a frame newer than `after`; copies its middle pixel.
bool WaitForFrame(CaptureDevice* device, uint32_t after, uint8_t pixel[3]) {
  for (int i = 0; i < 2000; ++i) {
    {
      BusyHold hold(device->busyGuard());
      if (hold.held() && device->frame() != nullptr && device->lastCaptureTime() != after) {
        const uint8_t* p = device->frame() +
                           (size_t(device->height() / 2) * size_t(device->width()) +
                            size_t(device->width() / 2)) * 3;
        std::copy(p, p + 3, pixel);
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(CapturePipelineTest, TestCameraCapturesAtTheNegotiatedMode) {
  setenv("VXM_TEST_CAMERAS", "Blue Camera=blue:640x480@30,320x240@30;Green Camera=green", 1);
  {
    CaptureManager manager;
    CaptureDevice* device = manager.FindDevice("0");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->binding()->GetFriendlyName(), "Blue Camera");
    ASSERT_NE(manager.FindDevice("1"), nullptr);
    EXPECT_EQ(manager.FindDevice("2"), nullptr);
    device->SetMode(160, 120, 15, true);
    ASSERT_NE(device->captureFormat(), nullptr);
    EXPECT_EQ(device->captureFormat()->width, 320);
    device->AddUser(1);
    ASSERT_TRUE(device->binding()->streaming());
    uint8_t pixel[3] = {};
    ASSERT_TRUE(WaitForFrame(device, 0, pixel));
    EXPECT_GT(pixel[0], 235);  // blue first
    EXPECT_LT(pixel[1], 16);
    EXPECT_LT(pixel[2], 16);

    // A new mode stops the stream; the next user starts it at the new one.
    device->SetMode(320, 240, 30, false);
    EXPECT_FALSE(device->binding()->streaming());
    device->AddUser(0);
    ASSERT_TRUE(device->binding()->streaming());
    EXPECT_EQ(device->width(), 320);
    ASSERT_TRUE(WaitForFrame(device, 0, pixel));
    device->AddUser(-1);
    EXPECT_FALSE(device->binding()->streaming());
  }
  unsetenv("VXM_TEST_CAMERAS");
}

}  // namespace
}  // namespace vxm
