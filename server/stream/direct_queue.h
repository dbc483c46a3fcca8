// The video and data messages of a stream played without a buffer: they
// wait here until the stream's sound player has played up to their time
// stamps. Bounded: a peer that floods or sends far-future stamps loses its
// oldest messages rather than the player its memory.
#pragma once

#include <cstdint>
#include <mutex>

#include "media/sound/stream_message.h"

namespace vxm {

class DirectQueue {
 public:
  enum : int { kVideo = 0, kData = 1 };
  // At most this many messages and payload bytes over both lists.
  static constexpr int kMaxMessages = 2048;
  static constexpr uint64_t kMaxBytes = 32u << 20;
  // "No limit" for PopByTime.
  static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

  DirectQueue() = default;
  ~DirectQueue() { Clear(); }
  DirectQueue(const DirectQueue&) = delete;
  DirectQueue& operator=(const DirectQueue&) = delete;

  // Takes the message: data messages (type 18) to the data list, the rest
  // to the video list. Marks the stream as playing directly.
  void Push(StreamMessage* message);
  // Data: the head when its stamp is at most the limit. Video: the last of
  // the frames due by the limit, dropping the disposable ones that a due
  // successor follows. Owned by the caller; null when none is due.
  StreamMessage* PopByTime(int list, uint32_t limit);
  // Largest tail stamp minus smallest head stamp; 0 when empty, 1 when equal.
  uint32_t BufferedSpan();
  // Every message of a list, oldest first, handed over as a linked chain.
  StreamMessage* TakeAll(int list);
  void Clear();

  bool direct();
  void SetDirect(bool direct);
  int count();

 private:
  StreamMessage* TakeHeadLocked(int list);

  MessageList lists_[2];
  uint64_t bytes_ = 0;
  bool direct_ = false;
  std::mutex lock_;
};

// Frame type of a video message's first payload byte: 1 key, 2 inter, 3 disposable.
inline int VideoFrameType(const StreamMessage* m) {
  return m->Length() > 0 && m->data != nullptr ? m->data[0] >> 4 : 0;
}

}  // namespace vxm
