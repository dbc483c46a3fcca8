#include "media/sound/wave_in_device.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "media/sound/wave_format.h"
#include "platform/system/key_store.h"
#include "platform/system/periodic_timer.h"

namespace vxm {
namespace {

constexpr char kSoundMapperKey[] = "HKEY_CURRENT_USER\\Software\\Corvanta\\VexilPlayer\\Sound Mapper";

}  // namespace

bool WaveInDevice::Open(uint32_t bufferSize) {
  Close();
  {
    std::lock_guard<std::mutex> hold(lock_);
    doneCount_ = 0;
    restartNeeded_ = false;
  }
  // Every buffer must exist before the device sees any of them.
  for (int i = 0; i < kBuffers; ++i) {
    buffers_[i] = static_cast<uint8_t*>(MemAlloc(bufferSize > 0 ? bufferSize : 1));
    if (buffers_[i] == nullptr) {
      for (int j = 0; j <= i; ++j) {
        MemFree(buffers_[j]);
        buffers_[j] = nullptr;
      }
      return false;
    }
  }
  bufferSize_ = bufferSize;
  handle_ = OpenWaveInDevice(owner_->deviceIndex, MakeWaveFormat(owner_->format), &CaptureCallback,
                             this);
  if (handle_ == nullptr) {
    for (uint8_t*& b : buffers_) {
      MemFree(b);
      b = nullptr;
    }
    return false;
  }
  int added = kWaveError;
  for (int i = 0; i < kBuffers; ++i) {
    headers_[i] = WaveHeader();
    headers_[i].data = buffers_[i];
    headers_[i].length = bufferSize;
    headers_[i].user = uintptr_t(i);
    handle_->Prepare(&headers_[i]);
    added = handle_->AddBuffer(&headers_[i]);
  }
  startPending_ = true;
  closed_.store(false);
  return added == kWaveOk;
}

void WaveInDevice::CaptureCallback(void* device, uint32_t message, WaveHeader* header) {
  auto* self = static_cast<WaveInDevice*>(device);
  if (message != kWaveInData || header == nullptr || self->closed_.load()) return;
  std::lock_guard<std::mutex> hold(self->lock_);
  if (self->doneCount_ < kBuffers) self->doneQueue_[self->doneCount_++] = int(header->user);
  if (self->doneCount_ == kBuffers) {
    self->handle_->Stop();
    self->restartNeeded_ = true;
  }
}

bool WaveInDevice::Read(uint8_t* out, bool* gotData, const std::atomic<bool>* stopRequested) {
  if (stopRequested != nullptr && stopRequested->load()) return false;
  int index = -1;
  bool restart = false;
  if (!closed_.load()) {
    std::lock_guard<std::mutex> hold(lock_);
    if (doneCount_ > 0) {
      index = doneQueue_[0];
      for (int i = 1; i < doneCount_; ++i) doneQueue_[i - 1] = doneQueue_[i];
      --doneCount_;
      restart = restartNeeded_;
      restartNeeded_ = false;
    }
  }
  if (index >= 0) {
    std::memcpy(out, buffers_[index], bufferSize_);
    if (gotData != nullptr) *gotData = true;
    handle_->AddBuffer(&headers_[index]);
    if (restart) handle_->Start();
  } else if (startPending_ && handle_ != nullptr) {
    handle_->Start();
    startPending_ = false;
  } else {
    SleepMs(1);
  }
  return true;
}

int WaveInDevice::queuedCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return doneCount_;
}

void WaveInDevice::Close() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    doneCount_ = 0;
  }
  if (handle_ == nullptr) return;
  closed_.store(true);
  handle_->Stop();
  handle_->Reset();
  for (int i = 0; i < kBuffers; ++i) {
    handle_->Unprepare(&headers_[i]);
    MemFree(buffers_[i]);
    buffers_[i] = nullptr;
  }
  CloseWaveInDevice(handle_);
  handle_ = nullptr;
}

std::string PreferredRecordName() {
  const std::string path = KeyStore::DefaultPath();
  if (path.empty()) return std::string();
  std::string name;
  KeyStore store(path);
  if (!store.GetValue(kSoundMapperKey, "Record", &name)) return std::string();
  return name;
}

int GetPreferredWaveInDevice(const char* recordName) {
  if (recordName == nullptr) return 0;
  int count = GetWaveInDeviceCount();
  char name[256];
  for (int i = 0; i < count; ++i)
    if (GetWaveInProductName(i, name, sizeof name) && std::strcmp(name, recordName) == 0)
      return i;
  return 0;
}

void GetWaveInDeviceName(int index, char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  if (!GetWaveInProductName(index, out, capacity)) {
    const char unknown[] = "Unknown Microphone";
    size_t n = sizeof unknown - 1 < capacity - 1 ? sizeof unknown - 1 : capacity - 1;
    std::memcpy(out, unknown, n);
    out[n] = 0;
  }
}

}  // namespace vxm
