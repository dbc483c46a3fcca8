// A publishing stream's queue on a real streaming connection whose server
// grants it far less bandwidth than the capture produces: the queue drops by
// its rules, and what reaches the server is still a stream a player can
// decode (video resumes at key frames, stamps in order).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "server/stream/publish_queue.h"
#include "server/connection/stream_connection.h"
#include "tests/server/stream/stream_buffer_support.h"
#include "tests/server/test_stream_server.h"

namespace vxm {
namespace {

using test::Amf;
using test::TestStreamServer;

constexpr uint32_t kStreamId = 1;
constexpr uint32_t kBandwidth = 8000;  // bytes a second
constexpr uint32_t kBufferTimeMs = 1000;
constexpr uint32_t kCaptureMs = 3000;  // of stamps: about 130 KB a second

struct SentFrame {
  uint32_t stamp;
  uint8_t type;
};

class PublishThrottledTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The writer pulls the queue until both threads of the connection end.
    if (connection) {
      connection->Close(1);
      ASSERT_TRUE(TestStreamServer::WaitFor([&] { return connection->IsFinished(); }));
    }
  }
  // The wire keeps stamps relative to the connection's start, so each
  // message carries its own stamp after its first byte.
  StreamMessage* Media(StreamMessage* m) {
    m->SetStreamId(kStreamId);
    uint32_t stamp = m->Timestamp();
    std::memcpy(m->data + 1, &stamp, 4);
    return m;
  }

  PublishQueue queue;
  std::unique_ptr<StreamConnection> connection;
};

TEST_F(PublishThrottledTest, ASlowConnectionGetsADecodableStream) {
  TestStreamServer server;
  server.SetPeerBandwidth(kBandwidth);
  ASSERT_TRUE(server.Start());
  connection = std::make_unique<StreamConnection>();
  auto connect = [&](bool viaProxy) {
    const std::vector<uint8_t> bytes = test::AmfEncode(
        {Amf::Str("connect"), Amf::Num(1), Amf::Obj({{"app", Amf::Str("live")}, {"vpad", Amf::Bool(viaProxy)}})});
    return connection->commands().MakeMessage(kMsgCommand, bytes.data(), uint32_t(bytes.size()), 0);
  };
  connection->SetConnectCommands(connect(true), connect(false));
  queue.SetConnection(connection.get());
  queue.SetBufferTime(kBufferTimeMs);
  queue.SetStreamId(kStreamId);
  queue.Reset();
  connection->writer().AddChannel(queue.HandOverChannel(kTrafficAudio), kShareStreamAudio, 0);
  connection->writer().AddChannel(queue.HandOverChannel(kTrafficVideo), kShareStreamVideo, 0);
  ASSERT_TRUE(connection->Start("127.0.0.1", server.port(), kProtocolRtmp, {}));
  ASSERT_TRUE(server.WaitForCommands(1));
  connection->OpenGate();

  // A capture in real time: 50 bytes of audio every 10 ms, an 8 KB frame
  // every 66 ms (a key frame a second, every other one disposable).
  std::vector<SentFrame> sent;
  RecordingSink events;
  bool full = false;
  for (uint32_t t = 0, frame = 0; t <= kCaptureMs; t += 10) {
    queue.Push(Media(AudioBlock(t, 0x06, 24)));
    if (t >= frame * 1000 / 15) {
      uint8_t type = frame % 15 == 0 ? 1 : (frame % 2 ? 3 : 2);
      queue.Push(Media(VideoFrame(t, type, 8000)));
      sent.push_back({t, type});
      ++frame;
    }
    // At most twice the limit waits, plus the message that came over it.
    ASSERT_LE(queue.BufferLength(), 2 * kBufferTimeMs + 70);
    queue.PostBufferEvents(events);
    for (const std::string& code : events.Take())
      if (code == "NetStream.Buffer.Full/status") full = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(full);
  ASSERT_TRUE(TestStreamServer::WaitFor([&] {
    for (const auto& m : server.media())
      if (m.type == kMsgVideo) return true;
    return false;
  }));
  queue.Reset();

  std::vector<SentFrame> received;
  const std::vector<TestStreamServer::Media> media = server.media();
  ASSERT_FALSE(media.empty());
  auto sentStamp = [](const TestStreamServer::Media& m) {
    uint32_t stamp;
    std::memcpy(&stamp, m.head + 1, 4);
    return stamp;
  };
  const uint32_t shift = media[0].stamp - sentStamp(media[0]);
  uint32_t lastAudio = 0;
  bool anyAudio = false;
  for (const auto& m : media) {
    EXPECT_EQ(m.streamId, kStreamId);
    const uint32_t stamp = sentStamp(m);
    EXPECT_EQ(m.stamp - stamp, shift) << "one shift for every stamp";
    if (m.type == kMsgAudio) {
      if (anyAudio) {
        EXPECT_LT(lastAudio, stamp);
      }
      lastAudio = stamp;
      anyAudio = true;
    } else {
      received.push_back({stamp, uint8_t(m.head[0] >> 4)});
    }
  }
  EXPECT_TRUE(anyAudio);
  ASSERT_FALSE(received.empty());
  EXPECT_LT(received.size(), sent.size());  // the connection could not carry it all
  // Every frame received after a missing reference frame is a key frame.
  size_t next = 0;
  bool broken = false;
  for (const SentFrame& frame : sent) {
    if (next < received.size() && received[next].stamp == frame.stamp) {
      EXPECT_EQ(received[next].type, frame.type);
      if (broken) {
        EXPECT_EQ(frame.type, 1) << "frame " << frame.stamp << " after a dropped reference";
      }
      if (frame.type == 1) broken = false;
      ++next;
    } else if (frame.type != 3) {
      broken = true;
    }
  }
  EXPECT_EQ(next, received.size()) << "frames arrived out of order or were never sent";
}

}  // namespace
}  // namespace vxm
