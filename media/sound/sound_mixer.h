// The process-wide mixer: every event and stream sound is a channel in its
// list; a periodic timer (and the rasterizer) refill the wave-output buffers,
// mixing each live channel converted to the output format with its envelope
// and sound transform. Also keeps the stream-sound clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "media/sound/sound_channel.h"
#include "platform/system/periodic_timer.h"
#include "platform/audio/wave_out.h"

namespace vxm {

using SoundClock = uint32_t (*)();

class SoundMixer {
 public:
  static constexpr int kMaxBuffers = 32;
  static constexpr int kMaxChannels = 32;
  static constexpr int kMaxOldChannels = 8;  // channels of movies below version 8

  struct BufferRecord {
    std::atomic<uint32_t> inUse{0};
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    uint32_t index = 0;
  };

  SoundMixer() = default;
  ~SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  void Init();
  // 1 when queued, 0 when refused (the caller still releases its reference).
  int StartChannel(SoundChannel* channel, int32_t version);
  void StopAll();
  void StopOwnerSounds(const void* owner, const char* name);
  void StopSound(const SoundFormat* format);
  // Finishes one channel and reaps it (nothing when it is not queued).
  void StopChannel(SoundChannel* channel);
  // A channel's frames played and the clock time of its last completed
  // buffer, read (or the count moved by delta) against the device's
  // completions; also for a channel that is no longer queued.
  void PlayPosition(const SoundChannel* channel, int32_t* frames, uint32_t* time) const;
  void ShiftFramesPlayed(SoundChannel* channel, int32_t delta);
  bool IsSoundPlaying(const SoundFormat* format);
  // Whether a channel that reports to the Sound object still plays.
  bool IsObjectPlaying(const SoundObjectRef* object);
  void Reap();
  // A dying timeline's channels: transforms from its root, and the channels
  // owned by ownerTag pass to newOwnerTag.
  void ReparentChannels(SoundTransformOwner* timeline, const void* ownerTag = nullptr,
                        const void* newOwnerTag = nullptr);
  void FillBuffers();
  void OnBufferDone(uint32_t index);
  void Shutdown();

  // The mixer's own output object.
  SoundMixer* Output() { return this; }

  // Wave output (device side).
  void GetDeviceCaps(int32_t* bufferCount, int32_t* bufferSize, uint32_t* format);
  bool OpenWaveOut(uint32_t format);
  bool CloseWaveOut();
  void SetWaveHeader(BufferRecord* record);
  void WriteBuffer(BufferRecord* record);
  void UnprepareBuffer(BufferRecord* record);
  static void MixTimerCallback(void* mixer);
  static void WaveOutCallback(void* mixer, uint32_t message, WaveHeader* header);

  // Test and host controls.
  void SetClock(SoundClock clock) { clock_ = clock; }
  // Without the timer only FillBuffers calls refill (the rasterizer's road).
  void SetTimerEnabled(bool enabled) { timerEnabled_ = enabled; }
  bool DeviceOpen() const { return device_.load() != nullptr; }
  int32_t bufferCount() const { return bufferCount_; }
  int32_t bufferFrames() const { return bufferFrames_; }
  int32_t idleCount() const { return idleCount_; }
  uint32_t outputFormat() const { return outputFormat_; }
  uint32_t timerPeriod() const { return timerPeriod_; }
  int LiveChannels();
  uint32_t Now() const { return clock_() & 0x7FFFFFFF; }

 private:
  friend class SoundChannel;
  bool PrepareChannel(SoundChannel* channel);
  void MarkSoundFinished(const SoundFormat* format);
  bool OpenDevice();
  bool AllocateBuffers();
  bool AddBuffer();
  void FreeBuffers();
  uint8_t* ScratchBuffer(int index);
  void MixBuffer(uint32_t index);
  void MixStream(SoundChannel* channel, uint32_t index, uint8_t* destination, int32_t frames);
  void MixEvent(SoundChannel* channel, uint8_t* destination, int32_t frames);
  void SumInto(uint8_t* output, int used);

  SoundChannel* channels_ = nullptr;
  int32_t idleCount_ = 0;
  int32_t bufferFrames_ = 0;
  int32_t bufferCount_ = 4;
  uint32_t justOpened_ = 0;
  int32_t outputFrames_ = 0;
  uint32_t bufferBytes_ = 0;
  uint8_t* bufferData_[kMaxBuffers] = {};
  uint32_t scratchBytes_ = 0;
  int scratchIndex_ = 0;
  uint8_t* scratch_[kMaxBuffers] = {};
  int32_t accumulator_[1024] = {};
  BufferRecord records_[kMaxBuffers];
  uint32_t outputFormat_ = kFormat44Stereo16;
  int32_t deviceBufferSize_ = 8192;
  std::atomic<bool> busy_{false};
  // Guards the channel links, per-buffer counts and play clock against the
  // device's done callback, which takes no other lock.
  mutable std::mutex doneLock_;

  uint32_t timerPeriod_ = 0;
  PeriodicTimer timer_;
  bool timerEnabled_ = true;
  std::atomic<WaveOut*> device_{nullptr};
  WaveHeader headers_[kMaxBuffers];
  SoundClock clock_ = nullptr;
};

}  // namespace vxm
