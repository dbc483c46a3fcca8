/*
 * Connects one position of a capture backend to a capture device: it lists modes, fits a mode to a
 * wanted size, runs the stream and copies frames. A sample goes from the stream through OnSample
 * and RenderSample to the device's Capture, and CopyFrame can read it only during that call. lock_
 * guards the cached name, the source flag and the stream pointer, but not the current sample.
 */
#include "media/capture/capture_binding.h"

#include <algorithm>
#include <cstring>

#include "media/capture/capture_device.h"
#include "media/capture/capture_manager.h"

namespace vxm {

CaptureBinding::CaptureBinding(CaptureManager* owner, VideoCaptureBackend* backend, int position)
    : owner_(owner), backend_(backend), position_(position) {}

CaptureBinding::~CaptureBinding() { Stop(); }

std::string CaptureBinding::GetFriendlyName() {
  std::lock_guard<std::mutex> hold(lock_);
  // A failed query is not cached, so the next call asks the backend again.
  if (!nameCached_ && backend_ != nullptr) {
    std::string name;
    if (backend_->FriendlyName(position_, &name)) {
      if (name.size() > 255) name.resize(255);
      friendlyName_ = name;
      nameCached_ = true;
    }
  }
  return friendlyName_;
}

bool CaptureBinding::OpenSource() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!sourceOpen_ && backend_ != nullptr) sourceOpen_ = backend_->Bind(position_);
  return sourceOpen_;
}

void CaptureBinding::CloseSource() {
  std::lock_guard<std::mutex> hold(lock_);
  sourceOpen_ = false;
}

void CaptureBinding::AddMode(const VideoCaptureMode& native, std::vector<CaptureMode>* modes) {
  if (native.width <= 0 || native.height <= 0 || native.rateNumerator <= 0 ||
      native.rateDenominator <= 0)
    return;
  CaptureMode mode;
  mode.width = native.width;
  mode.height = native.height;
  // Rounds to the nearest whole rate: 30000/1001 becomes 30 and 15/2 becomes 8.
  mode.rate = int32_t(double(native.rateNumerator) / native.rateDenominator + 0.5);
  mode.native = native;
  // Both directions need a real range, since MakeCaptureFormat may change width and height
  // together.
  mode.hasCapabilities = native.minWidth < native.maxWidth && native.minHeight < native.maxHeight;
  for (CaptureMode& old : *modes) {
    if (old.width == mode.width && old.height == mode.height && old.rate == mode.rate) {
      // Modes with equal size and rounded rate share one entry; an RGB24 mode takes over the place
      // of another format.
      if (native.IsRgb24() && !old.native.IsRgb24()) old = mode;
      return;
    }
  }
  // Inserting at the front reverses the backend's order, so the front entry that EnumerateModes
  // tests for DV is the last new one added.
  modes->insert(modes->begin(), mode);
}

void CaptureBinding::EnumerateModes(std::vector<CaptureMode>* modes) {
  if (!modes->empty()) return;
  OpenSource();
  std::vector<VideoCaptureMode> natives;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (backend_ == nullptr || !backend_->Modes(position_, &natives)) return;
  }
  for (const VideoCaptureMode& n : natives) AddMode(n, modes);
  if (!modes->empty() && modes->front().native.IsDv()) {
    // A copy, not a reference, because the inserts below move the elements. The sizes end up in
    // reverse, with 88 by 60 first.
    const CaptureMode dv = modes->front();
    const struct {
      int32_t w, h, resolution;
    } sizes[] = {{720, 480, 1000}, {360, 240, 1001}, {180, 120, 1002}, {88, 60, 1003}};
    for (const auto& s : sizes) {
      CaptureMode m = dv;
      m.width = s.w;
      m.height = s.h;
      m.rate = 30;
      m.dvResolution = s.resolution;
      m.hasCapabilities = false;
      modes->insert(modes->begin(), m);
    }
  }
}

CaptureMode CaptureBinding::MakeCaptureFormat(const CaptureMode& mode, int32_t w,
                                              int32_t h) const {
  CaptureMode format = mode;
  format.resized = false;
  if (!mode.hasCapabilities || mode.width == w || mode.height == h || w <= 0 || h <= 0)
    return format;
  format.resized = true;
  const double fx = double(mode.width) / w, fy = double(mode.height) / h;
  // The smaller ratio sets the scale, so the mode's shape is kept and the wanted size is covered.
  // 640 by 480 asked for 320 by 180 has ratios 2 and 2.67, which gives 320 by 240.
  if (fx > fy) w = int32_t(mode.width / fy);
  if (fx < fy) h = int32_t(mode.height / fx);
  const VideoCaptureMode& caps = mode.native;
  const int32_t gx = caps.granularityX > 0 ? caps.granularityX : 1;
  const int32_t gy = caps.granularityY > 0 ? caps.granularityY : 1;
  // Rounds up to the step: 321 with a step of 8 becomes 328. The clamp comes afterwards, so the
  // limits win over the step.
  w = (w + gx - 1) / gx * gx;
  h = (h + gy - 1) / gy * gy;
  w = std::clamp(w, caps.minWidth, caps.maxWidth);
  h = std::clamp(h, caps.minHeight, caps.maxHeight);
  format.width = format.native.width = w;
  format.height = format.native.height = h;
  return format;
}

void CaptureBinding::OnSample(void* self, const VideoSample& sample) {
  static_cast<CaptureBinding*>(self)->RenderSample(sample);
}

void CaptureBinding::RenderSample(const VideoSample& sample) {
  if (device_ == nullptr) return;
  // The sample is only borrowed for the Capture call; clearing the pointer makes a later CopyFrame
  // return false instead of reading old memory.
  currentSample_ = &sample;
  device_->Capture(true);
  currentSample_ = nullptr;
}

bool CaptureBinding::StartStreaming(const CaptureMode& format) {
  std::lock_guard<std::mutex> hold(lock_);
  // A stream that already runs counts as success, whatever format is asked for now.
  if (backend_ == nullptr || stream_ != nullptr) return stream_ != nullptr;
  // The native mode as offered; then any raw format the converter takes
  // (the relaxed attempt); then only the media type and size.
  VideoCaptureMode attempts[3] = {format.native, format.native, format.native};
  if (attempts[1].mediaType == "video/x-raw") attempts[1].format.clear();
  attempts[2].format.clear();
  // The last attempt asks for the rounded rate, so a native 30000/1001 becomes 30/1.
  attempts[2].rateNumerator = format.rate > 0 ? format.rate : 1;
  attempts[2].rateDenominator = 1;
  for (const VideoCaptureMode& native : attempts) {
    VideoCaptureStream* stream =
        backend_->OpenStream(position_, native, format.width, format.height, &OnSample, this);
    if (stream == nullptr) continue;
    // lock_ is held while the stream starts; RenderSample and CopyFrame do not take it themselves,
    // so they can handle a sample that arrives meanwhile.
    if (stream->Run(500)) {
      stream_ = stream;
      return true;
    }
    delete stream;
  }
  return false;
}

void CaptureBinding::Stop() {
  VideoCaptureStream* stream;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The pointer is taken out under the lock, but the stream is stopped outside it, so a callback
    // still running can use methods that lock. A second Stop finds null and does nothing.
    stream = stream_;
    stream_ = nullptr;
  }
  if (stream != nullptr) {
    stream->Stop();
    delete stream;
  }
}

bool CaptureBinding::CopyFrame(uint8_t* frame, int32_t w, int32_t h) {
  const VideoSample* sample = currentSample_;
  if (sample == nullptr || frame == nullptr || sample->data == nullptr || w <= 0 || h <= 0)
    return false;
  if (sample->width < w || sample->height < h || sample->stride < sample->width * 3) return false;
  // The last row needs only its pixels, not the full stride: 4 by 2 pixels with a stride of 16
  // need 16 + 12 = 28 bytes.
  if (size_t(sample->stride) * size_t(sample->height - 1) + size_t(sample->width) * 3 >
      sample->size)
    return false;
  // Cuts the frame from the middle of the sample: 320 by 180 out of 640 by 480 starts at row 150,
  // column 160.
  const int32_t top = (sample->height - h) / 2;
  const int32_t left = (sample->width - w) / 2;
  const size_t rowBytes = size_t(w) * 3;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* from = sample->data + size_t(top + y) * size_t(sample->stride) + size_t(left) * 3;
    // Rows are stored bottom-up, so the top row of the cut goes last; DrawFrame turns them back.
    std::memcpy(frame + size_t(h - 1 - y) * rowBytes, from, rowBytes);
  }
  return true;
}

int CaptureBinding::GetCpuUsage() { return owner_ != nullptr ? owner_->GetCpuUsage() : 0; }

void CaptureBinding::DrawFrame(const uint8_t* frame, int32_t width, int32_t height, uint32_t* pixels,
                               int32_t rowPixels) {
  if (frame == nullptr || pixels == nullptr) return;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = frame + size_t(height - 1 - y) * size_t(width) * 3;
    // rowPixels counts pixels, not bytes, and may be larger than width.
    uint32_t* to = pixels + size_t(y) * size_t(rowPixels);
    // The lowest byte of a pixel comes first in the frame: the bytes 10, 20, 30 become 0xFF1E140A,
    // fully opaque.
    for (int32_t x = 0; x < width; ++x, from += 3)
      to[x] = 0xFF000000u | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0];
  }
}

}  // namespace vxm
