// An in-memory camera back end for the capture tests: devices with names,
// modes and a bind result, and streams that deliver only what the test
// pushes through the binding.
#pragma once

#include <string>
#include <vector>

#include "platform/capture/video_capture.h"

namespace vxm {

struct FakeCamera {
  std::string name;
  std::vector<VideoCaptureMode> modes;
  // When false, Bind fails although the camera is still counted and still answers for its name and
  // modes.
  bool bindable = true;
};

inline VideoCaptureMode RawMode(int w, int h, int fps, const char* format = "YUY2") {
  VideoCaptureMode m;
  m.width = w;
  m.height = h;
  // The rate is a fraction, here whole frames over one second.
  m.rateNumerator = fps;
  m.rateDenominator = 1;
  m.mediaType = "video/x-raw";
  m.format = format;
  return m;
}

class FakeCaptureBackend : public VideoCaptureBackend {
 public:
  // The arguments of one OpenStream call. The mode is what the camera is asked for; width and
  // height are the picture size wanted from the stream, and the two can differ.
  struct Opened {
    int position;
    VideoCaptureMode mode;
    int32_t width, height;
  };
  class Stream : public VideoCaptureStream {
   public:
    // The count follows the object's lifetime and not Run or Stop, so it falls only when the
    // stream is deleted. The back end has to outlive its streams.
    explicit Stream(FakeCaptureBackend* owner) : owner_(owner) { ++owner_->liveStreams; }
    ~Stream() override { --owner_->liveStreams; }
    bool Run(uint32_t) override { return owner_->runSucceeds; }
    void Stop() override {}

   private:
    FakeCaptureBackend* owner_;
  };

  int Refresh() override {
    ++refreshes;
    return int(cameras.size());
  }
  int DeviceCount() override { return int(cameras.size()); }
  bool Bind(int p) override { return Valid(p) && cameras[size_t(p)].bindable; }
  bool FriendlyName(int p, std::string* name) override {
    if (!Valid(p)) return false;
    *name = cameras[size_t(p)].name;
    return true;
  }
  bool Modes(int p, std::vector<VideoCaptureMode>* modes) override {
    if (!Valid(p)) return false;
    *modes = cameras[size_t(p)].modes;
    return true;
  }
  VideoCaptureStream* OpenStream(int p, const VideoCaptureMode& mode, int32_t w, int32_t h,
                                 VideoSampleCallback, void*) override {
    if (!Valid(p)) return nullptr;
    opened.push_back({p, mode, w, h});
    // The caller takes ownership and has to delete the stream. An invalid position returns null
    // earlier and leaves no record.
    return new Stream(this);
  }

  std::vector<FakeCamera> cameras;
  std::vector<Opened> opened;
  int liveStreams = 0;
  int refreshes = 0;
  bool runSucceeds = true;

 private:
  bool Valid(int p) const { return p >= 0 && size_t(p) < cameras.size(); }
};

}  // namespace vxm
