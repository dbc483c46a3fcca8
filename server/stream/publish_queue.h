// The send side of a publishing stream when it has a buffer time: captured
// audio and video wait here for the connection's two media channels, for at
// most about the buffer time; when the connection falls behind, disposable
// frames are refused, then the waiting video and at last all waiting media
// are dropped, video resuming with the next key frame.
//
// Threads: audio is pushed from the microphone's capture thread, video from
// the window thread; the channels' sources run on the connection's sender.
#pragma once

#include <cstdint>
#include <mutex>

#include "media/sound/stream_message.h"
#include "server/stream/buffer_events.h"
#include "server/chunks/chunk_channel.h"
#include "server/stream/media_queue.h"
#include "server/chunks/message_queue.h"

namespace vxm {

class PublishQueue {
 public:
  static constexpr uint32_t kMinimumLimitMs = 500;
  // Whatever the stamps say, the queue never holds more than this: the
  // drop rules read time stamps, which a capture source may repeat.
  static constexpr uint64_t kMaxQueuedBytes = 64u << 20;

  explicit PublishQueue(StreamBufferClock clock = nullptr);
  ~PublishQueue();
  PublishQueue(const PublishQueue&) = delete;
  PublishQueue& operator=(const PublishQueue&) = delete;

  // The connection whose sender a push wakes (null: none).
  void SetConnection(QueueConnection* connection);
  // The two media channels (0 audio, 1 video) that pull this queue. The
  // stream registers them with the writer, which owns them from then on.
  ChunkChannel* channel(int trafficClass) const { return channels_[trafficClass & 1]; }
  ChunkChannel* HandOverChannel(int trafficClass);

  // The stream's buffer time: 0 closes the queue; otherwise its limit is the
  // buffer time, at least 500 ms.
  void SetBufferTime(uint32_t milliseconds);
  uint32_t LimitMs();
  bool IsOpen();
  void SetStreamId(uint32_t streamId);

  // Takes ownership of an audio or video message.
  void Push(StreamMessage* message);
  // The next message of a class (0 audio, 1 video), or null.
  StreamMessage* Pop(int trafficClass);
  // Chunk-channel sources: null while closed or before the stream id is known.
  static StreamMessage* NextAudioMessage(void* context, int32_t argument, uint32_t* streamId,
                                         uint32_t* time);
  static StreamMessage* NextVideoMessage(void* context, int32_t argument, uint32_t* streamId,
                                         uint32_t* time);

  // Milliseconds between the earliest and latest stamps waiting.
  uint32_t BufferLength();
  uint64_t QueuedBytes();
  // Empties the queue; video then waits for a key frame.
  void Reset();
  // "NetStream.Buffer.Full" when the queue went over its limit and
  // "NetStream.Buffer.Empty" when it ran dry, at most one round a second.
  void PostBufferEvents(BufferEventSink& sink);
  // Lowers (or raises) the byte cap; tests use small ones.
  void SetMaxQueuedBytes(uint64_t bytes);

 private:
  uint32_t Now() const { return clock_() & 0x7FFFFFFF; }
  StreamMessage* Next(int trafficClass, uint32_t* streamId, uint32_t* time);

  bool waitKeyFrame_ = true;
  uint32_t emptyTime_ = kNoBufferTime;
  uint32_t fullTime_ = kNoBufferTime;
  uint32_t limitMs_ = 0;
  uint32_t lastEventTime_ = 0;
  QueueConnection* connection_ = nullptr;
  std::mutex lock_;
  MediaQueue queues_[2];
  uint64_t maxBytes_ = kMaxQueuedBytes;
  ChunkChannel* channels_[2] = {};
  bool handedOver_[2] = {};
  uint32_t streamId_ = 0;
  StreamBufferClock clock_;
};

}  // namespace vxm
