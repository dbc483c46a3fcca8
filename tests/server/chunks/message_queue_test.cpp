/*
 * Exercises a MessageQueue on its own, with a fake connection in place of a real one and, in the
 * last test, a real ChunkWriter. Outgoing messages go in through SendMessage and come out through
 * Pull, which calls the channel's source callback by hand; when a connection is set, its gate
 * decides what may come out. Incoming messages go in through AddIncoming, or are claimed from the
 * connection when a stream id is assigned, and leave through TakeIncoming. Whoever takes a message
 * out owns it, so the tests dispose what they pull or take.
 */
#include "server/chunks/message_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/chunks/chunk_writer.h"
#include "tests/media/wire_test_support.h"

namespace vxm {
namespace {

// A connection with a settable gate and a list of unclaimed messages.
struct FakeConnection : QueueConnection {
  Gate gate = Gate::Open;
  StreamMessage* connectCommand = nullptr;
  int wakes = 0;
  MessageList unclaimed;

  // The command is handed over once: the pointer is cleared and the gate closes, so later pulls
  // get nothing until the test opens the gate. Clearing also keeps the destructor from disposing a
  // message that has been passed on.
  Gate TakeConnectGate(StreamMessage** command) override {
    if (gate == Gate::ConnectCommand) {
      *command = connectCommand;
      connectCommand = nullptr;
      gate = Gate::Closed;
      return Gate::ConnectCommand;
    }
    return gate;
  }
  void Wake() override { ++wakes; }
  // The list unlinks the node after a given one, so previous trails the cursor and is null for a
  // match at the head. Of several messages for one stream the oldest goes first, one per call.
  StreamMessage* TakeUnclaimed(uint32_t streamId) override {
    StreamMessage* previous = nullptr;
    for (StreamMessage* m = unclaimed.head; m; previous = m, m = m->next) {
      if (m->StreamId() == streamId) return unclaimed.TakeAfter(previous);
    }
    return nullptr;
  }
  ~FakeConnection() {
    unclaimed.DisposeAll();
    StreamMessage::Dispose(connectCommand);
  }
};

// Stands in for the writer asking the channel for its next message. The outputs are copied even
// when null comes back, and are then 0 unless the source set them.
StreamMessage* Pull(MessageQueue& queue, uint32_t* streamId = nullptr, uint32_t* time = nullptr) {
  uint32_t id = 0, t = 0;
  ChunkChannel* channel = queue.channel();
  StreamMessage* m = channel->source(channel->sourceContext, 2, &id, &t);
  if (streamId) *streamId = id;
  if (time) *time = t;
  return m;
}

TEST(MessageQueue, AudioAndVideoOnStreamZeroAreDroppedButStillWake) {
  FakeConnection connection;
  MessageQueue queue;
  queue.SetConnection(&connection);
  const uint8_t bytes[3] = {1, 2, 3};
  // No stream id was assigned, so the queue sends on stream zero. Both calls report success
  // although nothing is queued.
  EXPECT_TRUE(queue.SendMessage(kMsgAudio, bytes, 3, 100));
  EXPECT_TRUE(queue.SendMessage(kMsgVideo, bytes, 3, 100));
  EXPECT_EQ(queue.OutgoingCount(), 0);
  EXPECT_EQ(connection.wakes, 2);
  EXPECT_TRUE(queue.SendMessage(kMsgCommand, bytes, 3, 100));
  EXPECT_EQ(queue.OutgoingCount(), 1);
  EXPECT_EQ(connection.wakes, 3);
}

TEST(MessageQueue, LimitDropsTheOldestBatch) {
  MessageQueue queue;
  queue.SetLimit(1000, 500);
  for (uint32_t i = 0; i < 1000; ++i) queue.AddIncoming(test::NewMessage(8, 1, i, 1));
  EXPECT_EQ(queue.IncomingCount(), 1000);
  // The message over the limit drops a batch of 500, not just one: 1001 - 500 = 501 stay, and
  // timestamps 0 to 499 are gone.
  queue.AddIncoming(test::NewMessage(8, 1, 1000, 1));
  EXPECT_EQ(queue.IncomingCount(), 501);
  StreamMessage* first = queue.TakeIncoming(-1);
  EXPECT_EQ(first->Timestamp(), 500u);
  StreamMessage::Dispose(first);
}

TEST(MessageQueue, IncomingIsCappedWithoutAnOwnerLimit) {
  MessageQueue queue;  // limit -1, as the connection's own queue
  for (int i = 0; i < MessageQueue::kMaxIncomingMessages + 10; ++i) {
    queue.AddIncoming(test::NewMessage(20, 1, static_cast<uint32_t>(i), 0));
  }
  EXPECT_EQ(queue.IncomingCount(), MessageQueue::kMaxIncomingMessages);
  StreamMessage* first = queue.TakeIncoming(-1);
  EXPECT_EQ(first->Timestamp(), 10u);  // the oldest went
  StreamMessage::Dispose(first);

  MessageQueue big;
  // 70 payloads of 1 MiB are offered and at most 64 may stay. The lower bound shows that no large
  // batch is dropped here, unlike with SetLimit.
  for (int i = 0; i < 70; ++i) big.AddIncoming(test::NewMessage(9, 1 << 20, static_cast<uint32_t>(i), 1));
  EXPECT_LE(big.IncomingCount(), 64);
  EXPECT_GE(big.IncomingCount(), 60);
}

TEST(MessageQueue, TakeIncomingByType) {
  MessageQueue queue;
  queue.AddIncoming(test::NewMessage(20, 1, 1, 0));
  queue.AddIncoming(test::NewMessage(18, 1, 2, 0));
  queue.AddIncoming(test::NewMessage(20, 1, 3, 0));
  StreamMessage* data = queue.TakeIncoming(18);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Timestamp(), 2u);
  // A type that isn't queued gives null and removes nothing. Taking time 2 from the middle kept
  // the order, so -1, which matches every type, then yields time 1.
  EXPECT_EQ(queue.TakeIncoming(9), nullptr);
  StreamMessage* any = queue.TakeIncoming(-1);
  EXPECT_EQ(any->Timestamp(), 1u);
  StreamMessage::Dispose(data);
  StreamMessage::Dispose(any);
  EXPECT_EQ(queue.IncomingCount(), 1);
}

TEST(MessageQueue, ConnectCommandGoesFirstThenTheGateHoldsUntilOpened) {
  FakeConnection connection;
  MessageQueue queue;
  queue.SetConnection(&connection);
  const uint8_t bytes[1] = {1};
  queue.SendMessage(kMsgCommand, bytes, 1, 50);
  connection.gate = QueueConnection::Gate::ConnectCommand;
  // The first payload byte, 0xC0, tells this command from the one queued above, whose byte is 1.
  connection.connectCommand = test::NewMessage(kMsgCommand, 4, 0, 0, 0xC0);

  StreamMessage* first = Pull(queue);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->data[0], 0xC0);
  StreamMessage::Dispose(first);
  EXPECT_EQ(Pull(queue), nullptr);  // closed until the reply is handled
  connection.gate = QueueConnection::Gate::Open;
  uint32_t time = 0;
  StreamMessage* queued = Pull(queue, nullptr, &time);
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(time, 50u);
  StreamMessage::Dispose(queued);
}

TEST(MessageQueue, StreamQueueHoldsMessagesUntilItsIdIsAssigned) {
  FakeConnection connection;
  MessageQueue queue;
  queue.SetConnection(&connection);
  queue.SetOwnedByStream();
  const uint8_t bytes[1] = {1};
  for (uint32_t t = 1; t <= 3; ++t) queue.SendMessage(kMsgData, bytes, 1, t);
  EXPECT_EQ(Pull(queue), nullptr);
  connection.unclaimed.Append(test::NewMessage(kMsgVideo, 1, 77, 5));
  connection.unclaimed.Append(test::NewMessage(kMsgVideo, 1, 78, 6));
  // Sampled here because the sends above may have woken the connection too; only the wake made by
  // AssignStreamId is measured.
  int wakesBefore = connection.wakes;
  queue.AssignStreamId(5);
  EXPECT_EQ(connection.wakes, wakesBefore + 1);
  for (uint32_t t = 1; t <= 3; ++t) {
    uint32_t streamId = 0, time = 0;
    StreamMessage* m = Pull(queue, &streamId, &time);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(streamId, 5u);
    EXPECT_EQ(time, t);
    StreamMessage::Dispose(m);
  }
  StreamMessage* claimed = queue.TakeIncoming(kMsgVideo);
  ASSERT_NE(claimed, nullptr);
  EXPECT_EQ(claimed->Timestamp(), 77u);
  StreamMessage::Dispose(claimed);
  // The message for stream 6 was not claimed and is left to the fake's destructor.
  EXPECT_EQ(connection.unclaimed.Count(), 1);
  // Messages made after the id carry it at once.
  StreamMessage* made = queue.MakeMessage(kMsgAudio, bytes, 1, 9);
  EXPECT_EQ(made->StreamId(), 5u);
  StreamMessage::Dispose(made);
}

TEST(MessageQueue, PayloadOverTwentyFourBitsIsRefused) {
  MessageQueue queue;
  // 0x1000000 is one more than 0xFFFFFF, the largest length that three bytes hold. The buffer
  // really has that size, so the length passed is true.
  std::vector<uint8_t> big(0x1000000);
  EXPECT_EQ(queue.MakeMessage(kMsgCommand, big.data(), 0x1000000, 0), nullptr);
  EXPECT_FALSE(queue.SendMessage(kMsgCommand, big.data(), 0x1000000, 0));
  EXPECT_EQ(queue.OutgoingCount(), 0);
}

TEST(MessageQueue, ClearOutgoingDisposesEverything) {
  MessageQueue queue;
  const uint8_t bytes[1] = {1};
  queue.SendMessage(kMsgCommand, bytes, 1, 0);
  queue.SendMessage(kMsgCommand, bytes, 1, 0);
  queue.ClearOutgoing();
  EXPECT_EQ(queue.OutgoingCount(), 0);
  EXPECT_EQ(Pull(queue), nullptr);
}

TEST(MessageQueue, RegisteredChannelBelongsToTheWriter) {
  ChunkWriter writer(&test::TestClock);
  {
    MessageQueue queue;
    writer.AddChannel(queue.HandOverChannel(), kShareConnection, 2);
    // The queue can still reach the channel after handing it over. In RTMP, ids 0 and 1 mark
    // longer header forms and 2 carries protocol control, so 3 is the first free one.
    EXPECT_EQ(queue.channel()->id, 3u);
    // Closed while the queue still lives, because Pump below runs after the queue is gone.
    writer.CloseChannel(queue.channel());
  }
  // The writer frees the closed channel at its next scheduling or destruction.
  bool progress = false;
  writer.Pump(&progress);
}

}  // namespace
}  // namespace vxm
