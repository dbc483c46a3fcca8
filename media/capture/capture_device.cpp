/*
 * Chooses one native mode for the size and rate a script asks for, runs the capture stream while
 * the device has users, and takes paced copies of its pictures. SetMode settles the format,
 * AddUser starts and stops the stream on it, and Capture fills the frame from the capture thread.
 * lock_ covers settings and mode, while busy_ alone covers the frame, so the capture thread never
 * waits for a caller.
 */
#include "media/capture/capture_device.h"

#include <cmath>
#include <new>

#include "media/capture/capture_binding.h"
#include "platform/system/clock.h"

namespace vxm {

CaptureDevice::CaptureDevice(std::string index, CaptureBinding* binding)
    : index_(std::move(index)), binding_(binding), clock_(&timeGetTime) {}

CaptureDevice::~CaptureDevice() {
  if (capturing_) {
    capturing_ = false;
    StopCapture();
  }
  delete[] frame_;
}

void CaptureDevice::SetDefaults() {
  SetMode(160, 120, 15.0, true);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  settings_.bandwidth = 16384;
  settings_.quality = 0;
  SetMotionLevel(50, 2000);
  SetKeyFrameInterval(15);
  settings_.loopback = 0;
  // AddUser opens the source again when capture starts.
  if (binding_ != nullptr) binding_->CloseSource();
}

void CaptureDevice::SetKeyFrameInterval(int32_t n) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  settings_.keyFrameInterval = n < 1 ? 1 : n > 48 ? 48 : n;
}

void CaptureDevice::SetQuality(int32_t bandwidth, int32_t quality) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (bandwidth < 0) bandwidth = 0;
  quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
  // Zero for both would leave the encoder neither a byte budget nor a quality, so the old pair
  // stays.
  if (bandwidth == 0 && quality == 0) return;
  settings_.bandwidth = bandwidth;
  settings_.quality = quality;
}

void CaptureDevice::SetMotionLevel(int32_t level, int32_t timeout) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  settings_.motionLevel = level < 0 ? 0 : level > 100 ? 100 : level;
  // -1 asks for the default of 2000; other negative values become 0.
  if (timeout == -1) timeout = 2000;
  settings_.motionTimeout = timeout < 0 || timeout > 0x7FFFFFFE ? 0 : timeout;
}

void CaptureDevice::SetLoopback(bool on) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  settings_.loopback = on ? 1 : 0;
}

void CaptureDevice::SetMode(int32_t width, int32_t height, double fps, bool favorArea) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The stream and the frame buffer still have the old format. users_ is kept, so the next
  // AddUser, even with 0, starts capture again in the new mode.
  if (capturing_) {
    capturing_ = false;
    StopCapture();
    if (binding_ != nullptr) binding_->CloseSource();
  }
  ++modeGeneration_;
  BusyHold guard(busy_);
  if (!guard.held()) return;
  width = width < 1 ? 1 : width > 10000 ? 10000 : width;
  height = height < 1 ? 1 : height > 10000 ? 10000 : height;
  if (!(fps >= 0)) fps = 0;  // NaN too
  if (fps > 10000) fps = 10000;
  CaptureRequest request{width, height, int32_t(fps + 0.5), favorArea};
  if (modes_.empty() && binding_ != nullptr) binding_->EnumerateModes(&modes_);
  if (modes_.empty()) return;

  // The list is cached between calls and still carries the marks of the last choice.
  for (CaptureMode& m : modes_) m.excluded = false;
  const CaptureMode* best = nullptr;
  // The passes alternate between the two scores, the favored one first. Two coarse passes drop
  // only clearly unfit modes, the third keeps the best by the favored score, and the last settles
  // ties by the other. For 160x120 at 15 favoring area, 320x240 falls in pass 0 (score 325),
  // 160x120 at 10 in pass 1 (33), and 176x144 at 15 in pass 2 (21 against 0 for 160x120 at 15).
  for (int pass = 0; pass < 4; ++pass) {
    const bool byRate = ((pass % 2) == 0) != favorArea;
    auto score = [&](const CaptureMode& m) {
      return byRate ? RateScore(m, request) : AreaScore(m, request);
    };
    best = nullptr;
    float bestScore = 0;
    for (const CaptureMode& m : modes_) {
      if (m.excluded) continue;
      const float s = score(m);
      if (best == nullptr || s < bestScore) {
        best = &m;
        bestScore = s;
      }
    }
    if (best == nullptr) break;
    if (pass < 2) {
      // The floors keep near misses in play: 20 admits modes with at least 80 percent of the asked
      // rate, 58 admits crops of 100 to 133 percent of the asked area.
      const float floor = byRate ? 20.0f : 58.0f;
      if (bestScore < floor) bestScore = floor;
    }
    if (pass < 3)
      for (CaptureMode& m : modes_)
        if (!m.excluded && score(m) > bestScore + 0.001f) m.excluded = true;
  }
  const CaptureMode& chosen = best != nullptr ? *best : modes_.front();

  const CroppedSize crop = CropToAspect(chosen, request);
  int32_t frameWidth = crop.width, frameHeight = crop.height;
  // A frame is never larger than its source: 320x240 asked for 160x120 gives 160x120, but asked
  // for 640x480 it stays 320x240.
  if (crop.width > request.width) {
    frameWidth = request.width;
    frameHeight = request.height;
  }
  favorArea_ = favorArea;
  fps_ = fps < chosen.rate ? fps : double(chosen.rate);
  currentFps_ = fps_;
  format_ = binding_ != nullptr ? binding_->MakeCaptureFormat(chosen, frameWidth, frameHeight)
                                : chosen;
  hasFormat_ = true;
  width_ = frameWidth;
  height_ = frameHeight;
  pacing_.Clear();
}

void CaptureDevice::AddUser(int delta) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  users_ += delta;
  if (modes_.empty()) return;
  if (users_ >= 1 && !capturing_) {
    if (binding_ != nullptr) binding_->OpenSource();
    StartBuffers();
    capturing_ = true;
  } else if (users_ < 1 && capturing_) {
    capturing_ = false;
    StopCapture();
    if (binding_ != nullptr) binding_->CloseSource();
  }
}

void CaptureDevice::StartBuffers() {
  pacing_.Clear();
  {
    // The buffer must exist before streaming starts, because Capture copies nothing without one.
    // It is zeroed, so it reads as black until the first copy.
    BusyHold guard(busy_);
    if (guard.held()) {
      delete[] frame_;
      const size_t bytes = size_t(width_) * size_t(height_) * 3;
      frame_ = new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]();
    }
  }
  if (binding_ != nullptr && hasFormat_) binding_->StartStreaming(format_);
}

void CaptureDevice::StopCapture() {
  // Stopping joins the capture thread, so the frame is free afterwards.
  if (binding_ != nullptr) binding_->Stop();
  BusyHold guard(busy_);
  if (guard.held()) {
    delete[] frame_;
    frame_ = nullptr;
  }
}

// Must not take lock_: SetMode and AddUser hold it while StopCapture waits for this thread to end.
bool CaptureDevice::Capture(bool adapt) {
  BusyHold guard(busy_);
  if (!guard.held()) return false;
  bool copied = false;
  if (frame_ != nullptr && currentFps_ > 0) {
    uint32_t time = 0;
    if (pacing_.ShouldCapture(currentFps_, &time, clock_())) {
      if (binding_ != nullptr && binding_->CopyFrame(frame_, width_, height_)) {
        lastCaptureTime_ = time;
        copied = true;
      }
    }
    if (adapt) {
      const int usage = binding_ != nullptr ? binding_->GetCpuUsage() : 0;
      // Loads from 70 to 80 change nothing, which keeps the rate from swinging. Each delivered
      // sample moves it by at most half a frame, also when pacing skipped that sample.
      if (usage >= 81 && currentFps_ > 5.0) {
        currentFps_ -= 0.5;
      } else if (usage < 70 && currentFps_ < fps_) {
        currentFps_ += 0.5;
      }
    } else {
      currentFps_ = fps_;
    }
  }
  return copied;
}

}  // namespace vxm
