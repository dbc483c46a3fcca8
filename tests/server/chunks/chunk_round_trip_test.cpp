// Whatever the writer sends, the reader rebuilds exactly: random messages on
// several channels, time stamps that jump back and past 24 bits, audio that
// raises the chunk size, and an output that takes odd amounts per call.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "server/chunks/message_queue.h"
#include "tests/media/wire_test_support.h"

namespace vxm {
namespace {

using test::Bytes;

struct Sent {
  uint8_t type;
  uint32_t time;
  uint32_t streamId;
  Bytes payload;
};

TEST(ChunkRoundTrip, ReaderRebuildsEveryMessageTheWriterSends) {
  std::mt19937 random(1234);
  test::gClockNow = 0;
  ChunkWriter writer(&test::TestClock);
  test::MemoryOutput output;
  writer.SetOutput(&test::MemoryOutput::Write, &output);

  struct Channel {
    MessageQueue queue;
    uint32_t streamId;
    uint32_t time = 0;
  };
  std::vector<std::unique_ptr<Channel>> channels;
  const int32_t shares[] = {kShareConnection, kShareStreamAudio, kShareStreamVideo, kShareStreamData, 5};
  for (int i = 0; i < 5; ++i) {
    auto c = std::make_unique<Channel>();
    c->streamId = i == 0 ? 0 : static_cast<uint32_t>(i);
    if (c->streamId) {
      c->queue.SetOwnedByStream();
      c->queue.AssignStreamId(c->streamId);
    }
    writer.AddChannel(c->queue.HandOverChannel(), shares[i], 2);
    channels.push_back(std::move(c));
  }

  std::map<uint32_t, std::vector<Sent>> expected;  // by stream id and type class
  auto key = [](uint32_t streamId, uint8_t type) { return streamId * 256 + type; };
  for (int n = 0; n < 600; ++n) {
    Channel& c = *channels[random() % channels.size()];
    uint8_t type = c.streamId == 0 ? kMsgCommand : (random() % 3 == 0 ? kMsgAudio : (random() % 2 ? kMsgVideo : kMsgData));
    uint32_t length = random() % 4 == 0 ? random() % 6000 : random() % 300;
    switch (random() % 8) {
      case 0: c.time = c.time > 500 ? c.time - 500 : 0; break;               // earlier
      case 1: c.time += 0x1000000 + random() % 1000; break;                  // past 24 bits
      case 2: break;                                                          // same time
      default: c.time += random() % 100; break;
    }
    if (c.time > 0x70000000) c.time = random() % 1000;
    Bytes payload(length);
    for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
    ASSERT_TRUE(c.queue.SendMessage(type, payload.data(), length, c.time));
    expected[key(c.streamId, type)].push_back({type, c.time, c.streamId, payload});
  }
  // Audio and video of one stream share nothing but the stream id; keep the
  // order per queue, which is per stream and type here.

  output.limit = 37;
  bool echoed = false;
  for (int i = 0; i < 2000000; ++i) {
    bool progress = false;
    StreamMessage::Dispose(writer.Pump(&progress));
    if (writer.handshakeState() == 2 && !echoed) {
      uint8_t peer[kHandshakeBlockSize] = {};
      writer.Notify(kEventPeerBlock, peer, 0);
      echoed = true;
      continue;
    }
    if (!progress) break;
  }
  ASSERT_EQ(writer.handshakeState(), 3);

  ChunkReader reader(&test::TestClock);
  test::MemoryInput input;
  input.bytes = test::ServerHandshake();
  input.bytes.insert(input.bytes.end(), output.bytes.begin() + 1 + 2 * kHandshakeBlockSize, output.bytes.end());
  input.step = 53;
  reader.SetInput(&test::MemoryInput::Read, &input);
  std::map<uint32_t, size_t> next;
  size_t total = 0;
  bool more = true;
  while (more && !reader.failed()) {
    StreamMessage* m = reader.Read(&more);
    if (!m) continue;
    more = true;
    std::vector<Sent>& list = expected[key(m->StreamId(), m->Type())];
    size_t& index = next[key(m->StreamId(), m->Type())];
    ASSERT_LT(index, list.size()) << int{m->Type()} << " on " << m->StreamId();
    const Sent& s = list[index++];
    EXPECT_EQ(m->Timestamp(), s.time) << total;
    ASSERT_EQ(Bytes(m->data, m->data + m->Length()), s.payload) << total;
    StreamMessage::Dispose(m);
    ++total;
  }
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(total, 600u);
  EXPECT_EQ(reader.chunkSize(), writer.chunkSize());
  for (auto& c : channels) writer.CloseChannel(c->queue.channel());
}

}  // namespace
}  // namespace vxm
