// The streaming connection against the tests' own server on loopback: the
// connect command goes first and holds the rest back, pings are answered,
// the server's chunk size and window are honoured, the default ports are
// tried in order, stream messages are routed or held within bounds, and a
// server that sends garbage or vanishes mid-message ends the connection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/tcp_socket.h"
#include "server/connection/stream_connection.h"
#include "tests/server/test_stream_server.h"

namespace vxm {
namespace {

using test::Amf;
using test::TestStreamServer;

StreamMessage* CommandMessage(StreamConnection& c, const std::vector<Amf>& values) {
  const std::vector<uint8_t> bytes = test::AmfEncode(values);
  return c.commands().MakeMessage(kMsgCommand, bytes.data(), uint32_t(bytes.size()), 0);
}

void PrepareConnect(StreamConnection& c, const std::string& app) {
  auto command = [&](bool vpad) {
    return CommandMessage(c, {Amf::Str("connect"), Amf::Num(1),
                              Amf::Obj({{"app", Amf::Str(app)}, {"vpad", Amf::Bool(vpad)}})});
  };
  c.SetConnectCommands(command(true), command(false));
}

// A port nobody listens on: a listener's, closed again.
uint16_t ClosedPort() {
  TcpSocket probe;
  if (!probe.ListenLoopback()) return 1;
  return probe.port();
}

bool WaitEnded(StreamConnection& c) {
  return TestStreamServer::WaitFor([&] { return !c.IsOpen(); });
}

// The first incoming message of a type on stream 0, waiting for it.
StreamMessage* WaitIncoming(StreamConnection& c, int type) {
  StreamMessage* m = nullptr;
  TestStreamServer::WaitFor([&] { return (m = c.commands().TakeIncoming(type)) != nullptr; });
  return m;
}

class StreamConnectionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    StreamConnection::SetDefaultPortMap(nullptr);
    if (connection_) {
      connection_->Close(1);
      ASSERT_TRUE(TestStreamServer::WaitFor([&] { return connection_->IsFinished(); }));
    }
  }
  StreamConnection& Connect(uint16_t port, int32_t givenPort = -2) {
    connection_ = std::make_unique<StreamConnection>();
    PrepareConnect(*connection_, "live");
    EXPECT_TRUE(connection_->Start("127.0.0.1", givenPort == -2 ? port : givenPort, kProtocolRtmp, {}));
    return *connection_;
  }
  std::unique_ptr<StreamConnection> connection_;
};

TEST_F(StreamConnectionTest, ConnectCommandGoesFirstAndHoldsCallsUntilTheReply) {
  TestStreamServer server;
  server.SetHandler([](TestStreamServer&, const std::vector<Amf>&) {});  // answers nothing
  ASSERT_TRUE(server.Start());
  StreamConnection& c = Connect(server.port());
  c.commands().QueueMessage(CommandMessage(c, {Amf::Str("early"), Amf::Num(2), Amf::Nil()}));
  ASSERT_TRUE(server.WaitForCommands(1));
  // The direct route sends the command without the proxy flag.
  EXPECT_EQ(server.commands()[0][0].text, "connect");
  EXPECT_FALSE(server.commands()[0][2].Member("vpad")->boolean);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.commands().size(), 1u) << "a call went out before the connect reply";
  c.OpenGate();
  ASSERT_TRUE(server.WaitForCommands(2));
  EXPECT_EQ(server.commands()[1][0].text, "early");
  EXPECT_TRUE(c.IsOpen());
  EXPECT_EQ(c.connectedPort(), server.port());
}

TEST_F(StreamConnectionTest, PingRequestIsAnsweredWithItsTime) {
  TestStreamServer server;
  ASSERT_TRUE(server.Start());
  Connect(server.port());
  ASSERT_TRUE(server.WaitForCommands(1));
  server.SendPing(12345);
  ASSERT_TRUE(TestStreamServer::WaitFor([&] { return !server.userControls().empty(); }));
  EXPECT_EQ(server.userControls()[0], (std::vector<uint8_t>{0, 7, 0, 0, 0x30, 0x39}));
}

TEST_F(StreamConnectionTest, ServerChunkSizeAndWindowAreHonoured) {
  TestStreamServer server;
  server.SetChunkSize(4096);
  server.SetWindow(4000);
  ASSERT_TRUE(server.Start());
  StreamConnection& c = Connect(server.port());
  ASSERT_TRUE(server.WaitForCommands(1));
  std::vector<uint8_t> big(100000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 13);
  server.SendBytes(kMsgData, big);
  StreamMessage* m = WaitIncoming(c, kMsgData);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->Length(), big.size());
  EXPECT_EQ(std::memcmp(m->data, big.data(), big.size()), 0);
  StreamMessage::Dispose(m);
  EXPECT_EQ(c.reader().chunkSize(), 4096);
  // The client acknowledges what it received within the server's window.
  EXPECT_TRUE(TestStreamServer::WaitFor([&] { return server.acknowledgements() > 0; }));
}

TEST_F(StreamConnectionTest, ClosedPortGivenExplicitlyIsTriedOnce) {
  const uint16_t port = ClosedPort();
  StreamConnection& c = Connect(port);
  ASSERT_TRUE(WaitEnded(c));
  ASSERT_TRUE(TestStreamServer::WaitFor([&] { return c.IsFinished(); }));
  EXPECT_EQ(c.attempts(), (std::vector<std::string>{"127.0.0.1:" + std::to_string(port)}));
}

uint16_t gPort1935 = 0, gPort443 = 0, gPort80 = 0;
uint16_t MapDefaultPort(uint16_t port) {
  return port == 1935 ? gPort1935 : port == 443 ? gPort443 : port == 80 ? gPort80 : port;
}

TEST_F(StreamConnectionTest, DefaultPortsAreTriedInOrder) {
  TestStreamServer server;
  ASSERT_TRUE(server.Start());
  gPort1935 = ClosedPort();
  gPort443 = ClosedPort();
  gPort80 = server.port();
  StreamConnection::SetDefaultPortMap(&MapDefaultPort);
  StreamConnection& c = Connect(0, -1);
  ASSERT_TRUE(server.WaitForCommands(1));
  EXPECT_EQ(c.attempts(), (std::vector<std::string>{"127.0.0.1:1935", "127.0.0.1:443", "127.0.0.1:80"}));
  EXPECT_EQ(c.connectedPort(), 80);
}

TEST_F(StreamConnectionTest, StreamMessagesWaitForTheirStreamWithinBounds) {
  TestStreamServer server;
  ASSERT_TRUE(server.Start());
  StreamConnection& c = Connect(server.port());
  ASSERT_TRUE(server.WaitForCommands(1));
  server.SendBytes(kMsgAudio, {0xAF, 1, 2}, 3);  // nobody's: dropped
  server.SendBytes(kMsgVideo, {0x12, 9, 9}, 3);
  ASSERT_TRUE(TestStreamServer::WaitFor([&] { return server.OutgoingCount(3) == 0; }));
  server.Send({Amf::Str("marker")}, kMsgData, 0);
  ASSERT_NE(WaitIncoming(c, kMsgData), nullptr);  // everything before it has been routed
  EXPECT_EQ(c.unclaimedCount(), 1);

  MessageQueue stream;
  stream.SetOwnedByStream();
  stream.SetConnection(&c);
  stream.AssignStreamId(3);
  StreamMessage* video = stream.TakeIncoming(kMsgVideo);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->data[0], 0x12);
  StreamMessage::Dispose(video);
  EXPECT_EQ(stream.TakeIncoming(-1), nullptr);
  EXPECT_EQ(c.unclaimedCount(), 0);

  // A flood for an id nobody claims keeps only the newest.
  for (int i = 0; i < StreamConnection::kMaxUnclaimed + 40; ++i) server.SendBytes(kMsgData, {uint8_t(i)}, 5);
  // One-chunk messages taken by the server's writer are on the wire before the marker.
  ASSERT_TRUE(TestStreamServer::WaitFor([&] { return server.OutgoingCount(5) == 0; }));
  server.Send({Amf::Str("marker")}, kMsgData, 0);
  StreamMessage* marker = WaitIncoming(c, kMsgData);
  ASSERT_NE(marker, nullptr);
  StreamMessage::Dispose(marker);
  EXPECT_EQ(c.unclaimedCount(), StreamConnection::kMaxUnclaimed);
}

struct BadInput {
  const char* name;
  std::vector<uint8_t> bytes;
  bool dropAfter;
};

TEST_F(StreamConnectionTest, GarbageOrACutMessageEndsTheConnection) {
  const BadInput cases[] = {
      // A type 0 header on chunk stream 3 announcing 16 MB - 1, over the reader's limit.
      {"oversized", {0x03, 0, 0, 0, 0xFF, 0xFF, 0xFF, 20, 0, 0, 0, 0}, false},
      // A message of 1000 bytes of which 10 arrive before the server goes.
      {"cut", {0x03, 0, 0, 0, 0, 0x03, 0xE8, 20, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
      // A chunk size of 0 from the server.
      {"chunk size 0", {0x02, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(bad.name);
    TestStreamServer server;
    ASSERT_TRUE(server.Start());
    StreamConnection& c = Connect(server.port());
    // Once the connect reply arrived, the server's writer is between messages.
    StreamMessage* reply = WaitIncoming(c, kMsgCommand);
    ASSERT_NE(reply, nullptr);
    StreamMessage::Dispose(reply);
    server.SendRaw(bad.bytes);
    if (bad.dropAfter) server.DropSession();
    ASSERT_TRUE(WaitEnded(c));
    c.Close(1);
    ASSERT_TRUE(TestStreamServer::WaitFor([&] { return c.IsFinished(); }));
    connection_.reset();
  }
}

TEST_F(StreamConnectionTest, RetiredConnectionsAreDestroyedOnceTheirThreadsEnd) {
  TestStreamServer server;
  ASSERT_TRUE(server.Start());
  RetiredConnections retired;
  for (int i = 0; i < 3; ++i) {
    auto* c = new StreamConnection;
    PrepareConnect(*c, "live");
    ASSERT_TRUE(c->Start("127.0.0.1", server.port(), kProtocolRtmp, {}));
    ASSERT_TRUE(server.WaitFor([&] { return server.sessions() == i + 1; }));
    retired.Retire(c);
  }
  retired.Reap(true, 5000);
  EXPECT_EQ(retired.count(), 0u);
  EXPECT_TRUE(server.WaitFor([&] { return server.sessionsEnded() == 3; }));
}

}  // namespace
}  // namespace vxm
