// The play-out buffer of a played stream in buffered mode: received audio,
// video and data messages wait here until the buffered span reaches the
// buffer time; then audio plays through a mixer channel that the buffer
// feeds, and video and data leave against the stream clock, which follows
// the mixer's played samples (or the wall clock without audio).
//
// Threads: Push and the server's stream-control reactions come from the
// receive thread, the mixer's data callback from the mixer's timer thread
// (inside the process lock), everything else from the window thread. The
// buffer's own lock is re-entrant and is never held while the process lock
// is taken.
#pragma once

#include <cstdint>
#include <mutex>

#include "media/sound/sound_channel.h"
#include "media/sound/sound_decompressor.h"
#include "media/sound/sound_format.h"
#include "media/sound/speech_converter.h"
#include "media/sound/stream_message.h"
#include "server/stream/buffer_events.h"
#include "server/stream/media_queue.h"

namespace vxm {

class SoundMixer;

// What the buffer needs of the stream that owns it. The calls marked "mixer
// thread" come with the process lock and the buffer lock held.
class PlayoutOwner {
 public:
  // The stream is paused while it plays a VXS file (mixer thread too).
  virtual bool PausedOnVxs() = 0;
  // The buffer was reset: the stream's time is unset until the next release
  // (buffer lock held; receive or window thread).
  virtual void OnPlayoutReset() = 0;
  // Codec nibble (0..15) of the audio the mixer plays now (mixer thread).
  virtual void SetAudioCodec(uint32_t codec) = 0;
  // Whose sound transforms apply to the stream's audio (mixer thread).
  virtual SoundTransformOwner* AudioTransformOwner() = 0;
  // The mixer the audio plays through (null: none), the player a channel
  // belongs to and the movie version in force (window thread).
  virtual SoundMixer* Mixer() = 0;
  virtual void* Player() = 0;
  virtual int32_t MovieVersion() = 0;
  // The mixer refused the stream's channel, so the queued audio was freed:
  // how many messages and milliseconds of it (window thread).
  virtual void OnAudioRefused(uint32_t messages, uint32_t milliseconds) = 0;

 protected:
  ~PlayoutOwner() = default;
};

class PlayoutBuffer {
 public:
  // Hard cap on what the queues hold together (payload blocks and records):
  // a server that floods, or time stamps far in the future that never come
  // due, cannot make a stream hold more.
  static constexpr uint64_t kMaxBufferedBytes = 64u << 20;
  // A live stream that pauses its audio after this much media starts playing.
  static constexpr uint32_t kLiveStartSpanMs = 40;

  // clock: milliseconds masked to 31 bits (the system clock when null).
  explicit PlayoutBuffer(PlayoutOwner* owner, StreamBufferClock clock = nullptr);
  ~PlayoutBuffer();
  PlayoutBuffer(const PlayoutBuffer&) = delete;
  PlayoutBuffer& operator=(const PlayoutBuffer&) = delete;

  // Stops the mixer channel and empties everything; with discard, arriving
  // messages are freed until the next reset without it.
  void Reset(bool discard);
  // Takes ownership of an audio, video or data message.
  void Push(StreamMessage* message);
  // A released message of a traffic class (the caller owns it), or null.
  StreamMessage* Pop(int trafficClass);

  // Milliseconds between the earliest queued stamp and the latest one.
  uint32_t BufferLength();
  // The stream clock in milliseconds.
  uint32_t CurrentTime();

  void MarkDraining();
  bool IsRecorded();
  void SetRecorded(bool recorded);

  // The stream's buffer time; 0 means direct mode: nothing goes in or out.
  void SetBufferTime(uint32_t milliseconds);
  uint32_t BufferTime();
  // The server's stream-begin wait for a key frame, cleared when a stream
  // leaves direct mode with its video already decoding.
  void SetWaitKeyFrame(bool wait);
  bool DataWhilePaused();
  void SetDataWhilePaused(bool allowed);
  // The stamp of the last released message, which is then forgotten (-1: none).
  uint32_t TakeLastStamp();

  // Each tick of the stream's video service: buffer events (at most one
  // round a second) and the mixer channel (played audio freed, the channel
  // started once playback may begin).
  void PostBufferEvents(BufferEventSink& sink);
  void ServiceMixer();

  // A file's reader keeps the mixer fed: true while the mixer plays the
  // stream and less than the buffer time of audio is queued.
  bool NeedsAudio();
  // The wall clock's reference moves on by a pause's length, or is set so
  // that the stream clock reads `stamp` now.
  void ShiftClockReference(uint32_t milliseconds);
  void RebaseClock(uint32_t stamp);

  // The mixer's data source of the stream's channel.
  static int MixerDataCallback(SoundChannel* channel);

  // State for the stream and for tests.
  bool IsBuffering();
  bool IsDraining();
  bool InDiscardMode();
  bool HasMixerChannel();
  uint64_t BufferedBytes();
  // Messages freed because the queues were at their cap.
  uint32_t DroppedOverCap();
  // Lowers (or raises) the cap; tests use small ones.
  void SetMaxBufferedBytes(uint64_t bytes);

 private:
  uint32_t Now() const { return clock_() & 0x7FFFFFFF; }
  void ClearState(bool discard);
  uint32_t BufferedSpan() const;
  uint32_t CurrentTimeLocked();
  bool QueuesEmpty() const;
  void BecomeEmpty();
  static void SetBlockSize(SoundFormat& format);
  // Samples of a format byte's rate in milliseconds.
  static uint32_t SamplesToMs(uint32_t samples, uint32_t format);
  StreamMessage* PopLocked(int trafficClass);
  int FeedMixer(SoundChannel* channel);
  int FeedChannel(SoundChannel* channel, SoundFormat& format);
  void StartMixerChannel(uint32_t generation);
  // With the process lock held (see the definition).
  void StopMixerChannel();
  // Stops a channel of this buffer outside the buffer lock and drops it.
  void ReleaseChannel(SoundChannel* channel, SoundMixer* mixer);

  // Flags.
  bool recorded_ = false;
  bool buffering_ = true;
  bool draining_ = false;
  bool flushPending_ = false;
  bool dataWhilePaused_ = true;
  bool discardMode_ = true;
  bool showFirstFrame_ = true;
  bool waitKeyFrame_ = true;
  bool mixerGap_ = false;

  double drift_ = 0;
  uint32_t samplesWritten_ = 0;
  uint32_t emptyTime_ = kNoBufferTime;
  uint32_t fullTime_ = kNoBufferTime;
  uint32_t bufferTimeMs_ = 0;
  uint32_t lastEventTime_ = 0;
  uint32_t refRealTime_ = kNoBufferTime;
  uint32_t refStamp_ = kNoBufferTime;
  uint32_t lastStamp_ = kNoBufferTime;
  MediaQueue queues_[3];
  uint64_t maxBytes_ = kMaxBufferedBytes;
  uint32_t droppedOverCap_ = 0;
  std::recursive_mutex lock_;

  PlayoutOwner* owner_;
  StreamBufferClock clock_;
  SoundDecompressorCache decompressors_;
  SoundChannel* mixerChannel_ = nullptr;
  SoundMixer* channelMixer_ = nullptr;  // the mixer that plays mixerChannel_
  // A channel being started outside the buffer lock: a reset meanwhile
  // stops it too, and only these two channels are fed.
  SoundChannel* startingChannel_ = nullptr;
  SoundMixer* startingMixer_ = nullptr;
  // The format of the audio playing, as the buffer's clock reads it. Each
  // channel plays from a copy of its own, which the mixer reads inside the
  // process lock, so a reset may rewrite this one under the buffer lock.
  SoundFormat mixerFormat_;
  MessageList playedList_;
  StreamMessage* currentMessage_ = nullptr;
  uint32_t audioStartStamp_ = kNoBufferTime;
  bool audioPending_ = false;
  uint32_t resets_ = 0;  // tells a channel start that a reset overtook it
  SpeechConverter speechConverter_;
};

}  // namespace vxm
