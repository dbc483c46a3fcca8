// Ties a capture device to the platform's device: its friendly name, its
// native modes, the capture format of a chosen mode, the capture stream and
// the copy of each delivered picture into the device frame.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/capture/capture_mode.h"
#include "platform/capture/video_capture.h"

namespace vxm {

class CaptureDevice;
class CaptureManager;

class CaptureBinding {
 public:
  CaptureBinding(CaptureManager* owner, VideoCaptureBackend* backend, int position);
  ~CaptureBinding();
  CaptureBinding(const CaptureBinding&) = delete;
  CaptureBinding& operator=(const CaptureBinding&) = delete;

  void SetDevice(CaptureDevice* device) { device_ = device; }
  CaptureDevice* device() const { return device_; }
  int position() const { return position_; }

  // Cached; empty when the device has none.
  std::string GetFriendlyName();
  bool OpenSource();
  void CloseSource();
  bool sourceOpen() const { return sourceOpen_; }
  // Fills an empty mode list: the device's modes, newest first, one per
  // size and rate (24-bit ones preferred), and the DV decoder's four sizes
  // ahead of a DV device's.
  void EnumerateModes(std::vector<CaptureMode>* modes);
  // The chosen mode as it is captured for a frame of w x h: a device that
  // scales itself is asked for the nearest size of its own aspect ratio.
  CaptureMode MakeCaptureFormat(const CaptureMode& mode, int32_t w, int32_t h) const;

  // Runs the capture stream at the format; false when no stream runs.
  bool StartStreaming(const CaptureMode& format);
  // Stops and drops the stream; no sample arrives afterwards.
  void Stop();
  bool streaming() const { return stream_ != nullptr; }

  // On the capture thread: the centred w x h window of the picture being
  // delivered into the bottom-up frame; false (nothing copied) when the
  // picture is smaller than the window or shorter than its rows claim.
  bool CopyFrame(uint8_t* frame, int32_t w, int32_t h);
  int GetCpuUsage();

  // The stream's delivery: stores the sample and lets the device capture it.
  void RenderSample(const VideoSample& sample);

  // Adds a platform mode to a mode list by the duplicate rule.
  static void AddMode(const VideoCaptureMode& native, std::vector<CaptureMode>* modes);
  // Draws a bottom-up 24-bit frame upright into 32-bit pixels (blue, green,
  // red, alpha 255), `rowPixels` apart.
  static void DrawFrame(const uint8_t* frame, int32_t width, int32_t height, uint32_t* pixels,
                        int32_t rowPixels);

 private:
  static void OnSample(void* self, const VideoSample& sample);

  std::mutex lock_;
  CaptureManager* owner_;
  VideoCaptureBackend* backend_;
  int position_;
  std::string friendlyName_;
  bool nameCached_ = false;
  bool sourceOpen_ = false;
  VideoCaptureStream* stream_ = nullptr;
  const VideoSample* currentSample_ = nullptr;  // the capture thread's
  CaptureDevice* device_ = nullptr;
};

}  // namespace vxm
