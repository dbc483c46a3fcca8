/*
 * Holds video and data messages in two lists under one lock until their time stamps are due. Push
 * adds a message and drops old ones over the limits, PopByTime hands out what is due, and TakeAll
 * gives a whole list away. The byte count is shared by both lists and changes with each message
 * that enters or leaves.
 */
#include "server/stream/direct_queue.h"

namespace vxm {

void DirectQueue::Push(StreamMessage* message) {
  if (message == nullptr) return;
  message->next = nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  direct_ = true;
  lists_[message->Type() == kMsgData ? kData : kVideo].Append(message);
  bytes_ += message->capacity;
  // The oldest messages go first, from whichever list holds the older head.
  while (lists_[kVideo].Count() + lists_[kData].Count() > kMaxMessages || bytes_ > kMaxBytes) {
    int from = kVideo;
    // On equal stamps the video message goes first, since the data head must be strictly older to
    // be chosen.
    if (lists_[kVideo].head == nullptr ||
        (lists_[kData].head != nullptr && lists_[kData].head->Timestamp() < lists_[kVideo].head->Timestamp())) {
      from = kData;
    }
    StreamMessage* dropped = TakeHeadLocked(from);
    if (dropped == message) {
      // Only the new message is left and it alone is too large: keep it.
      lists_[from].Append(dropped);
      // TakeHeadLocked has already subtracted the capacity, so it is added again with the message.
      bytes_ += dropped->capacity;
      break;
    }
    StreamMessage::Dispose(dropped);
  }
}

// The caller must hold the lock; the mutex is not recursive, so locking again here would hang.
StreamMessage* DirectQueue::TakeHeadLocked(int list) {
  StreamMessage* m = lists_[list].TakeHead();
  if (m != nullptr) {
    bytes_ -= m->capacity;
    m->next = nullptr;
  }
  return m;
}

StreamMessage* DirectQueue::PopByTime(int list, uint32_t limit) {
  std::lock_guard<std::mutex> hold(lock_);
  MessageList& l = lists_[list];
  if (list == kData) {
    if (l.head == nullptr || (limit != kNoLimit && l.head->Timestamp() > limit)) return nullptr;
    return TakeHeadLocked(kData);
  }
  StreamMessage* taken = nullptr;
  while (l.head != nullptr) {
    if (limit != kNoLimit && l.head->Timestamp() > limit) break;
    StreamMessage::Dispose(taken);
    taken = TakeHeadLocked(kVideo);
    // Stops at the first frame that is not disposable, as later pictures may build on it. With
    // disposable frames at 10 and 20 and an inter frame at 30, a limit of 25 returns frame 20 and
    // a limit of 30 returns frame 30.
    if (VideoFrameType(taken) != 3) break;
  }
  return taken;
}

uint32_t DirectQueue::BufferedSpan() {
  std::lock_guard<std::mutex> hold(lock_);
  bool any = false;
  uint32_t first = 0, last = 0;
  for (const MessageList& l : lists_) {
    if (l.head == nullptr) continue;
    const uint32_t head = l.head->Timestamp(), tail = l.tail->Timestamp();
    if (!any || head < first) first = head;
    if (!any || tail > last) last = tail;
    any = true;
  }
  if (!any) return 0;
  return last > first ? last - first : 1;
}

StreamMessage* DirectQueue::TakeAll(int list) {
  std::lock_guard<std::mutex> hold(lock_);
  StreamMessage* chain = lists_[list].head;
  for (StreamMessage* m = chain; m != nullptr; m = m->next) bytes_ -= m->capacity;
  // The list is emptied without disposing anything: the caller now owns the chain.
  lists_[list] = MessageList();
  return chain;
}

void DirectQueue::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  for (MessageList& l : lists_) l.DisposeAll();
  bytes_ = 0;
}

bool DirectQueue::direct() {
  std::lock_guard<std::mutex> hold(lock_);
  return direct_;
}

void DirectQueue::SetDirect(bool direct) {
  std::lock_guard<std::mutex> hold(lock_);
  direct_ = direct;
}

int DirectQueue::count() {
  std::lock_guard<std::mutex> hold(lock_);
  return lists_[kVideo].Count() + lists_[kData].Count();
}

}  // namespace vxm
