// One recording device for the whole process: a capture thread that reads
// the device, applies the gain, measures the level, detects silence,
// encodes each buffer with the speech codec and hands the audio messages to
// the microphone objects of every player that use the device.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "media/sound/wave_in_device.h"
#include "platform/system/thread.h"

namespace vxm {

struct SpeechCodecHandle;
struct StreamMessage;

// A player's microphone object as its capture sees it. The capture calls
// these on its thread under its own lock.
class MicrophoneSink {
 public:
  virtual ~MicrophoneSink() = default;
  // Streams and timelines that take the audio, counted only while capture
  // is allowed (more than one counts 2).
  virtual int ConsumerCount() = 0;
  // With consumers: takes messages.
  virtual bool TakesMessages() = 0;
  // Silence began or ended: "onActivity" is due on the next frame.
  virtual void MarkActivity() = 0;
  // Takes the message (stamped with `time`) to its streams and timelines.
  virtual void Publish(StreamMessage* message, uint32_t time) = 0;

  MicrophoneSink* nextInCapture = nullptr;
};

using MicrophoneClock = uint32_t (*)();
// True while the process plays sound (echo suppression halves the gain).
using OutputPlayingProbe = bool (*)(void* owner);

class MicrophoneCapture {
 public:
  static constexpr uint32_t kFallbackFormat = 0x66;  // speech codec, 11025 Hz
  static constexpr uint32_t kDefaultFormat = 0x52;   // speech codec, 8000 Hz
  static constexpr uint32_t kMessageCapacity = 1024;

  MicrophoneCapture(int deviceIndex, MicrophoneClock clock = nullptr);
  ~MicrophoneCapture();
  MicrophoneCapture(const MicrophoneCapture&) = delete;
  MicrophoneCapture& operator=(const MicrophoneCapture&) = delete;

  // The format byte of a rate request in kHz, and the rate it stands for.
  static uint32_t FormatForRate(int32_t khz, int32_t* rate);
  // 10^(gain * 0.02 - 1), 0 below 0.001.
  static float GainFactor(double gain);

  // Level 0..100 (NaN or negative 0); timeout -1 means 2000, other
  // negatives 0.
  void SetSilenceLevel(double level, int32_t timeoutMs);
  // The encoder goes; the format is used from the next buffer.
  void SetRate(int32_t khz);
  void SetGain(double gain);
  void SetEchoSuppression(bool on, bool fromSettings);
  void SetOutputProbe(OutputPlayingProbe probe, void* owner);

  int deviceIndex() const { return deviceIndex_; }
  double silenceLevel();
  int32_t silenceTimeout();
  int32_t rate();
  double gain();
  bool echoSuppression();
  bool echoFromSettings();
  uint32_t format();
  // Mean absolute sample value of the last buffer, -1 when not capturing.
  float level() const { return level_.load(); }
  bool silent() const { return silent_.load(); }
  bool threadRunning() const { return thread_.IsActive(); }

  void AddSink(MicrophoneSink* sink);
  void RemoveSink(MicrophoneSink* sink);
  // Starts or stops the thread by the consumers of the sinks (with
  // leaving, one of them is going: fewer than 2 stop it).
  void UpdateThread(bool leaving);

  // One buffer of 16-bit mono samples through gain, level, silence,
  // encoding and distribution, as the thread does (tests drive it too).
  void ProcessBuffer(int16_t* samples, uint32_t count, bool outputPlaying);
  // Opens the device in the pending (or last good) format.
  bool OpenDevice();
  void CloseDevice();
  uint32_t samplesPerBlock();
  // Counts of buffers the thread read (for waiting on the capture).
  uint32_t buffersRead() const { return buffersRead_.load(); }

  MicrophoneCapture* next = nullptr;

 private:
  static void ThreadMain(void* self);
  void Run();
  void Encode(const int16_t* samples, uint32_t count, uint32_t time);
  void Distribute(StreamMessage* message, uint32_t time);
  void MarkAllActivity();
  bool OpenFormat(uint32_t format);
  uint32_t Now() const { return clock_(); }

  int deviceIndex_;
  MicrophoneClock clock_;
  std::recursive_mutex lock_;  // the sink list
  MicrophoneSink* sinks_ = nullptr;
  Thread thread_;
  std::atomic<bool> stopRequested_{false};

  std::mutex settingsLock_;
  double silenceLevel_ = 10;
  int32_t silenceTimeout_ = 2000;
  double gain_ = 50;
  float gainFactor_ = 1.0f;
  bool echoSuppression_ = false;
  bool echoFromSettings_ = true;
  OutputPlayingProbe outputProbe_ = nullptr;
  void* outputOwner_ = nullptr;

  std::mutex encoderLock_;
  SpeechCodecHandle* encoder_ = nullptr;

  std::mutex formatLock_;
  WaveInOwner deviceOwner_;
  int32_t rate_ = 8;
  int32_t pendingFormat_ = -1;
  uint32_t lastGoodFormat_ = kFallbackFormat;
  uint8_t* captureBuffer_ = nullptr;
  uint32_t captureBytes_ = 0;
  WaveInDevice device_;

  std::atomic<float> level_{-1.0f};
  std::atomic<bool> silent_{true};
  uint32_t quietSince_ = 0;
  uint32_t messageTime_ = 0;
  uint32_t clockStart_ = 0;
  uint32_t clockSamples_ = 0;
  std::atomic<uint32_t> buffersRead_{0};
};

}  // namespace vxm
