// The exchange point between one owner of streamed traffic (a connection, or
// one traffic class of a stream) and the streaming connection: outgoing
// messages wait here for the writer's channel, incoming ones for the owner.
#pragma once

#include <cstdint>
#include <mutex>

#include "server/chunks/chunk_channel.h"
#include "media/sound/stream_message.h"

namespace vxm {

// What a queue needs of the connection it belongs to.
class QueueConnection {
 public:
  enum class Gate { Open, Closed, ConnectCommand };
  // The connect gate: a prepared connect command (handed over once), or
  // whether other messages may go out.
  virtual Gate TakeConnectGate(StreamMessage** connectCommand) = 0;
  // Wakes the thread that sends.
  virtual void Wake() = 0;
  // The first message held for a stream id that no stream had claimed, or null.
  virtual StreamMessage* TakeUnclaimed(uint32_t streamId) = 0;

 protected:
  ~QueueConnection() = default;
};

class MessageQueue {
 public:
  // Caps on the incoming list, whatever the owner's limit: a peer cannot make
  // a queue hold more than this before its oldest messages are dropped.
  static constexpr int kMaxIncomingMessages = 8192;
  static constexpr uint64_t kMaxIncomingBytes = 64u << 20;

  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // The channel that pulls this queue's outgoing messages; the owner registers
  // it with the writer (which owns it from then on) and closes it when it goes.
  ChunkChannel* channel() const { return channel_; }
  // The channel to register with a writer: from now on the writer frees it,
  // so the queue never touches it again when it goes.
  ChunkChannel* HandOverChannel() {
    channelHandedOver_ = true;
    return channel_;
  }

  void SetConnection(QueueConnection* connection) { connection_ = connection; }
  // Marks the queue as a stream's: its messages carry the stream's id and wait
  // until it has one.
  void SetOwnedByStream() { ownedByStream_ = true; }
  void SetLimit(int32_t limit, int32_t dropCount);

  // A message of this queue's stream id, or null.
  StreamMessage* MakeMessage(uint8_t type, const void* bytes, uint32_t count, uint32_t time);
  void QueueMessage(StreamMessage* message);
  bool SendMessage(uint8_t type, const void* bytes, uint32_t count, uint32_t time);
  void AddIncoming(StreamMessage* message);
  // The first incoming message of a type (any type for -1), or null.
  StreamMessage* TakeIncoming(int type);
  void ClearOutgoing();
  void AssignStreamId(uint32_t streamId);

  uint32_t streamId() const { return streamId_; }
  int OutgoingCount();
  int IncomingCount();

 private:
  static StreamMessage* NextOutgoingSource(void* context, int32_t argument, uint32_t* streamId,
                                           uint32_t* time);
  StreamMessage* NextOutgoing(uint32_t* streamId, uint32_t* time);
  void AppendLimited(MessageList& list, StreamMessage* message);
  void AppendIncoming(StreamMessage* message);

  ChunkChannel* channel_ = nullptr;
  bool channelHandedOver_ = false;
  QueueConnection* connection_ = nullptr;
  bool ownedByStream_ = false;
  uint32_t streamId_ = 0;
  MessageList outgoing_;
  MessageList incoming_;
  uint64_t incomingBytes_ = 0;
  std::mutex lock_;
  int32_t limit_ = -1;
  int32_t dropCount_ = 1;
};

}  // namespace vxm
