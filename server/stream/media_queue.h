// A queue of one class of media messages in a stream buffer, counting the
// memory it holds, and the span of media that several such queues hold.
#pragma once

#include <cstdint>

#include "media/sound/stream_message.h"

namespace vxm {

struct MediaQueue {
  MessageList list;
  uint64_t bytes = 0;  // payload blocks and records

  // What a message costs a queue that holds it.
  static uint64_t Cost(const StreamMessage* m) { return uint64_t(m->capacity) + sizeof(StreamMessage); }

  StreamMessage* head() const { return list.head; }
  StreamMessage* tail() const { return list.tail; }
  bool empty() const { return list.head == nullptr; }
  int count() const { return list.Count(); }
  void Append(StreamMessage* m);
  StreamMessage* TakeHead();
  void DisposeAll();
};

// Milliseconds from the earliest head stamp to the latest tail stamp: 0 when
// every queue is empty; 1 when they are equal (or the latest tail is stamped
// before the earliest head).
uint32_t BufferedSpanOf(const MediaQueue* queues, int count);
// The bytes the queues hold together.
uint64_t QueuedBytesOf(const MediaQueue* queues, int count);

}  // namespace vxm
