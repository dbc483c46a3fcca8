// The wave output of a stream sound player: plays its blocks in order, holds
// them while paused, and hands finished blocks back under its lock.
#pragma once

#include <mutex>

#include "media/sound/audio_output.h"

namespace vxm {

class WaveOutDevice : public AudioOutput {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  explicit WaveOutDevice(StreamSoundPlayer* owner);
  ~WaveOutDevice() override;

  int Open() override;
  int Reset() override;
  // Call without holding the lock: closing waits for the device's thread.
  int Close() override;
  int Pause() override;
  int Resume() override;
  int IsPaused() override;
  int Write(AudioBlock* block) override;
  int Prepare(AudioBlock* block) override;
  int Unprepare(AudioBlock* block) override;
  void Lock() override { lock_.lock(); }
  void Unlock() override { lock_.unlock(); }

  bool IsOpen() const { return handle_ != nullptr; }

 private:
  static void DoneCallback(void* device, uint32_t message, WaveHeader* header);

  WaveOut* handle_ = nullptr;
  AudioBlock* held_ = nullptr;
  int paused_ = 0;
  std::recursive_mutex lock_;
};

}  // namespace vxm
