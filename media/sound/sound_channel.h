// A playing sound: its format and decompressor, position, loops, in and out
// points, envelope, sync flags, priority and the owners that stop requests
// and sound transforms refer to. Reference-counted; the mixer holds one
// reference while the channel is queued.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "media/sound/sound_decompressor.h"
#include "media/sound/sound_envelope.h"
#include "media/sound/sound_format.h"
#include "media/sound/sound_transform.h"

namespace vxm {

class SoundChannel;
class SoundMixer;

// The Sound script object that started a channel; the player side keeps it
// (a weak reference) and the mixer writes its play position.
class SoundObjectRef {
 public:
  virtual ~SoundObjectRef() = default;
  virtual uint32_t SoundPosition() const = 0;
  virtual void SetSoundPosition(uint32_t position44) = 0;
};

// Sound objects whose sounds ended by themselves, kept per player until the
// next frame calls their completion handlers.
class SoundCompletionList {
 public:
  SoundCompletionList() = default;
  ~SoundCompletionList();
  SoundCompletionList(const SoundCompletionList&) = delete;
  SoundCompletionList& operator=(const SoundCompletionList&) = delete;

  // Grows by doubling from 4; false without memory.
  bool Append(SoundObjectRef* object);
  // Moves up to max entries to out under the process lock; the count moved.
  int Take(SoundObjectRef** out, int max);
  int count() const { return count_; }

 private:
  SoundObjectRef** entries_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

// The timeline side of sound transforms: its own stream-sound transform, the
// transforms of the clips from its display object up to the root, and the
// player's global transform.
class SoundTransformOwner {
 public:
  virtual ~SoundTransformOwner() = default;
  // Transforms of the sprite and clip timelines from the display object up to
  // (not including) the root; -1 when the timeline has no display object.
  virtual int ClipTransforms(const SoundTransform** out, int max) const = 0;
  virtual const SoundTransform& StateTransform() const = 0;
  virtual const SoundTransform& GlobalTransform() const = 0;
  // The player's root timeline (this one when it is the root).
  virtual SoundTransformOwner* RootOwner() = 0;
};

// The combined transform of an owner: its clip chain (or its own state
// transform without a display object), then the global transform.
SoundTransform OwnerSoundTransform(const SoundTransformOwner& owner);

// Stream-sound state of a timeline: the head's formats, the channel, and
// where the feeder stands in the timeline's tag stream.
struct TimelineSoundState {
  uint32_t kept = 0;       // release field: non-zero while the channel is held
  uint32_t streamEnd = 0;  // the feeder reached the End tag
  uint32_t buffering = 0;  // wait for data before feeding
  uint32_t playbackFormat = 11;
  SoundFormat streamFormat;  // format byte and samples per block
  uint16_t mp3Latency = 0;
  SoundChannel* streamChannel = nullptr;
  int32_t streamStartFrame = 0;   // frame of the next block
  int32_t blockTagPosition = 0;   // the feeder's read position
  int32_t blockLength = 0;        // bytes of the current block's data
  int32_t blockSamples = 0;       // frames of the current block
  int32_t blockSeek = 0;          // MP3 seek samples of the current block
  uint32_t dryTime = 0;           // clock when the feeder last ran dry
  SoundTransform transform;
};

// Supplies a stream channel's next block: restarts its decompressor on the
// block, sets block remaining and answers non-zero, or answers 0.
using StreamDataCallback = int (*)(SoundChannel* channel);

class SoundChannel {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  enum SyncFlags : uint32_t { kSyncNoMultiple = 1, kSyncStop = 2 };
  static constexpr int kBuffers = 32;

  explicit SoundChannel(void* player = nullptr);
  virtual ~SoundChannel();
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;

  void AddRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }
  void Release();
  int refCount() const { return refCount_.load(); }

  // Marks the channel finished and reaps its mixer (nothing when not queued).
  void Stop();
  // The frame the stream sound has reached (0 when not queued).
  int32_t StreamFrame() const;

  bool IsStream() const { return dataCallback != nullptr; }

  void* player;
  SoundMixer* mixer = nullptr;
  SoundChannel* next = nullptr;
  uint32_t finished = 0;
  const void* ownerTag = nullptr;
  SoundTransformOwner* transformOwner = nullptr;
  const char* exportName = nullptr;  // of the sound's definition
  bool movieSound = false;           // the sound belongs to a movie
  const SoundFormat* format = nullptr;
  SoundEnvelope envelope;
  uint32_t syncFlags = 0;
  int32_t loops = 0;
  int32_t inPoint = 0;
  int32_t outPoint = 0x7FFFFFFF;
  StreamDataCallback dataCallback = nullptr;
  TimelineSoundState* streamOwner = nullptr;
  void* streamContext = nullptr;  // for the data callback
  int32_t bufferFrames[kBuffers] = {};
  int32_t framesPlayed = 0;
  uint32_t playTime = 0;
  int32_t blockRemaining = 0;
  int32_t initialSkip = 0;
  bool firstBlock = false;
  bool fadeIn = true;
  bool silent = false;
  bool noData = false;
  int32_t version = 0;
  uint32_t envelopePosition = 0;
  int32_t currentFrame = 0;
  int32_t endFrame = 0;
  bool hasPreviousFrame = false;
  uint8_t previousFrame[4] = {};
  SoundDecompressor* decompressor = nullptr;
  uint32_t completed = 0;
  SoundObjectRef* soundObject = nullptr;
  SoundCompletionList* completionList = nullptr;  // the Sound object's player's list

 private:
  std::atomic<int> refCount_{1};
};

}  // namespace vxm
