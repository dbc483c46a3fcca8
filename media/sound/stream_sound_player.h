// Plays the audio messages of a live source (network stream, microphone
// loop-back) on its own device: decodes each message into a device buffer,
// keeps the queued audio near a latency target from the arrival jitter, and
// reports the play-out time that the stream uses as its clock.
#pragma once

#include <cstdint>

#include "media/sound/audio_output.h"
#include "media/sound/latency_statistics.h"
#include "media/sound/sound_channel.h"
#include "media/sound/sound_decompressor.h"
#include "media/sound/sound_format.h"
#include "media/sound/speech_converter.h"

namespace vxm {

class LiveAudioRegistry;
struct StreamMessage;

using StreamSoundClock = uint32_t (*)();

struct StreamSoundBuffer : AudioBlock {
  StreamSoundBuffer* next = nullptr;  // of the player's list
  uint32_t done = 1;
  uint32_t endTime = 0;
  uint32_t durationMs = 0;
};

class StreamSoundPlayer {
 public:
  static constexpr uint32_t kInitialFormat = 82;  // speech at 8000 Hz, 16-bit mono

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  // convert8kAnd16k: the administrator setting "Convert8kAnd16kAudio".
  StreamSoundPlayer(LiveAudioRegistry* registry, void* owner, bool convert8kAnd16k,
                    StreamSoundClock clock = nullptr);
  ~StreamSoundPlayer();
  StreamSoundPlayer(const StreamSoundPlayer&) = delete;
  StreamSoundPlayer& operator=(const StreamSoundPlayer&) = delete;

  // Takes and frees the message; the format's samples per block in 44-kHz
  // units. The timeline picks the clips whose sound transforms apply.
  uint32_t PlayMessage(StreamMessage* message, SoundTransformOwner* timeline);
  bool IsPlaying();
  uint32_t PlayTime();
  void OnBufferDone(AudioBlock* block);
  void Close();

  const SoundFormat& format() const { return format_; }
  void* owner() const { return owner_; }
  bool EndOfStream();
  int32_t queued();
  int32_t skipBudget();
  int32_t Target();
  // Forgets the arrival jitter seen so far (under the device lock).
  void ResetLatencyStatistics();
  bool conversionOff() const { return conversionOff_ != 0; }
  AudioOutput* device() const { return device_; }

  StreamSoundPlayer* next = nullptr;  // in the registry

 private:
  // Decodes one block into a device buffer and writes it; the frames decoded.
  int32_t DecodeAndWrite(uint32_t timestamp, SoundTransformOwner* timeline);
  StreamSoundBuffer* TakeBuffer(uint32_t size);
  uint32_t Now() const { return clock_() & 0x7FFFFFFF; }

  int32_t queued_ = 0;
  uint32_t drained_ = 1;
  uint32_t endOfStream_ = 1;
  StreamSoundBuffer* buffers_ = nullptr;
  LatencyStatistics statistics_;
  uint32_t lastCompleted_ = 0;
  uint32_t frozenPlayTime_ = 0;
  uint32_t completionTime_ = 0;
  bool hasCompletion_ = false;
  void* owner_;
  LiveAudioRegistry* registry_;
  SoundFormat format_;
  SoundDecompressor* decompressor_ = nullptr;
  int32_t skipBudget_ = 0;
  SpeechConverter converter_;
  uint32_t conversionOff_;
  AudioOutput* device_;
  StreamSoundClock clock_;
};

}  // namespace vxm
