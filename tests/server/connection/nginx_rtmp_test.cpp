// NetConnection against a real streaming server: nginx with its rtmp module
// on a free loopback port. Connect succeeds, a call with a responder gets
// its result, close reports Closed; an unknown application and a closed
// port fail; the default ports are tried in order; the server's chunk size
// and acknowledgement window are honoured.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "server/connection/stream_connection.h"
#include "tests/server/net_connection_script.h"
#include "tests/server/test_amf.h"
#include "tests/server/test_nginx_server.h"
#include "tests/server/test_stream_server.h"

namespace vxm::test {
namespace {

class NginxRtmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestNginxServer::Available()) GTEST_SKIP() << "nginx with its rtmp module is not installed";
    ASSERT_TRUE(nginx_.Start("live", 4000, 5000));
  }
  void TearDown() override {
    StreamConnection::SetDefaultPortMap(nullptr);
    nginx_.Stop();
  }
  TestNginxServer nginx_;
};

// On success: createStream with a responder that traces the stream id and
// closes the connection.
std::string CreateStreamThenClose() {
  return CallOf("createStream", "r");
}
std::string StreamResponder() {
  return "Push \"r\", 0\nMakeObject\nWriteVariable\nPush \"r\"\nReadVariable\nPush \"onResult\"\nfunction (v)\n" +
         TraceOf("stream ", "v") + "Push 0\nPush \"nc\"\nReadVariable\nPush \"close\"\nCallMember\nDrop\nend\nWriteMember\n";
}

TEST_F(NginxRtmpTest, ConnectCallAndCloseWithALongConnectArgument) {
  // 20000 bytes of extra argument: the connect command spans many chunks.
  const std::string extra(20000, 'x');
  const auto lines = Play(ConnectScript(Url(nginx_.port()), CreateStreamThenClose(), StreamResponder(), extra),
                          "nginx_connect.vxm");
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                             "stream 1", "status NetConnection.Connect.Closed"}));
}

TEST_F(NginxRtmpTest, UnknownApplicationAndClosedPortFail) {
  const auto wrong = Play(ConnectScript(Url(nginx_.port(), "nosuchapp"), "", ""), "nginx_wrong.vxm");
  ASSERT_FALSE(wrong.empty());
  EXPECT_EQ(wrong.back(), "status NetConnection.Connect.Failed");
  EXPECT_EQ(std::count(wrong.begin(), wrong.end(), "status NetConnection.Connect.Success"), 0);

  uint16_t closed;
  {
    TcpSocket probe;
    ASSERT_TRUE(probe.ListenLoopback());
    closed = probe.port();
  }
  EXPECT_EQ(Play(ConnectScript(Url(closed), "", ""), "nginx_closed.vxm"),
            (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Failed"}));
}

uint16_t gClosed1935 = 0, gClosed443 = 0, gNginx80 = 0;
uint16_t NginxPortMap(uint16_t port) { return port == 1935 ? gClosed1935 : port == 443 ? gClosed443 : port == 80 ? gNginx80 : port; }

TEST_F(NginxRtmpTest, DefaultPortsAreTriedInOrderUntilTheServerAnswers) {
  TcpSocket a, b;
  ASSERT_TRUE(a.ListenLoopback());
  ASSERT_TRUE(b.ListenLoopback());
  gClosed1935 = a.port();
  gClosed443 = b.port();
  a.Close();
  b.Close();
  gNginx80 = nginx_.port();
  StreamConnection::SetDefaultPortMap(&NginxPortMap);
  const auto lines = Play(ConnectScript("rtmp://127.0.0.1/live", CreateStreamThenClose(), StreamResponder()),
                          "nginx_ports.vxm");
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                             "stream 1", "status NetConnection.Connect.Closed"}));
}

TEST_F(NginxRtmpTest, ServerChunkSizeAndWindowAreHonoured) {
  StreamConnection c;
  auto command = [&](bool vpad) {
    const std::vector<uint8_t> bytes = AmfEncode(
        {Amf::Str("connect"), Amf::Num(1),
         Amf::Obj({{"app", Amf::Str("live")}, {"tcUrl", Amf::Str(Url(nginx_.port()))}, {"vpad", Amf::Bool(vpad)}})});
    return c.commands().MakeMessage(kMsgCommand, bytes.data(), uint32_t(bytes.size()), 0);
  };
  c.SetConnectCommands(command(true), command(false));
  ASSERT_TRUE(c.Start("127.0.0.1", nginx_.port(), kProtocolRtmp, {}));
  StreamMessage* reply = nullptr;
  ASSERT_TRUE(TestStreamServer::WaitFor([&] { return (reply = c.commands().TakeIncoming(kMsgCommand)) != nullptr; }));
  const std::vector<Amf> values = AmfDecodeAll(reply->data, reply->Length());
  StreamMessage::Dispose(reply);
  ASSERT_GE(values.size(), 4u);
  EXPECT_EQ(values[0].text, "_result");
  EXPECT_EQ(values[3].MemberText("code"), "NetConnection.Connect.Success");
  EXPECT_EQ(c.reader().chunkSize(), 4000);
  EXPECT_EQ(c.reader().window(), 5000u);
  c.OpenGate();
  // Calls well past the window: the server keeps answering, so both sides
  // acknowledge and honour each other's windows.
  for (int i = 0; i < 40; ++i) {
    const std::vector<uint8_t> bytes =
        AmfEncode({Amf::Str("createStream"), Amf::Num(2 + i), Amf::Nil(), Amf::Str(std::string(1000, 'y'))});
    c.commands().SendMessage(kMsgCommand, bytes.data(), uint32_t(bytes.size()), 0);
  }
  int answered = 0;
  ASSERT_TRUE(TestStreamServer::WaitFor([&] {
    while (StreamMessage* m = c.commands().TakeIncoming(kMsgCommand)) {
      answered += AmfDecodeAll(m->data, m->Length())[0].text == "_result";
      StreamMessage::Dispose(m);
    }
    return answered == 40;
  }));
  EXPECT_TRUE(c.IsOpen());
  EXPECT_GT(c.writer().sent(), 40000u);
  c.Close(1);
  ASSERT_TRUE(TestStreamServer::WaitFor([&] { return c.IsFinished(); }));
}

}  // namespace
}  // namespace vxm::test
