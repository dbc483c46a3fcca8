#include "media/sound/wave_out_device.h"

#include "core/memory/mem_alloc.h"
#include "media/sound/stream_sound_player.h"
#include "media/sound/wave_format.h"
#include "platform/system/periodic_timer.h"

namespace vxm {

void* WaveOutDevice::operator new(size_t size) noexcept { return MemAlloc(size); }
void WaveOutDevice::operator delete(void* pointer) noexcept { MemFree(pointer); }

WaveOutDevice::WaveOutDevice(StreamSoundPlayer* owner) : AudioOutput(owner) {}

WaveOutDevice::~WaveOutDevice() { Close(); }

// The platform device is opened and closed outside the lock: its threads
// take the lock in the done callback.
int WaveOutDevice::Open() {
  uint32_t format;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (handle_ != nullptr) return 1;
    format = owner_->format().format;
  }
  WaveOut* opened = OpenWaveOutDevice(MakeWaveFormat(format), &DoneCallback, this, false);
  if (opened == nullptr) return 0;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (handle_ == nullptr) {
      handle_ = opened;
      return 1;
    }
  }
  CloseWaveOutDevice(opened);
  return 1;
}

int WaveOutDevice::Reset() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (handle_ == nullptr) return 0;
  while (held_ != nullptr) {
    AudioBlock* block = held_;
    held_ = block->nextHeld;
    block->nextHeld = nullptr;
    block->owner->OnBufferDone(block);
  }
  paused_ = 0;
  handle_->Reset();
  return 1;
}

int WaveOutDevice::Close() {
  WaveOut* handle;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (handle_ == nullptr) return 0;
    Reset();
    handle = handle_;
    handle_ = nullptr;
  }
  CloseWaveOutDevice(handle);
  return 1;
}

int WaveOutDevice::Pause() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  paused_ = 1;
  return 1;
}

int WaveOutDevice::Resume() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  while (held_ != nullptr) {
    AudioBlock* block = held_;
    held_ = block->nextHeld;
    block->nextHeld = nullptr;
    if (handle_ != nullptr) handle_->Write(&block->header);
  }
  paused_ = 0;
  return 1;
}

int WaveOutDevice::IsPaused() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return paused_;
}

int WaveOutDevice::Write(AudioBlock* block) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  block->header.length = block->length;
  if (!paused_) return handle_ != nullptr && handle_->Write(&block->header) == kWaveOk;
  block->nextHeld = nullptr;
  AudioBlock** tail = &held_;
  while (*tail != nullptr) tail = &(*tail)->nextHeld;
  *tail = block;
  return 1;
}

int WaveOutDevice::Prepare(AudioBlock* block) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  block->header = WaveHeader();
  block->header.data = block->data;
  block->header.length = block->capacity;
  block->header.user = reinterpret_cast<uintptr_t>(block);
  return handle_ != nullptr && handle_->Prepare(&block->header) == kWaveOk;
}

int WaveOutDevice::Unprepare(AudioBlock* block) {
  WaveOut* handle;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    handle = handle_;
  }
  if (handle == nullptr) return 0;
  for (int tries = 0; tries < 50; ++tries) {
    int result = handle->Unprepare(&block->header);
    if (result != kWaveStillPlaying) return result == kWaveOk;
    SleepMs(1);
  }
  return 0;
}

void WaveOutDevice::DoneCallback(void* device, uint32_t message, WaveHeader* header) {
  if (message != kWaveOutDone || header == nullptr) return;
  auto* self = static_cast<WaveOutDevice*>(device);
  auto* block = reinterpret_cast<AudioBlock*>(header->user);
  std::lock_guard<std::recursive_mutex> hold(self->lock_);
  block->owner->OnBufferDone(block);
}

}  // namespace vxm
