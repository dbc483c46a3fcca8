// NetConnection end to end: movies built by the test-movie builder play in
// vxm-run on the wall clock against the tests' own streaming server on
// loopback: connect with its status events, calls with responders (replies
// out of order, an error, a call never answered), the server's calls of the
// movie's methods and its own status commands, and close.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/net/tcp_socket.h"
#include "tests/server/net_connection_script.h"
#include "tests/server/test_stream_server.h"

namespace vxm::test {
namespace {

TEST(NetConnectionMovieTest, CallsRepliesServerCallsAndClose) {
  std::mutex lock;
  double slowId = 0;
  TestStreamServer server;
  server.SetHandler([&](TestStreamServer& s, const std::vector<Amf>& c) {
    if (c.empty() || c[0].kind != Amf::String) return;
    const std::string& name = c[0].text;
    const double id = c.size() > 1 ? c[1].number : 0;
    if (name == "connect") return s.AcceptConnect(c);
    if (name == "echo") return s.Send({Amf::Str("_result"), Amf::Num(id), Amf::Nil(), c[3]});
    if (name == "slow") {
      std::lock_guard<std::mutex> hold(lock);
      slowId = id;
      return;
    }
    if (name == "fast") {
      // Replies out of order: the later call is answered first.
      s.Send({Amf::Str("_result"), Amf::Num(id), Amf::Nil(), Amf::Str("f")});
      std::lock_guard<std::mutex> hold(lock);
      return s.Send({Amf::Str("_result"), Amf::Num(slowId), Amf::Nil(), Amf::Str("s")});
    }
    if (name == "fail") {
      return s.Send({Amf::Str("_error"), Amf::Num(id), Amf::Nil(),
                     Amf::Obj({{"code", Amf::Str("App.Failed")}, {"level", Amf::Str("error")}})});
    }
    if (name == "unanswered") {
      // A reply for an id nobody waits for does nothing.
      s.Send({Amf::Str("_result"), Amf::Num(999), Amf::Nil(), Amf::Str("stray")});
      s.Send({Amf::Str("serverCall"), Amf::Num(100), Amf::Nil(), Amf::Str("x")});
      s.Send({Amf::Str("missingMethod"), Amf::Num(101), Amf::Nil()});
      return s.Send({Amf::Str("holder/serverCall"), Amf::Num(102), Amf::Nil(), Amf::Str("y")});
    }
    if (name == "_error" && id == 102) {
      // The movie has answered every call: a status command, then the call that closes.
      s.Send({Amf::Str("onStatus"), Amf::Num(0), Amf::Nil(),
              Amf::Obj({{"code", Amf::Str("Server.Notice")}, {"level", Amf::Str("status")}})});
      return s.Send({Amf::Str("done"), Amf::Num(0), Amf::Nil()});
    }
  });
  ASSERT_TRUE(server.Start());
  const std::string url = Url(server.port());

  const std::string onSuccess = CallOf("echo", "r", {"hi"}) + CallOf("slow", "rs") + CallOf("fast", "rf") +
                                CallOf("fail", "re") + CallOf("never", "r") + CallOf("unanswered", "", {"1"});
  const std::string setup =
      Responder("r", "onResult", "result ") + Responder("rs", "onResult", "slow ") +
      Responder("rf", "onResult", "fast ") + Responder("re", "onStatus", "error ", "code") +
      "Push \"nc\"\nReadVariable\nPush \"serverCall\"\nfunction (a)\n" + TraceOf("server called ", "a") +
      "Push \"a\"\nReadVariable\nPush \"!\"\nAdd\nReturn\nend\nWriteMember\n"
      "Push \"holder\", 0\nMakeObject\nWriteVariable\nPush \"holder\"\nReadVariable\nPush \"serverCall\"\n"
      "function (a)\n" + TraceOf("path reached ", "a") + "end\nWriteMember\n"
      "Push \"nc\"\nReadVariable\nPush \"done\"\nfunction ()\nPush \"done\"\nTrace\nPush 0\nPush \"nc\"\nReadVariable\n"
      "Push \"close\"\nCallMember\nDrop\nend\nWriteMember\n";
  const auto lines = Play(ConnectScript(url, onSuccess, setup, "secret-token"), "calls.vxm");
  ASSERT_TRUE(server.WaitFor([&] { return server.sessionsEnded() == 1; }));
  server.Stop();

  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                             "result hi", "fast f", "slow s", "error App.Failed", "server called x",
                                             "status Server.Notice", "done", "status NetConnection.Connect.Closed"}));
  const auto commands = server.commands();
  ASSERT_GE(commands.size(), 10u);
  // The connect command: its name, id 1, the info object and the extra argument.
  ASSERT_GE(commands[0].size(), 4u);
  EXPECT_EQ(commands[0][0].text, "connect");
  EXPECT_EQ(commands[0][1].number, 1);
  EXPECT_EQ(commands[0][2].MemberText("app"), "live");
  EXPECT_EQ(commands[0][2].MemberText("tcUrl"), url);
  EXPECT_EQ(commands[0][2].MemberText("vexilVer"), "WIN 8,0,42,0");
  EXPECT_EQ(commands[0][2].Member("audioCodecs")->number, 615);
  EXPECT_EQ(commands[0][2].Member("videoCodecs")->number, 76);
  EXPECT_FALSE(commands[0][2].Member("vpad")->boolean);
  EXPECT_EQ(commands[0][3].text, "secret-token");
  // Calls number from 2 in order; without a responder the id is 0.
  const std::vector<std::pair<std::string, double>> calls = {{"echo", 2}, {"slow", 3}, {"fast", 4},
                                                             {"fail", 5}, {"never", 6}, {"unanswered", 0}};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(commands[1 + i][0].text, calls[i].first);
    EXPECT_EQ(commands[1 + i][1].number, calls[i].second);
    EXPECT_EQ(commands[1 + i][2].kind, Amf::Null);
  }
  // The movie's answers to the server's calls: a result, and errors for a
  // method it lacks and for a path outside the connection object.
  EXPECT_EQ(commands[7][0].text, "_result");
  EXPECT_EQ(commands[7][1].number, 100);
  EXPECT_EQ(commands[7][3].text, "x!");
  for (size_t i : {8u, 9u}) {
    EXPECT_EQ(commands[i][0].text, "_error");
    EXPECT_EQ(commands[i][1].number, i == 8 ? 101 : 102);
    EXPECT_EQ(commands[i][3].MemberText("code"), "NetConnection.Call.Failed");
    EXPECT_EQ(commands[i][3].MemberText("level"), "error");
  }
}

TEST(NetConnectionMovieTest, RejectedApplicationAndClosedPortFail) {
  TestStreamServer server;
  server.SetHandler([](TestStreamServer& s, const std::vector<Amf>& c) {
    if (c.empty() || c[0].text != "connect") return;
    s.Send({Amf::Str("_error"), Amf::Num(1), Amf::Nil(),
            Amf::Obj({{"level", Amf::Str("error")}, {"code", Amf::Str("NetConnection.Connect.Rejected")}})});
    s.DrainThenDrop();
  });
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(Play(ConnectScript(Url(server.port(), "wrong"), "", ""), "rejected.vxm"),
            (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Rejected",
                                      "status NetConnection.Connect.Failed"}));
  server.Stop();

  uint16_t closed;
  {
    TcpSocket probe;
    ASSERT_TRUE(probe.ListenLoopback());
    closed = probe.port();
  }
  EXPECT_EQ(Play(ConnectScript(Url(closed), "", ""), "closed.vxm"),
            (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Failed"}));
}

TEST(NetConnectionMovieTest, NullEmptyAndRefusedTextsAnswerAtOnce) {
  struct Case {
    const char* url;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"null", {"status NetConnection.Connect.Success", "connect returned true"}},
      {"", {"status NetConnection.Connect.Failed", "connect returned false"}},
      {"rtmp:app", {"status NetConnection.Connect.Failed", "connect returned false"}},
      {"xsfunction:alert", {"status NetConnection.Connect.Failed", "connect returned false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string script = ConnectScript(c.url, "", "");
    if (std::string(c.url) == "null") {
      const std::string quoted = "Push \"null\", 1\n";
      script.replace(script.find(quoted), quoted.size(), "Push null, 1\n");
    }
    script += kQuit;
    EXPECT_EQ(Play(script, "answer.vxm"), c.lines);
  }
}

}  // namespace
}  // namespace vxm::test
