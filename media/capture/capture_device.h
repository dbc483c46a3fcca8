// One video input device: the capture settings scripts give it, the native
// mode chosen for the asked size and rate, its users, and the newest frame
// (24-bit, blue first, rows bottom-up), copied in on the capture stream's
// thread at a paced, load-adaptive rate and read on the window thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/capture/capture_busy_guard.h"
#include "media/capture/capture_mode.h"
#include "media/capture/frame_rate_meter.h"

namespace vxm {

class CaptureBinding;

// What the encoders read of a device, in this order.
struct CaptureSettings {
  int32_t keyFrameInterval = 15;
  int32_t bandwidth = 16384;
  int32_t motionLevel = 50;
  int32_t motionTimeout = 2000;
  int32_t quality = 0;
  uint32_t loopback = 0;
};

class CaptureDevice {
 public:
  using Clock = uint32_t (*)();

  CaptureDevice(std::string index, CaptureBinding* binding);
  ~CaptureDevice();
  CaptureDevice(const CaptureDevice&) = delete;
  CaptureDevice& operator=(const CaptureDevice&) = delete;

  // Guards the settings and the mode (re-entrant).
  std::recursive_mutex& lock() { return lock_; }
  // The only exclusion around the frame, its pointer and the current rate.
  CaptureBusyGuard& busyGuard() { return busy_; }

  void SetDefaults();
  void SetKeyFrameInterval(int32_t n);
  void SetQuality(int32_t bandwidth, int32_t quality);
  void SetMotionLevel(int32_t level, int32_t timeout);
  void SetLoopback(bool on);
  void SetMode(int32_t width, int32_t height, double fps, bool favorArea);
  // +1 when a camera starts using the device, -1 when it stops, 0 to check.
  void AddUser(int delta);
  // On the capture thread, for every delivered sample.
  bool Capture(bool adapt);

  const std::string& index() const { return index_; }
  const CaptureSettings& settings() const { return settings_; }
  CaptureSettings* mutableSettings() { return &settings_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  double fps() const { return fps_; }
  double currentFps() const { return currentFps_; }
  bool favorArea() const { return favorArea_; }
  uint32_t modeGeneration() const { return modeGeneration_; }
  int32_t users() const { return users_; }
  bool capturing() const { return capturing_; }
  uint32_t lastCaptureTime() const { return lastCaptureTime_; }
  const uint8_t* frame() const { return frame_; }
  uint8_t trailerByte() const { return trailerByte_; }
  const std::vector<CaptureMode>& modes() const { return modes_; }
  const CaptureMode* captureFormat() const { return hasFormat_ ? &format_ : nullptr; }
  CaptureBinding* binding() const { return binding_; }

  // Tests run the pacing on their own clock.
  void SetClock(Clock clock) { clock_ = clock; }

 private:
  void StartBuffers();
  void StopCapture();

  std::recursive_mutex lock_;
  std::string index_;
  bool capturing_ = false;
  CaptureSettings settings_;
  uint8_t trailerByte_ = 2;
  int32_t users_ = 0;
  uint32_t modeGeneration_ = 0;
  std::vector<CaptureMode> modes_;
  CaptureMode format_;
  bool hasFormat_ = false;
  int32_t width_ = 0, height_ = 0;
  double fps_ = 0;
  bool favorArea_ = false;
  double currentFps_ = 0;
  FrameRateMeter pacing_;
  uint32_t lastCaptureTime_ = 0;
  uint8_t* frame_ = nullptr;
  CaptureBusyGuard busy_;
  CaptureBinding* binding_;
  Clock clock_;
};

}  // namespace vxm
