/*
 * Holds captured audio and video between the threads that push them and the two chunk channels
 * that pull them, all under one mutex. Push judges the backlog before it adds a message, drops or
 * refuses media when the span or the byte total is too high, and wakes the connection after
 * unlocking. The channel callbacks and Pop take messages through Next, which needs the lock held
 * and notes when both queues run dry. The times noted on either side wait for PostBufferEvents.
 */
#include "server/stream/publish_queue.h"

#include "platform/system/clock.h"

namespace vxm {

namespace {

constexpr uint32_t kKeyFrame = 1;
constexpr uint32_t kDisposableFrame = 3;

using Guard = std::lock_guard<std::mutex>;

}  // namespace

PublishQueue::PublishQueue(StreamBufferClock clock)
    : clock_(clock != nullptr ? clock : &timeGetTime) {
  channels_[kTrafficAudio] = ChunkChannel::Create(0, &PublishQueue::NextAudioMessage, this);
  channels_[kTrafficVideo] = ChunkChannel::Create(0, &PublishQueue::NextVideoMessage, this);
  lastEventTime_ = Now();
  Reset();
}

PublishQueue::~PublishQueue() {
  for (int c = 0; c < 2; ++c) {
    queues_[c].DisposeAll();
    // A channel given away through HandOverChannel belongs to its new owner, so destroying it here
    // would free it twice.
    if (!handedOver_[c]) ChunkChannel::Destroy(channels_[c]);
  }
}

void PublishQueue::SetConnection(QueueConnection* connection) {
  Guard hold(lock_);
  connection_ = connection;
}

ChunkChannel* PublishQueue::HandOverChannel(int trafficClass) {
  int c = trafficClass & 1;
  handedOver_[c] = true;
  return channels_[c];
}

void PublishQueue::SetBufferTime(uint32_t milliseconds) {
  Guard hold(lock_);
  limitMs_ = milliseconds == 0 ? 0 : milliseconds < kMinimumLimitMs ? kMinimumLimitMs : milliseconds;
}

uint32_t PublishQueue::LimitMs() {
  Guard hold(lock_);
  return limitMs_;
}

bool PublishQueue::IsOpen() {
  Guard hold(lock_);
  return limitMs_ != 0;
}

void PublishQueue::SetStreamId(uint32_t streamId) {
  Guard hold(lock_);
  streamId_ = streamId;
}

void PublishQueue::Push(StreamMessage* m) {
  if (m == nullptr) return;
  QueueConnection* wake;
  {
    Guard hold(lock_);
    const int c = m->Class();
    if (limitMs_ == 0 || streamId_ == 0 || c > kTrafficVideo) {
      StreamMessage::Dispose(m);
      return;
    }
    // The span is measured without the new message. With a limit of 1000 ms, 1001 to 1500 refuses
    // disposable frames, 1501 to 2000 drops the waiting video, and more than 2000, or a message
    // that would pass the byte cap, empties both queues. The new message may still be appended
    // afterwards.
    const uint32_t span = BufferedSpanOf(queues_, 2), limit = limitMs_;
    bool refuseDisposable = false;
    if (span > 2 * limit || QueuedBytesOf(queues_, 2) + MediaQueue::Cost(m) > maxBytes_) {
      queues_[kTrafficAudio].DisposeAll();
      queues_[kTrafficVideo].DisposeAll();
      waitKeyFrame_ = true;
      fullTime_ = Now();
    } else if (span > limit + limit / 2) {
      queues_[kTrafficVideo].DisposeAll();
      waitKeyFrame_ = true;
      fullTime_ = Now();
    } else if (span > limit) {
      refuseDisposable = true;
      fullTime_ = Now();
    }
    if (c == kTrafficVideo) {
      // The frame type is the top four bits of the first payload byte. An empty message counts as
      // type 0, so it is refused while a key frame is awaited.
      uint32_t frameType = m->Length() > 0 ? m->data[0] >> 4 : 0;
      bool refused = (frameType == kDisposableFrame && refuseDisposable) ||
                     (waitKeyFrame_ && frameType != kKeyFrame);
      if (refused) {
        StreamMessage::Dispose(m);
        return;
      }
      waitKeyFrame_ = false;
    }
    queues_[c].Append(m);
    wake = connection_;
  }
  // Outside the lock because the mutex is not recursive, and a sender that pulls from this queue
  // needs the same lock.
  if (wake != nullptr) wake->Wake();
}

StreamMessage* PublishQueue::Pop(int trafficClass) {
  Guard hold(lock_);
  return Next(trafficClass, nullptr, nullptr);
}

StreamMessage* PublishQueue::Next(int c, uint32_t* streamId, uint32_t* time) {
  if (limitMs_ == 0 || c < 0 || c > kTrafficVideo) return nullptr;
  // A channel pull without a stream id leaves the message queued; Pop passes null and skips this
  // test.
  if (streamId != nullptr && streamId_ == 0) return nullptr;
  StreamMessage* m = queues_[c].TakeHead();
  if (m == nullptr) return nullptr;
  // Running dry is reported once, when the last waiting message leaves.
  if (queues_[0].empty() && queues_[1].empty()) emptyTime_ = Now();
  if (streamId != nullptr) *streamId = m->StreamId();
  if (time != nullptr) *time = m->Timestamp();
  return m;
}

StreamMessage* PublishQueue::NextAudioMessage(void* context, int32_t, uint32_t* streamId, uint32_t* time) {
  auto* self = static_cast<PublishQueue*>(context);
  Guard hold(self->lock_);
  return self->Next(kTrafficAudio, streamId, time);
}

StreamMessage* PublishQueue::NextVideoMessage(void* context, int32_t, uint32_t* streamId, uint32_t* time) {
  auto* self = static_cast<PublishQueue*>(context);
  Guard hold(self->lock_);
  return self->Next(kTrafficVideo, streamId, time);
}

uint32_t PublishQueue::BufferLength() {
  Guard hold(lock_);
  return BufferedSpanOf(queues_, 2);
}

uint64_t PublishQueue::QueuedBytes() {
  Guard hold(lock_);
  return QueuedBytesOf(queues_, 2);
}

void PublishQueue::Reset() {
  Guard hold(lock_);
  waitKeyFrame_ = true;
  emptyTime_ = fullTime_ = kNoBufferTime;
  queues_[kTrafficAudio].DisposeAll();
  queues_[kTrafficVideo].DisposeAll();
}

void PublishQueue::PostBufferEvents(BufferEventSink& sink) {
  uint32_t empty, full;
  {
    Guard hold(lock_);
    if (!BufferEventRoundDue(Now(), &lastEventTime_)) return;
    empty = emptyTime_;
    full = fullTime_;
    // Cleared under the same lock that read them, so a time noted while the sink runs is kept for
    // the next round.
    emptyTime_ = fullTime_ = kNoBufferTime;
  }
  RaiseBufferEvents(sink, empty, full);
}

void PublishQueue::SetMaxQueuedBytes(uint64_t bytes) {
  Guard hold(lock_);
  maxBytes_ = bytes;
}

}  // namespace vxm
