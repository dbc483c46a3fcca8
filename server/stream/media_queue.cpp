/*
 * Keeps each queue's byte count in step with its list by charging the same cost on entry and on
 * exit, and sums spans and bytes over several queues.
 */
#include "server/stream/media_queue.h"

namespace vxm {

void MediaQueue::Append(StreamMessage* m) {
  list.Append(m);
  bytes += Cost(m);
}

StreamMessage* MediaQueue::TakeHead() {
  StreamMessage* m = list.TakeHead();
  // The cost is worked out again from the message, so its capacity must not change while it is
  // queued.
  if (m != nullptr) bytes -= Cost(m);
  return m;
}

void MediaQueue::DisposeAll() {
  while (StreamMessage* m = TakeHead()) StreamMessage::Dispose(m);
}

uint32_t BufferedSpanOf(const MediaQueue* queues, int count) {
  bool any = false;
  uint32_t first = 0, last = 0;
  for (int i = 0; i < count; ++i) {
    if (queues[i].empty()) continue;
    uint32_t head = queues[i].head()->Timestamp(), tail = queues[i].tail()->Timestamp();
    if (!any || head < first) first = head;
    if (!any || tail > last) last = tail;
    any = true;
  }
  if (!any) return 0;
  // A single message has equal head and tail stamps and yields 1, so 0 is left to mean empty.
  return last > first ? last - first : 1;
}

uint64_t QueuedBytesOf(const MediaQueue* queues, int count) {
  uint64_t total = 0;
  for (int i = 0; i < count; ++i) total += queues[i].bytes;
  return total;
}

}  // namespace vxm
