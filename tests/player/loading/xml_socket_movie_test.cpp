// XMLSocket end to end: movies built by the test-movie builder play in
// vxm-run on the wall clock against servers this test starts on loopback;
// a socket policy served on a port of the test's own decides the access.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/script_movie.h"
#include "tests/player/loading/test_message_server.h"
#include "tests/player/security/test_socket_policy_server.h"
#include "tests/tools/run_in_process.h"

namespace vxm::test {
namespace {

// s = new XMLSocket(), with onConnect, onData and onClose tracing what they
// hear; closes quit the run. ON_CONNECT runs after a successful connect
// (s is the socket), ON_DATA for each message d.
std::string SocketScript(int port, const std::string& onConnected, const std::string& onData) {
  return R"(
Push "s", 0, "XMLSocket"
ConstructNamed
WriteVariable
Push "s"
ReadVariable
Push "onConnect"
function (ok)
  Push "connect "
  Push "ok"
  ReadVariable
  Add
  Trace
  Push "ok"
  ReadVariable
  JumpIf Up
  Push "VXCommand:quit", ""
  OpenUrlFromStack 0
  Jump Done
Up:
)" + onConnected + R"(
Done:
end
WriteMember
Push "s"
ReadVariable
Push "onData"
function (d)
)" + onData + R"(
end
WriteMember
Push "s"
ReadVariable
Push "onClose"
function ()
  Push "close"
  Trace
  Push "VXCommand:quit", ""
  OpenUrlFromStack 0
end
WriteMember
Push )" + std::to_string(port) + R"(, "127.0.0.1", 2, "s"
ReadVariable
Push "connect"
CallMember
Push "connect returned "
SwapTop
Add
Trace
)";
}

const char kTraceData[] = R"(
  Push "data "
  Push "d"
  ReadVariable
  Add
  Trace
)";

// s.send(text...) with the texts given first to last.
std::string SendCall(const std::vector<std::string>& texts) {
  std::string push = "Push ";
  for (size_t i = texts.size(); i-- > 0;) push += "\"" + texts[i] + "\", ";
  return push + std::to_string(texts.size()) + ", \"s\"\nReadVariable\nPush \"send\"\nCallMember\nDrop\n";
}

std::string AllowPorts(const std::string& ports) {
  return "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"" + ports + "\"/></cross-domain-policy>";
}

class XmlSocketMovieTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(policy_.Start()); }
  void TearDown() override { policy_.Stop(); }

  // Plays the script for at most 20 seconds of frames; the trace lines.
  std::vector<std::string> Play(const std::string& script, const std::string& name, int version = 8) {
    const std::string path = tools::WriteMovie(name, tools::ScriptThenStopMovie(script, version));
    tools::RunResult r = tools::RunTool({"--realtime", "--frames", "1200", "--trace", "--socket-policy-port",
                                         std::to_string(policy_.port()), path});
    EXPECT_EQ(r.code, 0) << r.err;
    return tools::TraceLines(r.out);
  }
  TestSocketPolicyServer policy_;
};

TEST_F(XmlSocketMovieTest, MessagesGoOutWholeAndComeBackSplitAndMerged) {
  std::vector<std::string> heard;
  TestMessageServer server([&](TcpSocket& c) {
    MessageReader reader(&c);
    std::string m;
    for (int i = 0; i < 3 && reader.Next(&m); ++i) heard.push_back(m);
    // One read may end inside a message and hold the start of the next.
    const std::string parts[] = {std::string("echo:ab\0echo:hel", 16), std::string("lo\0echo:b", 9),
                                 std::string("ye\0", 3)};
    for (const std::string& p : parts) {
      c.Send(p.data(), p.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  ASSERT_TRUE(server.Start());
  policy_.SetReply(AllowPorts(std::to_string(server.port())), true);
  const auto lines = Play(SocketScript(server.port(), SendCall({"a", "b"}) + SendCall({"hello"}) + SendCall({"bye"}),
                                       kTraceData),
                          "echo.vxm");
  server.Stop();
  EXPECT_EQ(heard, (std::vector<std::string>{"ab", "hello", "bye"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "connect true", "data echo:ab",
                                             "data echo:hello", "data echo:bye", "close"}));
  EXPECT_EQ(policy_.requests(), 1);
}

TEST_F(XmlSocketMovieTest, RefusedClosedAndPolicyDeniedPortsReportFailure) {
  // Besides policy requests (a master that allows every port's own policy
  // sends one here), nothing may arrive.
  std::atomic<int> movieMessages{0};
  TestMessageServer listening([&](TcpSocket& c) {
    MessageReader reader(&c);
    std::string m;
    while (reader.Next(&m)) {
      if (m == "<policy-file-request/>") break;  // no policy here: the loader hears the close
      ++movieMessages;
    }
  });
  ASSERT_TRUE(listening.Start());
  // A port just let go, other than the listening one (which the system may
  // hand out again right after the probe lets it go).
  uint16_t closedPort = 0;
  for (int tries = 0; tries < 20 && (closedPort == 0 || closedPort == listening.port()); ++tries) {
    TcpSocket probe;
    ASSERT_TRUE(probe.ListenLoopback());
    closedPort = probe.port();
    probe.Close();
  }
  ASSERT_NE(closedPort, listening.port());
  struct Case {
    const char* name;
    int port;
    std::string allowed;
  };
  const Case cases[] = {
      {"closed port, allowed", closedPort, std::to_string(closedPort)},
      {"listening port, policy allows another", listening.port(), std::to_string(closedPort)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    policy_.SetReply(AllowPorts(c.allowed), true);
    const auto lines = Play(SocketScript(c.port, SendCall({"hi"}), kTraceData), "refused.vxm");
    EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "connect false"}));
  }
  listening.Stop();
  EXPECT_EQ(movieMessages.load(), 0);  // the policy kept the movie away
}

TEST_F(XmlSocketMovieTest, WrongArgumentsAndPortsRefuseAtOnce) {
  const std::string script = R"(
Push 1, "s", 0, "XMLSocket"
ConstructNamed
WriteVariable
Push "127.0.0.1", 1, "s"
ReadVariable
Push "connect"
CallMember
TypeName
Trace
Push 70000, "127.0.0.1", 2, "s"
ReadVariable
Push "connect"
CallMember
Trace
Push -1, "127.0.0.1", 2, "s"
ReadVariable
Push "connect"
CallMember
Trace
)";
  const auto lines = Play(script + "Push \"VXCommand:quit\", \"\"\nOpenUrlFromStack 0\n", "arguments.vxm");
  EXPECT_EQ(lines, (std::vector<std::string>{"undefined", "false", "false"}));
}

TEST_F(XmlSocketMovieTest, BadPeersEndTheConnectionWithoutHarm) {
  struct Case {
    const char* name;
    std::function<void(TcpSocket&)> peer;
    std::vector<std::string> expected;
  };
  const std::string garbage("\xff\xfe\x00\x01\x80\x00\xc3\x28\x00tail-without-end", 25);
  const Case cases[] = {
      {"garbage", [&](TcpSocket& c) { c.Send(garbage.data(), garbage.size()); },
       {"connect returned true", "connect true", "data ", "data ?", "data ?", "close"}},
      {"half-open (the peer stops writing)",
       [](TcpSocket& c) {
         c.Send(std::string("one\0two", 7).data(), 7);
         c.ShutdownSend();
         std::this_thread::sleep_for(std::chrono::milliseconds(200));
       },
       {"connect returned true", "connect true", "data one", "close"}},
      {"closes mid-message", [](TcpSocket& c) { c.Send("partial", 7); },
       {"connect returned true", "connect true", "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMessageServer server(c.peer);
    ASSERT_TRUE(server.Start());
    policy_.SetReply(AllowPorts(std::to_string(server.port())), true);
    auto lines = Play(SocketScript(server.port(), "", kTraceData), "bad_peer.vxm");
    // Undecodable text arrives as whatever the string reader makes of it:
    // only that a message came is compared.
    for (size_t i = 0; i < lines.size() && i < c.expected.size(); ++i) {
      if (c.expected[i] == "data ?" && lines[i].rfind("data ", 0) == 0) lines[i] = "data ?";
    }
    EXPECT_EQ(lines, c.expected);
    server.Stop();
  }
}

TEST_F(XmlSocketMovieTest, TheScriptsCloseEndsQuietly) {
  std::atomic<bool> ended{false};
  TestMessageServer server([&](TcpSocket& c) {
    MessageReader reader(&c);
    std::string m;
    ended = !reader.Next(&m);  // the end, not a message
  });
  ASSERT_TRUE(server.Start());
  policy_.SetReply(AllowPorts(std::to_string(server.port())), true);
  const std::string closeAndQuit = R"(
  Push 0, "s"
  ReadVariable
  Push "close"
  CallMember
  Drop
  Push "closed by script"
  Trace
  Push "hi", 1, "s"
  ReadVariable
  Push "send"
  CallMember
  Drop
  Push "VXCommand:quit", ""
  OpenUrlFromStack 0
)";
  const auto lines = Play(SocketScript(server.port(), closeAndQuit, kTraceData), "close.vxm");
  server.Stop();
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "connect true", "closed by script"}));
  EXPECT_TRUE(ended);
}

TEST_F(XmlSocketMovieTest, ByteOrderMarksMakeUtf16Text) {
  // U+4E2D has no zero byte in UTF-16: FF FE 2D 4E, then the message's end.
  const std::string utf16("\xff\xfe\x2d\x4e", 4);
  struct Case {
    int version;
    std::string expected;
  };
  const Case cases[] = {{8, "data \xe4\xb8\xad"}, {6, "data \xe4\xb8\xad"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TestMessageServer server([&](TcpSocket& peer) { peer.Send((utf16 + '\0').data(), utf16.size() + 1); });
    ASSERT_TRUE(server.Start());
    policy_.SetReply(AllowPorts(std::to_string(server.port())), true);
    const auto lines = Play(SocketScript(server.port(), "", kTraceData), "utf16.vxm", c.version);
    server.Stop();
    EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "connect true", c.expected, "close"}));
  }
}

TEST_F(XmlSocketMovieTest, TenMegabytesOfMessagesEchoInOrder) {
  constexpr int kMessages = 100000;  // of 100 bytes: 10 MB each way
  std::atomic<int> echoedInOrder{0};
  std::atomic<bool> mismatch{false};
  auto message = [](int i) {
    std::string m = "m" + std::to_string(i) + ":";
    m.resize(100, char('a' + i % 26));
    return m;
  };
  TestMessageServer server([&](TcpSocket& c) {
    std::thread reader([&] {
      MessageReader in(&c);
      std::string m;
      for (int i = 0; i < kMessages && in.Next(&m); ++i) {
        if (m != message(i)) {
          mismatch = true;
          break;
        }
        ++echoedInOrder;
      }
      if (in.Next(&m) && m == "end") c.Shutdown();  // all came back: close
    });
    std::string batch;
    for (int i = 0; i < kMessages; ++i) {
      batch += message(i);
      batch.push_back('\0');
      if (batch.size() > 60000 || i == kMessages - 1) {
        if (!c.Send(batch.data(), batch.size())) break;
        batch.clear();
      }
    }
    c.Send("end", 4);
    reader.join();
  });
  ASSERT_TRUE(server.Start());
  policy_.SetReply(AllowPorts(std::to_string(server.port())), true);
  // Every message goes straight back.
  const std::string echo = R"(
  Push "d"
  ReadVariable
  Push 1, "s"
  ReadVariable
  Push "send"
  CallMember
  Drop
)";
  const std::string path = tools::WriteMovie("ten_mb.vxm", tools::ScriptThenStopMovie(SocketScript(server.port(), "", echo)));
  tools::RunResult r = tools::RunTool({"--realtime", "--frames", "7200", "--trace", "--socket-policy-port",
                                       std::to_string(policy_.port()), path});
  server.Stop();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(mismatch);
  EXPECT_EQ(echoedInOrder.load(), kMessages);
  EXPECT_EQ(tools::TraceLines(r.out), (std::vector<std::string>{"connect returned true", "connect true", "close"}));
}

}  // namespace
}  // namespace vxm::test
