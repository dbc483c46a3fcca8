// The HTTP tunnel: a movie connects with rtmpt through the tests' tunnel
// server, which relays to the tests' streaming server; the client opens,
// sends, polls with the server's delay and closes, with request paths that
// count up. The tunnel client alone: poll delays from the status byte,
// failed sessions, refused session ids and content types.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/http_fetch.h"
#include "server/connection/tunnel_client.h"
#include "tests/server/net_connection_script.h"
#include "tests/server/test_stream_server.h"
#include "tests/server/connection/test_tunnel_server.h"

namespace vxm::test {
namespace {

// No proxy of the environment stands between the tests and loopback.
class TunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const char* const kNoEntries[] = {"tunnel.test:80:127.0.0.1", nullptr};
    SetHttpTestOverrides(nullptr, kNoEntries);
  }
  void TearDown() override { SetHttpTestOverrides(nullptr, nullptr); }
  std::atomic<bool> readDone_{false};
};

// The sequence number at the end of a tunnel path, -1 for "/open/1".
int SequenceOf(const std::string& path) {
  if (path == "/open/1") return -1;
  return std::stoi(path.substr(path.rfind('/') + 1));
}

TEST_F(TunnelTest, MovieConnectsCallsAndClosesThroughTheTunnel) {
  TestStreamServer server;
  server.SetHandler([](TestStreamServer& s, const std::vector<Amf>& c) {
    if (c.empty()) return;
    if (c[0].text == "connect") return s.AcceptConnect(c);
    if (c[0].text == "echo") s.Send({Amf::Str("_result"), c[1], Amf::Nil(), c[3]});
  });
  ASSERT_TRUE(server.Start());
  TestTunnelServer tunnel(server.port());
  ASSERT_TRUE(tunnel.Start());

  const std::string onSuccess = CallOf("echo", "r", {"through"});
  const std::string setup = "Push \"r\", 0\nMakeObject\nWriteVariable\nPush \"r\"\nReadVariable\nPush \"onResult\"\n"
                            "function (v)\n" + TraceOf("result ", "v") +
                            "Push 0\nPush \"nc\"\nReadVariable\nPush \"close\"\nCallMember\nDrop\nend\nWriteMember\n";
  const auto lines = Play(ConnectScript("rtmpt://127.0.0.1:" + std::to_string(tunnel.port()) + "/live", onSuccess, setup),
                          "tunnel.vxm");
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                             "result through", "status NetConnection.Connect.Closed"}));
  ASSERT_TRUE(server.WaitFor([&] {
    const auto r = tunnel.requests();
    return !r.empty() && r.back().path.rfind("/close/", 0) == 0;
  })) << [&] {
    std::string all;
    for (const TestHttpRequest& r : tunnel.requests()) all += r.path + " ";
    return all;
  }();
  const auto requests = tunnel.requests();
  tunnel.Stop();
  server.Stop();

  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/open/1");
  // The reader may poll before the first send goes out on a slow machine.
  size_t firstSend = 1;
  while (firstSend < requests.size() && requests[firstSend].path.rfind("/idle/", 0) == 0) ++firstSend;
  ASSERT_LT(firstSend, requests.size());
  EXPECT_EQ(requests[firstSend].path, "/send/4711/" + std::to_string(firstSend - 1));
  int idles = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].Header("content-type"), "application/x-qmr");
    if (i + 1 < requests.size()) {
      EXPECT_EQ(SequenceOf(requests[i].path), int(i) - 1) << requests[i].path;
    }
    idles += requests[i].path.rfind("/idle/4711/", 0) == 0;
  }
  EXPECT_GT(idles, 0);
  EXPECT_EQ(requests.back().path.rfind("/close/4711/", 0), 0u);
  // A poll still on its way when the movie closes is given up, so the close
  // may come one number past a request the server never finished reading.
  const int closeSequence = SequenceOf(requests.back().path);
  const int lastBefore = SequenceOf(requests[requests.size() - 2].path);
  EXPECT_TRUE(closeSequence == lastBefore + 1 || closeSequence == lastBefore + 2) << requests.back().path;
}

struct IdleCounter : TunnelOwner {
  void RequestIdle() override { ++idles; }
  void Wake() override {}
  std::atomic<int> idles{0};
};

TEST_F(TunnelTest, StatusByteSetsThePollDelayOrFailsTheSession) {
  TestStreamServer server;
  ASSERT_TRUE(server.Start());
  struct Case {
    uint8_t status;
    int32_t firstRead;  // > 0: bytes expected; -1: failure
    uint32_t delay;
  };
  for (const Case& c : {Case{0x21, 1, 512}, Case{0x01, 1, 0}, Case{0x20, -1, 0}}) {
    SCOPED_TRACE(int(c.status));
    TestTunnelServer tunnel(server.port());
    tunnel.SetStatusByte(c.status);
    ASSERT_TRUE(tunnel.Start());
    IdleCounter owner;
    TunnelClient client(&owner);
    ASSERT_TRUE(client.Open("127.0.0.1", tunnel.port(), false));
    EXPECT_EQ(client.sessionId(), "4711");
    // C0 and C1 of a handshake: the streaming server answers with S0, S1, S2.
    std::vector<uint8_t> hello(1 + 1536, 0);
    hello[0] = 3;
    ASSERT_EQ(client.Request("/send", hello.data(), uint32_t(hello.size())), int32_t(hello.size()));
    uint8_t buffer[4096];
    // The reply to "/send" carries the server's answer; a reader that found
    // nothing would wait for polls no one makes here, so a watchdog bounds it.
    std::thread watchdog([&] {
      for (int i = 0; i < 500 && !readDone_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!readDone_) client.StopReading();
    });
    const int32_t n = client.Read(buffer, sizeof buffer);
    readDone_ = true;
    watchdog.join();
    readDone_ = false;
    if (c.firstRead < 0) {
      EXPECT_EQ(n, -1);
    } else {
      EXPECT_GT(n, 0);
      EXPECT_EQ(buffer[0], 3);
      EXPECT_EQ(client.pollDelay(), c.delay);
    }
    client.Close();
    EXPECT_FALSE(client.HasSession());
    const size_t made = tunnel.requests().size();
    EXPECT_EQ(tunnel.requests().back().path.rfind("/close/4711/", 0), 0u);
    // After close a request has no session, and a second close sends nothing.
    EXPECT_EQ(client.Request("/send", hello.data(), 1), -1);
    client.Close();
    EXPECT_EQ(tunnel.requests().size(), made);
  }
}

TEST_F(TunnelTest, UnsafeSessionIdsAndContentTypesAreRefused) {
  TestStreamServer server;
  ASSERT_TRUE(server.Start());
  for (const std::string& id : {std::string("../../x"), std::string(32, 'a'), std::string("a b"), std::string()}) {
    SCOPED_TRACE(id);
    TestTunnelServer tunnel(server.port());
    tunnel.SetSessionId(id.empty() ? "\n" : id);
    ASSERT_TRUE(tunnel.Start());
    TunnelClient client(nullptr);
    EXPECT_FALSE(client.Open("127.0.0.1", tunnel.port(), false));
    EXPECT_FALSE(client.HasSession());
  }
  TestTunnelServer tunnel(server.port());
  ASSERT_TRUE(tunnel.Start());
  TunnelClient client(nullptr);
  client.SetContentType("text/plain");
  client.SetContentType("evil\r\nX-Injected: 1");
  ASSERT_TRUE(client.Open("127.0.0.1", tunnel.port(), false));
  client.Close();
  for (const TestHttpRequest& r : tunnel.requests()) {
    EXPECT_EQ(r.Header("content-type"), "text/plain");
    EXPECT_FALSE(r.Has("x-injected"));
  }
}

}  // namespace
}  // namespace vxm::test
