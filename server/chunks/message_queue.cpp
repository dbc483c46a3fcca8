/*
 * Holds messages in two lists between an owner and the connection. Outgoing ones enter through
 * QueueMessage and leave when the writer's scheduler calls the channel's source, which ends in
 * NextOutgoing; incoming ones enter through AddIncoming or AssignStreamId and leave through
 * TakeIncoming. A message belongs to the queue while it is listed, and to whoever takes it
 * afterwards. lock_ guards both lists and is not recursive, so connection methods called under it
 * must not call back into the queue.
 */
#include "server/chunks/message_queue.h"

#include <cstring>

namespace vxm {

MessageQueue::MessageQueue() {
  // Id 0 is a placeholder; the writer's AddChannel assigns the real id.
  channel_ = ChunkChannel::Create(0, &MessageQueue::NextOutgoingSource, this);
}

MessageQueue::~MessageQueue() {
  outgoing_.DisposeAll();
  incoming_.DisposeAll();
  if (channel_ && !channelHandedOver_) ChunkChannel::Destroy(channel_);
}

void MessageQueue::SetLimit(int32_t limit, int32_t dropCount) {
  std::lock_guard<std::mutex> hold(lock_);
  limit_ = limit;
  dropCount_ = dropCount;
}

StreamMessage* MessageQueue::MakeMessage(uint8_t type, const void* bytes, uint32_t count, uint32_t time) {
  StreamMessage* message = StreamMessage::New();
  if (!message) return nullptr;
  message->SetType(type);
  message->SetStreamId(streamId_);
  message->SetTimestamp(time);
  if (!message->data || !message->Resize(count)) {  // a payload over 24 bits is refused here
    StreamMessage::Dispose(message);
    return nullptr;
  }
  if (count) std::memcpy(message->data, bytes, count);
  return message;
}

// Takes ownership of the message in every case, even when it discards it. SendMessage therefore
// returns true once a message was built, which does not mean it was queued.
void MessageQueue::QueueMessage(StreamMessage* message) {
  if (!message) return;
  uint8_t type = message->Type();
  if (message->StreamId() == 0 && (type == kMsgAudio || type == kMsgVideo)) {
    StreamMessage::Dispose(message);  // audio and video never go on stream 0
  } else {
    std::lock_guard<std::mutex> hold(lock_);
    AppendLimited(outgoing_, message);
  }
  // Wake runs after lock_ is released, so a sending thread that starts at once can enter
  // NextOutgoing without waiting for this one.
  if (connection_) connection_->Wake();
}

bool MessageQueue::SendMessage(uint8_t type, const void* bytes, uint32_t count, uint32_t time) {
  StreamMessage* message = MakeMessage(type, bytes, count, time);
  if (!message) return false;
  QueueMessage(message);
  return true;
}

// The caller holds lock_. With limit 10, dropCount 3 and 10 messages waiting, the three oldest go
// and the list ends at 8. A limit of -1 or a dropCount below 1 turns dropping off. Only the
// incoming list has a byte count to correct.
void MessageQueue::AppendLimited(MessageList& list, StreamMessage* message) {
  if (limit_ != -1 && list.Count() >= limit_ && dropCount_ >= 1) {
    for (int32_t i = 0; i < dropCount_ && list.head; ++i) {
      StreamMessage* dropped = list.TakeHead();
      if (&list == &incoming_) incomingBytes_ -= dropped->capacity;
      StreamMessage::Dispose(dropped);
    }
  }
  list.Append(message);
}

void MessageQueue::AppendIncoming(StreamMessage* message) {
  AppendLimited(incoming_, message);
  incomingBytes_ += message->capacity;
  // Stopping at the new message means it is kept even if it exceeds the byte cap by itself.
  while (incoming_.head != message &&
         (incoming_.Count() > kMaxIncomingMessages || incomingBytes_ > kMaxIncomingBytes)) {
    StreamMessage* dropped = incoming_.TakeHead();
    incomingBytes_ -= dropped->capacity;
    StreamMessage::Dispose(dropped);
  }
}

void MessageQueue::AddIncoming(StreamMessage* message) {
  if (!message) return;
  std::lock_guard<std::mutex> hold(lock_);
  AppendIncoming(message);
}

StreamMessage* MessageQueue::TakeIncoming(int type) {
  std::lock_guard<std::mutex> hold(lock_);
  StreamMessage* previous = nullptr;
  for (StreamMessage* m = incoming_.head; m; previous = m, m = m->next) {
    if (type == -1 || m->Type() == type) {
      incoming_.TakeAfter(previous);
      incomingBytes_ -= m->capacity;
      return m;
    }
  }
  return nullptr;
}

void MessageQueue::ClearOutgoing() {
  std::lock_guard<std::mutex> hold(lock_);
  outgoing_.DisposeAll();
}

void MessageQueue::AssignStreamId(uint32_t streamId) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    streamId_ = streamId;
    // Messages queued before the stream had an id carry 0 and are passed over by NextOutgoing;
    // relabelling them makes them eligible, hence the Wake at the end.
    for (StreamMessage* m = outgoing_.head; m; m = m->next) m->SetStreamId(streamId);
    if (connection_) {
      while (StreamMessage* held = connection_->TakeUnclaimed(streamId)) AppendIncoming(held);
    }
  }
  if (connection_) connection_->Wake();
}

int MessageQueue::OutgoingCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return outgoing_.Count();
}

int MessageQueue::IncomingCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return incoming_.Count();
}

StreamMessage* MessageQueue::NextOutgoingSource(void* context, int32_t, uint32_t* streamId, uint32_t* time) {
  return static_cast<MessageQueue*>(context)->NextOutgoing(streamId, time);
}

StreamMessage* MessageQueue::NextOutgoing(uint32_t* streamId, uint32_t* time) {
  std::lock_guard<std::mutex> hold(lock_);
  StreamMessage* message = nullptr;
  QueueConnection::Gate gate = QueueConnection::Gate::Open;
  if (connection_) gate = connection_->TakeConnectGate(&message);
  // Behind a closed gate the messages stay queued. For a connect command the gate call has already
  // filled in message, so the list is left alone; without a connection the gate counts as open.
  if (gate == QueueConnection::Gate::Closed) return nullptr;
  if (gate == QueueConnection::Gate::Open) {
    StreamMessage* previous = nullptr;
    for (StreamMessage* m = outgoing_.head; m; previous = m, m = m->next) {
      // Only a stream's queue holds back messages with id 0; for other queues the head goes first.
      if (!ownedByStream_ || m->StreamId() != 0) {
        message = outgoing_.TakeAfter(previous);
        break;
      }
    }
  }
  if (message) {
    *streamId = message->StreamId();
    *time = message->Timestamp();
  }
  return message;
}

}  // namespace vxm
