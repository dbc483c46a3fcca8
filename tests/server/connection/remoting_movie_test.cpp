// Remoting end to end: movies call a gateway of the tests' own (an HTTP
// server on loopback that reads and writes AMF0 packets). Calls of one
// frame travel in one packet with the connection's headers; replies reach
// the responders by call id; HTTP failures, a newer packet version, a header
// nobody understands and a truncated reply report their status events.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/net/test_http_server.h"
#include "tests/server/net_connection_script.h"
#include "tests/server/test_amf.h"

namespace vxm::test {
namespace {

struct Packet {
  uint32_t version = 0;
  struct Part {
    std::string target, response;
    bool mustUnderstand = false;
    uint32_t length = 0;
    Amf value;
  };
  std::vector<Part> headers, bodies;
};

bool ParsePacket(const std::string& bytes, Packet* out) {
  AmfReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  out->version = r.U16();
  const uint32_t headers = r.U16();
  for (uint32_t i = 0; i < headers && r.ok(); ++i) {
    Packet::Part p;
    p.target = r.Name();
    p.mustUnderstand = r.U8() != 0;
    p.length = r.U32();
    p.value = r.Value();
    out->headers.push_back(p);
  }
  const uint32_t bodies = r.U16();
  for (uint32_t i = 0; i < bodies && r.ok(); ++i) {
    Packet::Part p;
    p.target = r.Name();
    p.response = r.Name();
    p.length = r.U32();
    p.value = r.Value();
    out->bodies.push_back(p);
  }
  return r.ok() && r.done();
}

struct ReplyPart {
  std::string target;
  Amf value;
  bool mustUnderstand = false;
};

std::string BuildReply(const std::vector<ReplyPart>& headers, const std::vector<ReplyPart>& bodies, uint32_t version = 0) {
  std::vector<uint8_t> out;
  AmfPutU16(out, version);
  AmfPutU16(out, uint32_t(headers.size()));
  for (const ReplyPart& h : headers) {
    AmfPutName(out, h.target);
    out.push_back(h.mustUnderstand ? 1 : 0);
    std::vector<uint8_t> v;
    AmfWrite(v, h.value);
    AmfPutU32(out, uint32_t(v.size()));
    out.insert(out.end(), v.begin(), v.end());
  }
  AmfPutU16(out, uint32_t(bodies.size()));
  for (const ReplyPart& b : bodies) {
    AmfPutName(out, b.target);
    AmfPutName(out, "null");
    std::vector<uint8_t> v;
    AmfWrite(v, b.value);
    AmfPutU32(out, uint32_t(v.size()));
    out.insert(out.end(), v.begin(), v.end());
  }
  return std::string(out.begin(), out.end());
}

// Counts events; the run quits at the `total`th.
std::string CountThenQuit(int total, const std::string& label) {
  return "Push \"n\"\nPush \"n\"\nReadVariable\nIncrement\nWriteVariable\nPush \"n\"\nReadVariable\nPush " +
         std::to_string(total) + "\nEquals\nLogicalNot\nJumpIf " + label + "\n" + kQuit + label + ":\n";
}

// A responder `name` whose onResult and onStatus trace and count.
std::string CountingResponder(const std::string& name, int total) {
  return "Push \"" + name + "\", 0\nMakeObject\nWriteVariable\n"
         "Push \"" + name + "\"\nReadVariable\nPush \"onResult\"\nfunction (v)\n" + TraceOf(name + " result ", "v") +
         CountThenQuit(total, name + "R") + "end\nWriteMember\n"
         "Push \"" + name + "\"\nReadVariable\nPush \"onStatus\"\nfunction (v)\n" + TraceOf(name + " status ", "v", "code") +
         CountThenQuit(total, name + "S") + "end\nWriteMember\n";
}

enum class Clock { kWall, kVirtual };

// nc = new NetConnection connected to the gateway; its onStatus traces
// code and description and counts; then `frame1` runs, and `frame2` in the
// frame after next.
std::vector<std::string> PlayGateway(const std::string& url, int total, const std::string& setup, const std::string& frame1,
                                     const std::string& frame2 = "", Clock clock = Clock::kWall) {
  const std::string first = "Push \"n\", 0\nWriteVariable\n" + setup +
                            "Push \"nc\", 0, \"NetConnection\"\nConstructNamed\nWriteVariable\n"
                            "Push \"nc\"\nReadVariable\nPush \"onStatus\"\nfunction (info)\n"
                            "Push \"status \"\nPush \"info\"\nReadVariable\nPush \"code\"\nReadMember\nAdd\n"
                            "Push \" \"\nAdd\nPush \"info\"\nReadVariable\nPush \"description\"\nReadMember\nAdd\nTrace\n" +
                            CountThenQuit(total, "NcS") + "end\nWriteMember\n"
                            "Push \"" + url + "\", 1\nPush \"nc\"\nReadVariable\nPush \"connect\"\nCallMember\n"
                            "Push \"connect returned \"\nSwapTop\nAdd\nTrace\n" + frame1;
  // The second frame's script runs once: the frame after it stops.
  tools::MovieBuilder movie(8);
  movie.FrameRate(0x3C00);
  movie.tags().Tag(tools::EncodeMovieAttributes(tools::kMovieUsesNetwork));
  movie.tags().Tag(tools::EncodeFrameActions(tools::AssembleScript(first)));
  movie.tags().FrameEnd();
  // The first frame's actions may run before the first frame's servicing:
  // one empty frame keeps the later calls out of that frame's packet.
  movie.tags().FrameEnd();
  movie.tags().Tag(tools::EncodeFrameActions(tools::AssembleScript(frame2 + "Stop\n")));
  movie.tags().FrameEnd();
  const std::string path = tools::WriteMovie("remoting.vxm", movie.Build());
  std::vector<std::string> args = {"--frames", "1200", "--trace", path};
  if (clock == Clock::kWall) args.insert(args.begin(), "--realtime");
  tools::RunResult r = tools::RunTool(args);
  EXPECT_EQ(r.code, 0) << r.err;
  return tools::TraceLines(r.out);
}

class RemotingMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Policy("*");
    ASSERT_TRUE(server_.Start(false));
    url_ = "http://127.0.0.1:" + std::to_string(server_.port()) + "/gateway";
  }
  // The gateway host's policy file lets movies of `domain` read from it.
  void Policy(const std::string& domain) {
    server_.Route("/crossdomain.xml", [domain](const TestHttpRequest&, TestHttpConnection& c) {
      c.Send(TestHttpServer::Answer(
          200, "<cross-domain-policy><allow-access-from domain=\"" + domain + "\"/></cross-domain-policy>",
          "Content-Type: text/x-cross-domain-policy\r\n"));
    });
  }
  void Reply(const std::function<std::string(const Packet&)>& answer) {
    server_.Route("/gateway", [this, answer](const TestHttpRequest& request, TestHttpConnection& c) {
      Packet packet;
      const bool parsed = ParsePacket(request.body, &packet);
      {
        std::lock_guard<std::mutex> hold(lock_);
        packets_.push_back(packet);
        parsed_.push_back(parsed);
        types_.push_back(request.Header("content-type"));
      }
      c.Send(answer(packet));
    });
  }
  std::vector<Packet> packets() {
    std::lock_guard<std::mutex> hold(lock_);
    return packets_;
  }
  TestHttpServer server_;
  std::string url_;
  std::mutex lock_;
  std::vector<Packet> packets_;
  std::vector<bool> parsed_;
  std::vector<std::string> types_;
};

// Each body answered: "/<id>/onResult" with its first argument and
// "!", or onStatus with an error for a call named "fail".
std::string EchoAnswer(const Packet& p) {
  std::vector<ReplyPart> bodies;
  for (const Packet::Part& b : p.bodies) {
    const std::string first = b.value.items.empty() ? "" : b.value.items[0].text;
    if (b.target == "fail") {
      bodies.push_back({b.response + "/onStatus", Amf::Obj({{"level", Amf::Str("error")}, {"code", Amf::Str("Gateway.Failed")}})});
    } else {
      bodies.push_back({b.response + "/onResult", Amf::Str(first + "!")});
    }
  }
  return TestHttpServer::Answer(200, BuildReply({}, bodies), "Content-Type: application/x-amf\r\n");
}

TEST_F(RemotingMovieTest, CallsOfAFrameGoInOnePacketWithTheHeaders) {
  Reply(EchoAnswer);
  const std::string credentials =
      "Push \"userid\", \"ann\", \"password\", \"secret\", 2\nMakeObject\n";
  const std::string frame1 =
      credentials + "Push false, \"Credentials\", 3\nPush \"nc\"\nReadVariable\nPush \"addHeader\"\nCallMember\nDrop\n" +
      CallOf("svc.echo", "a", {"one", "extra"}) + CallOf("svc.quiet", "", {"two"});
  const std::string frame2 = CallOf("fail", "b", {"three"});
  auto lines = PlayGateway(url_, 2, CountingResponder("a", 2) + CountingResponder("b", 2), frame1, frame2);
  // The two packets (both posted once the policy has come) and their
  // replies may travel in either order.
  if (lines.size() > 1) std::sort(lines.begin() + 1, lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "a result one!", "b status Gateway.Failed"}));

  auto sent = packets();
  ASSERT_EQ(sent.size(), 2u);
  std::sort(sent.begin(), sent.end(), [](const Packet& a, const Packet& b) { return a.bodies.size() > b.bodies.size(); });
  EXPECT_TRUE(parsed_[0] && parsed_[1]);
  EXPECT_EQ(types_[0], "application/x-amf");
  ASSERT_EQ(sent[0].bodies.size(), 2u);
  EXPECT_EQ(sent[0].bodies[0].target, "svc.echo");
  EXPECT_EQ(sent[0].bodies[0].response, "/1");
  ASSERT_EQ(sent[0].bodies[0].value.kind, Amf::StrictArray);
  ASSERT_EQ(sent[0].bodies[0].value.items.size(), 2u);
  EXPECT_EQ(sent[0].bodies[0].value.items[1].text, "extra");
  EXPECT_EQ(sent[0].bodies[1].target, "svc.quiet");
  EXPECT_EQ(sent[0].bodies[1].response, "/");
  ASSERT_EQ(sent[1].bodies.size(), 1u);
  EXPECT_EQ(sent[1].bodies[0].response, "/2");
  // The header goes with every packet.
  for (const Packet& p : sent) {
    ASSERT_EQ(p.headers.size(), 1u);
    EXPECT_EQ(p.headers[0].target, "Credentials");
    EXPECT_FALSE(p.headers[0].mustUnderstand);
    EXPECT_EQ(p.headers[0].value.MemberText("userid"), "ann");
  }
}

struct FailureCase {
  const char* name;
  std::function<std::string(const Packet&)> answer;
  std::vector<std::string> lines;
};

TEST_F(RemotingMovieTest, FailuresReachTheirStatusHandlers) {
  const std::vector<FailureCase> cases = {
      {"http 500", [](const Packet&) { return TestHttpServer::Answer(500, "no"); },
       {"connect returned true", "status NetConnection.Call.Failed HTTP: Status 500"}},
      {"newer version",
       [](const Packet&) { return TestHttpServer::Answer(200, BuildReply({}, {{"/1/onResult", Amf::Str("x")}}, 3)); },
       {"connect returned true", "status NetConnection.Call.BadVersion "}},
      {"header nobody understands",
       [](const Packet&) {
         return TestHttpServer::Answer(
             200, BuildReply({{"Unknown", Amf::Num(1), true}}, {{"/1/onResult", Amf::Str("never")}}));
       },
       {"connect returned true", "status Client.Header.MustUnderstand Unknown"}},
      {"truncated",
       [](const Packet& p) {
         std::string whole = BuildReply({}, {{"/1/onResult", Amf::Str("first")}, {"/1/onResult", Amf::Str("second")}});
         (void)p;
         return TestHttpServer::Answer(200, whole.substr(0, whole.size() - 4));
       },
       {"connect returned true", "a result first", "status NetConnection.Call.Failed Reply: Truncated"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reply(c.answer);
    const int total = int(c.lines.size()) - 1;
    const auto lines = PlayGateway(url_, total, CountingResponder("a", total), CallOf("svc.echo", "a", {"one"}));
    EXPECT_EQ(lines, c.lines);
  }
}

// The data-access decision comes before the post: a gateway whose host
// grants this movie nobody never sees the call, and the connection hears
// that the call was prohibited.
TEST_F(RemotingMovieTest, ACallTheGatewaysPolicyRefusesIsProhibitedAndNeverPosted) {
  Policy("other.example");
  Reply(EchoAnswer);
  const auto lines = PlayGateway(url_, 1, CountingResponder("a", 1), CallOf("svc.echo", "a", {"one"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Call.Prohibited "}));
  EXPECT_EQ(server_.CountRequests("/crossdomain.xml"), 1);
  EXPECT_EQ(server_.CountRequests("/gateway"), 0);
}

// On vxm-run's virtual clock the run waits for the policy and the reply
// before the next frame, as it does for other loads: each packet's reply
// arrives, in order, well inside the run's network wait.
TEST_F(RemotingMovieTest, RepliesArriveOnTheVirtualClock) {
  Reply(EchoAnswer);
  const auto start = std::chrono::steady_clock::now();
  const auto lines = PlayGateway(url_, 2, CountingResponder("a", 2) + CountingResponder("b", 2),
                                 CallOf("svc.echo", "a", {"one"}), CallOf("svc.echo", "b", {"two"}), Clock::kVirtual);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "a result one!", "b result two!"}));
  EXPECT_EQ(packets().size(), 2u);
  EXPECT_LT(elapsed, std::chrono::seconds(8)) << "the run waited out its network wait";
}

// A reply too short to hold a packet (an empty 200 among them) is ignored:
// no status, and later calls get their replies.
TEST_F(RemotingMovieTest, RepliesTooShortForAPacketAreIgnored) {
  for (const std::string& shortReply : {std::string(), std::string(6, '\0'), std::string("\0\0\0", 3)}) {
    SCOPED_TRACE(shortReply.size());
    Reply([shortReply](const Packet& p) {
      if (!p.bodies.empty() && p.bodies[0].target == "svc.short") return TestHttpServer::Answer(200, shortReply);
      return EchoAnswer(p);
    });
    const auto lines = PlayGateway(url_, 1, CountingResponder("a", 1) + CountingResponder("b", 1),
                                   CallOf("svc.short", "a", {"one"}), CallOf("svc.echo", "b", {"two"}), Clock::kVirtual);
    EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "b result two!"}));
  }
}

TEST_F(RemotingMovieTest, CloseWithoutCallsStillReports) {
  Reply(EchoAnswer);
  const std::string close = "Push 0\nPush \"nc\"\nReadVariable\nPush \"close\"\nCallMember\nDrop\n";
  const auto lines = PlayGateway(url_, 2, "", close);
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Closed undefined",
                                             "status  "}));
  EXPECT_TRUE(packets().empty());
}

}  // namespace
}  // namespace vxm::test
