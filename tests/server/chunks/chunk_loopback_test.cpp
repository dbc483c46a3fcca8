// Our writer and our reader talking to each other over a real TCP connection:
// both ends run the handshake, then exchange interleaved messages of several
// channels, with acknowledgements keeping the flow going.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/server/loopback_endpoint.h"

namespace vxm {
namespace {

std::vector<uint8_t> Pattern(uint32_t sequence, uint32_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(sequence * 31 + i);
  return bytes;
}

struct Expected {
  uint8_t type;
  uint32_t streamId;
  uint32_t sequence;
  uint32_t length;
};

TEST(ChunkLoopback, HandshakeAndInterleavedMessagesOverTcp) {
  test::LoopbackEndpoint client;
  test::LoopbackEndpoint server;
  ASSERT_TRUE(test::ConnectPair(client, server));

  MessageQueue* commands = client.AddQueue(kShareConnection, 0);
  MessageQueue* audio = client.AddQueue(kShareStreamAudio, 1);
  MessageQueue* video = client.AddQueue(kShareStreamVideo, 1);
  MessageQueue* replies = server.AddQueue(kShareConnection, 0);

  std::vector<Expected> sent;
  for (uint32_t i = 0; i < 200; ++i) {
    uint32_t commandLength = 1 + (i * 37) % 5000;
    commands->SendMessage(kMsgCommand, Pattern(i, commandLength).data(), commandLength, i);
    sent.push_back({kMsgCommand, 0, i, commandLength});
    audio->SendMessage(kMsgAudio, Pattern(i + 1000, 1000).data(), 1000, i * 10);
    sent.push_back({kMsgAudio, 1, i + 1000, 1000});
    video->SendMessage(kMsgVideo, Pattern(i + 2000, 20000).data(), 20000, i * 10);
    sent.push_back({kMsgVideo, 1, i + 2000, 20000});
  }
  for (uint32_t i = 0; i < 50; ++i) replies->SendMessage(kMsgCommand, Pattern(i + 5000, 300).data(), 300, i);

  client.Start();
  server.Start();
  ASSERT_TRUE(server.WaitForMessages(static_cast<int>(sent.size()), 60));
  ASSERT_TRUE(client.WaitForMessages(50, 60));

  // Per type the order is kept; every payload arrives whole.
  std::map<uint8_t, std::vector<Expected>> byType;
  for (const Expected& e : sent) byType[e.type].push_back(e);
  std::map<uint8_t, size_t> seen;
  while (StreamMessage* m = server.TakeReceived()) {
    std::vector<Expected>& list = byType[m->Type()];
    size_t& index = seen[m->Type()];
    ASSERT_LT(index, list.size());
    const Expected& e = list[index++];
    EXPECT_EQ(m->StreamId(), e.streamId);
    ASSERT_EQ(m->Length(), e.length);
    EXPECT_EQ(std::vector<uint8_t>(m->data, m->data + m->Length()), Pattern(e.sequence, e.length));
    StreamMessage::Dispose(m);
  }
  EXPECT_EQ(seen[kMsgCommand], 200u);
  EXPECT_EQ(seen[kMsgAudio], 200u);
  EXPECT_EQ(seen[kMsgVideo], 200u);

  int replyCount = 0;
  while (StreamMessage* m = client.TakeReceived()) {
    EXPECT_EQ(std::vector<uint8_t>(m->data, m->data + m->Length()), Pattern(5000 + replyCount, 300));
    ++replyCount;
    StreamMessage::Dispose(m);
  }
  EXPECT_EQ(replyCount, 50);

  EXPECT_FALSE(client.reader().failed());
  EXPECT_FALSE(server.reader().failed());
  EXPECT_FALSE(client.refused());
  EXPECT_FALSE(server.refused());
  // Four megabytes cannot pass the flow-control limit without the peer's acknowledgements.
  EXPECT_GT(client.writer().sent(), 4000000u);
  EXPECT_GT(client.acknowledgementsSeen(), 0);
  // The audio raised the client's chunk size, and the server's reader followed.
  EXPECT_EQ(client.writer().chunkSize(), 1000);
  EXPECT_EQ(server.reader().chunkSize(), 1000);
  client.Stop();
  server.Stop();
}

}  // namespace
}  // namespace vxm
