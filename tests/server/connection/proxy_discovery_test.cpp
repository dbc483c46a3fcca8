// Proxy discovery: the query's datagram, which replies count, the proxy
// picked, the listening ended by a reply's wait, and a streaming connection
// carried by the proxy that answered on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/datagram_socket.h"
#include "server/connection/dhcp_message.h"
#include "server/connection/proxy_discovery.h"
#include "server/connection/stream_connection.h"
#include "tests/server/net_connection_script.h"
#include "tests/server/test_stream_server.h"

namespace vxm {
namespace {

using test::Amf;
using test::TestStreamServer;

// The parts of a reply that the tests vary. With text set, the defaults give a reply that counts,
// so a case changes one field and shows the effect of that field alone. Designated initializers
// must name the fields in the order declared here.
struct ReplyForm {
  // In DHCP, op 2 is a reply and message type 5 an acknowledgement.
  uint8_t op = 2;
  int type = 5;  // option 53; -1 leaves it out
  std::string vendorClass = DhcpMessage::kVendorClassText;
  std::string text;
};

// An empty vendor class or text leaves its option out altogether, since an option of length 0
// would make the whole datagram unparsable and hide what the case is about. The end marker has to
// be added by hand on this path.
std::vector<uint8_t> Reply(const ReplyForm& form) {
  DhcpMessage m;
  m.op = form.op;
  if (form.type >= 0) m.AddOption(DhcpMessage::kMessageType, std::vector<uint8_t>{uint8_t(form.type)});
  if (!form.vendorClass.empty()) m.AddOption(DhcpMessage::kVendorClass, form.vendorClass);
  if (!form.text.empty()) m.AddOption(DhcpMessage::kVendorSpecific, form.text);
  m.AddOption(DhcpMessage::kEnd);
  return m.Serialize();
}

// Puts the response tag in front, so callers pass only the pairs after it.
std::vector<uint8_t> ProxyReply(const std::string& pairs) { return Reply({.text = "tag=vpadresp;" + pairs}); }

// Never asks to stop, so a discovery under test ends its listening for its own reasons. The
// counter is atomic so that it can be read whichever thread raises it.
class InterruptCounter : public ProxyDiscoveryTarget {
 public:
  void InterruptAttempt() override { ++interrupts; }
  bool StopRequested() override { return false; }
  std::atomic<int> interrupts{0};
};

TEST(DhcpMessageTest, OptionsAreKeptSortedAndWrittenAfterTheCookie) {
  // Built with an op, the message brings its vendor class (60) and end marker (255) along; the
  // test adds neither, yet both are expected in the bytes.
  DhcpMessage m(1);
  m.AddOption(55, std::vector<uint8_t>{43});
  m.AddOption(43, std::string("ab"));
  m.AddOption(0);
  m.AddOption(53, std::vector<uint8_t>{8});
  const std::vector<uint8_t> bytes = m.Serialize();
  // 240 is the fixed part with the cookie at 236 to 239. Then come option 43 with 2 + 2 bytes, 53
  // and 55 with 2 + 1 each, the vendor class with 2 + 35, and the single bytes 255 and 0: 289 in
  // all.
  ASSERT_EQ(bytes.size(), 240u + 4 + 3 + 3 + 37 + 1 + 1);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 236, bytes.begin() + 240), (std::vector<uint8_t>{99, 130, 83, 99}));
  EXPECT_EQ(bytes[4], uint8_t(m.xid)) << "the transaction id goes least significant byte first";
  const std::vector<uint8_t> options(bytes.begin() + 240, bytes.end());
  // The options were added as 55, 43, 0, 53 and come out as 43, 53, 55, 60. The comparison stops
  // after the vendor class's length byte, 35.
  const std::vector<uint8_t> head = {43, 2, 'a', 'b', 53, 1, 8, 55, 1, 43, 60, 35};
  EXPECT_EQ(std::vector<uint8_t>(options.begin(), options.begin() + 12), head);
  EXPECT_EQ(options[options.size() - 2], 255);
  EXPECT_EQ(options.back(), 0) << "code 0 goes to the end";
  DhcpMessage read;
  ASSERT_TRUE(read.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(read.xid, m.xid);
  ASSERT_NE(read.FindOption(43), nullptr);
  EXPECT_EQ(read.FindOption(43)->bytes, (std::vector<uint8_t>{'a', 'b'}));
}

TEST(DhcpMessageTest, MalformedDatagramsDoNotParse) {
  const std::vector<uint8_t> good = ProxyReply("proxyinfo=h:1");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than the fixed part", std::vector<uint8_t>(good.begin(), good.begin() + 239)});
  std::vector<uint8_t> cookie = good;
  cookie[237] = 0;
  cases.push_back({"a wrong magic cookie", cookie});
  // The end marker is already in the good datagram, so what this and the next two cases append
  // comes after it. The parser must read on past the marker to refuse them.
  std::vector<uint8_t> overrun = good;
  overrun.push_back(43);
  // Claims 9 bytes where a single one follows.
  overrun.push_back(9);
  overrun.push_back('x');
  cases.push_back({"an option running past the end", overrun});
  std::vector<uint8_t> zero = good;
  zero.push_back(43);
  zero.push_back(0);
  cases.push_back({"an option of length 0", zero});
  std::vector<uint8_t> cut = good;
  cut.push_back(43);
  cases.push_back({"a code without its length", cut});
  for (const Case& c : cases) {
    DhcpMessage m;
    EXPECT_FALSE(m.Parse(c.bytes.data(), c.bytes.size())) << c.what;
  }
  DhcpMessage m;
  // The unaltered datagram parses, so each refusal above comes from the one change made to it.
  EXPECT_TRUE(m.Parse(good.data(), good.size()));
}

TEST(ProxyInfoTest, PairsFillTheFieldsAndTheRestAreExtraFields) {
  // The unknown keys site and rack land in fields in their order, while known keys fill members
  // and are not repeated there. The number -12x is read up to its first odd character, and odd,
  // which has no equals sign, is dropped.
  ProxyInfo info = ProxyInfo::Parse("proxyinfo=10.0.0.5:1935;affinity=1;site=north;rack=7;timestamp=-12x;wait=30;odd");
  EXPECT_EQ(info.host, "10.0.0.5");
  EXPECT_EQ(info.port, 1935);
  EXPECT_EQ(info.affinity, 1);
  EXPECT_EQ(info.timestamp, -12);
  EXPECT_EQ(info.wait, 30);
  ASSERT_EQ(info.fields.size(), 2u);
  EXPECT_EQ(info.fields[0].key, "site");
  EXPECT_EQ(info.fields[0].value, "north");
  EXPECT_EQ(info.fields[1].key, "rack");
  EXPECT_EQ(info.fields[1].value, "7");
  EXPECT_TRUE(info.IsUsable());
  EXPECT_FALSE(ProxyInfo::Parse("proxyinfo=hostonly;affinity=1").IsUsable()) << "without a colon the pair is ignored";
  EXPECT_FALSE(ProxyInfo::Parse("proxyinfo=h:0").IsUsable());
  // A port too large for 32 bits is clamped to the maximum and does not wrap.
  EXPECT_EQ(ProxyInfo::Parse("proxyinfo=h:99999999999").port, INT32_MAX);
}

TEST(ProxyDiscoveryTest, OnlyAcknowledgementsOfOurVendorClassWithAResponseTagCount) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool counts;
  };
  // Carries its own tag because the cases call Reply directly, which lets one of them use a
  // query's tag instead.
  const std::string pairs = "tag=vpadresp;proxyinfo=h:1935";
  const Case cases[] = {
      {"a valid reply", Reply({.text = pairs}), true},
      {"the start of the vendor class", Reply({.vendorClass = "Corvanta", .text = pairs}), true},
      {"a request, not a reply", Reply({.op = 1, .text = pairs}), false},
      {"an offer, not an acknowledgement", Reply({.type = 2, .text = pairs}), false},
      {"no message type", Reply({.type = -1, .text = pairs}), false},
      {"another vendor class", Reply({.vendorClass = "Corvanta Other", .text = pairs}), false},
      {"a vendor class longer than ours", Reply({.vendorClass = std::string(DhcpMessage::kVendorClassText) + "!", .text = pairs}), false},
      {"no vendor class", Reply({.vendorClass = "", .text = pairs}), false},
      {"a query's tag", Reply({.text = "tag=vpadreq;proxyinfo=h:1935"}), false},
      {"no vendor text", Reply({}), false},
      {"no proxyinfo", Reply({.text = "tag=vpadresp;affinity=1"}), false},
      {"port 0", Reply({.text = "tag=vpadresp;proxyinfo=h:0"}), false},
  };
  for (const Case& c : cases) {
    // A new discovery for each case: a result kept from an earlier valid reply would make the
    // later ones seem to count.
    ProxyDiscovery discovery(nullptr);
    discovery.OnReply(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(discovery.HasResult(), c.counts) << c.what;
  }
}

TEST(ProxyDiscoveryTest, TheLowestAffinityIsPickedAndTiesAreBrokenEitherWay) {
  bool sawB = false, sawC = false;
  // Ends as soon as both b and c have been picked. The cap turns a tie that falls the same way
  // every time into a failure instead of an endless loop.
  for (int round = 0; round < 200 && !(sawB && sawC); ++round) {
    ProxyDiscovery discovery(nullptr);
    // a answers first but has affinity 5, so it must lose to b and c, which tie at 2.
    for (const char* pairs : {"proxyinfo=a:1;affinity=5;wait=1000", "proxyinfo=b:2;affinity=2", "proxyinfo=c:3;affinity=2"}) {
      const std::vector<uint8_t> bytes = ProxyReply(pairs);
      discovery.OnReply(bytes.data(), bytes.size());
    }
    const ProxyInfo* picked = discovery.PickProxy();
    ASSERT_NE(picked, nullptr);
    ASSERT_EQ(picked->affinity, 2);
    (picked->host == "b" ? sawB : sawC) = true;
    if (round % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a new clock value
  }
  EXPECT_TRUE(sawB && sawC) << "the random bit never broke the tie one way";
  ProxyDiscovery empty(nullptr);
  EXPECT_EQ(empty.PickProxy(), nullptr);
}

// A proxy of the tests on loopback: reads the query, answers with each
// reply in turn and counts the one-byte receipts it gets back.
class LoopbackProxy {
 public:
  explicit LoopbackProxy(std::vector<std::vector<uint8_t>> replies) : replies_(std::move(replies)) {
    // Bound before the thread starts, so port() is valid once the constructor returns and an early
    // query waits in the socket.
    EXPECT_TRUE(socket_.BindLoopback());
    // Started in the body rather than the initializer list: Serve uses stop_, lock_, query_ and
    // receipts_, which are declared after thread_ and would not be constructed yet.
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread works on the members, so it must be joined before they are destroyed. Serve checks
  // stop_ between its receives, which lets the join return early even when no query ever came.
  ~LoopbackProxy() {
    stop_ = true;
    thread_.join();
  }
  uint16_t port() const { return socket_.localPort(); }
  // A copy made under the lock, as Serve writes on its own thread. It is empty until a query has
  // arrived, which a test uses to show that none was sent.
  std::vector<uint8_t> query() {
    std::lock_guard<std::mutex> hold(lock_);
    return query_;
  }
  int receipts() const { return receipts_.load(); }

 private:
  void Serve() {
    uint8_t buffer[2048];
    SocketAddress from;
    int64_t n = -1;
    // Receives in a limited number of short tries, so that stop_ is noticed between them. An error
    // or an empty datagram counts as nothing received and is tried again.
    for (int i = 0; i < 100 && n <= 0 && !stop_; ++i) n = socket_.RecvFrom(buffer, sizeof buffer, &from, 50);
    if (n <= 0) return;
    {
      // The query is stored before the first reply goes out, so a test whose discovery got an
      // answer can read it at once. The block ends the lock before the pauses below.
      std::lock_guard<std::mutex> hold(lock_);
      query_.assign(buffer, buffer + n);
    }
    for (const std::vector<uint8_t>& reply : replies_) {
      socket_.SendTo(reply.data(), reply.size(), from);
      // The gap lets a reply with wait=0 end the listening before the next reply is sent. Receipts
      // that arrive meanwhile stay in the socket for the loop below.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    SocketAddress sender;
    for (int i = 0; i < 20 && !stop_; ++i) {
      // Only a datagram of exactly one zero byte is a receipt. The loop goes on after the first,
      // so further ones are counted too.
      if (socket_.RecvFrom(buffer, sizeof buffer, &sender, 50) == 1 && buffer[0] == 0) ++receipts_;
    }
  }
  DatagramSocket socket_;
  std::vector<std::vector<uint8_t>> replies_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<uint8_t> query_;
  std::atomic<int> receipts_{0};
};

class ProxyDiscoveryLoopbackTest : public ::testing::Test {
 protected:
  // Sends the broadcast query to this machine, where LoopbackProxy listens. The target is static
  // and outlives the test, so TearDown must put the real broadcast address back.
  void SetUp() override { DatagramSocket::SetBroadcastTarget(htonl(INADDR_LOOPBACK)); }
  void TearDown() override {
    DatagramSocket::SetBroadcastTarget(htonl(INADDR_BROADCAST));
    StreamConnection::SetDefaultPortMap(nullptr);
  }
};

TEST_F(ProxyDiscoveryLoopbackTest, TheQueryIsAnInformWithTheQueryTextAndAZeroWaitEndsTheListening) {
  // The second reply's affinity of -5 would win if it were still heard, so picking first shows
  // that wait=0 ended the listening.
  LoopbackProxy proxy({ProxyReply("proxyinfo=first:1;wait=0"), ProxyReply("proxyinfo=second:2;affinity=-5")});
  InterruptCounter connection;
  ProxyDiscovery discovery(&connection);
  ASSERT_TRUE(discovery.SendQuery(proxy.port(), "rtmp://x/app", 0x12345, false, 400));
  DhcpMessage query;
  const std::vector<uint8_t> bytes = proxy.query();
  ASSERT_TRUE(query.Parse(bytes.data(), bytes.size()));
  // In DHCP, op 1 is a request, message type 8 an inform, and option 55 lists the options wanted,
  // here just 43, the vendor's own.
  EXPECT_EQ(query.op, 1);
  ASSERT_NE(query.FindOption(53), nullptr);
  EXPECT_EQ(query.FindOption(53)->bytes, std::vector<uint8_t>{8});
  ASSERT_NE(query.FindOption(55), nullptr);
  EXPECT_EQ(query.FindOption(55)->bytes, std::vector<uint8_t>{43});
  ASSERT_NE(query.FindOption(60), nullptr);
  const std::string text(query.FindOption(43)->bytes.begin(), query.FindOption(43)->bytes.end());
  EXPECT_EQ(text.rfind("tag=vpadreq;timestamp=", 0), 0u) << text;
  // Only the low 16 bits of the zone are sent: 0x12345 becomes 0x2345, written in decimal as 9029.
  EXPECT_NE(text.find(";zone=" + std::to_string(0x2345) + ";uri=rtmp://x/app"), std::string::npos) << text;
  EXPECT_EQ(text.back(), 'p') << "no terminating zero";
  // The second reply, with its better affinity, came after the listening ended.
  const ProxyInfo* picked = discovery.PickProxy();
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->host, "first");
  // The proxy counts receipts on its own thread and only after its replies and their pauses, so
  // the count has to be waited for.
  EXPECT_TRUE(TestStreamServer::WaitFor([&] { return proxy.receipts() >= 1; }));
  EXPECT_EQ(proxy.receipts(), 1);
  EXPECT_EQ(connection.interrupts.load(), 1) << "the first reply's wait interrupts a direct attempt";
}

TEST_F(ProxyDiscoveryLoopbackTest, AQueryTooLongForOneOptionIsNotSent) {
  ProxyDiscovery discovery(nullptr);
  // An option's length is one byte, so it holds at most 255 bytes, and this address alone has 309.
  // Nothing needs to listen on the port, as the call fails before sending.
  EXPECT_FALSE(discovery.SendQuery(9, "rtmp://x/" + std::string(300, 'a'), 0, false, 0));
}

TEST_F(ProxyDiscoveryLoopbackTest, AConnectionToAnotherHostIsCarriedByTheProxyThatAnswered) {
  TestStreamServer server;
  ASSERT_TRUE(server.Start());
  LoopbackProxy proxy({ProxyReply("proxyinfo=127.0.0.1:" + std::to_string(server.port()) + ";affinity=1;site=north")});
  StreamConnection c;
  // Builds the two forms of the connect command, which differ in vpad alone, so the server can
  // tell which one was sent. The first passed to SetConnectCommands is for the proxy route.
  auto command = [&](bool vpad) {
    const std::vector<uint8_t> b =
        test::AmfEncode({Amf::Str("connect"), Amf::Num(1), Amf::Obj({{"vpad", Amf::Bool(vpad)}})});
    return c.commands().MakeMessage(kMsgCommand, b.data(), uint32_t(b.size()), 0);
  };
  c.SetConnectCommands(command(true), command(false));
  StreamConnectionOptions options;
  options.discoveryPort = proxy.port();
  options.discoveryWait = 300;
  // Names under .invalid never resolve, so the connection can reach the server only through the
  // proxy.
  ASSERT_TRUE(c.Start("proxied.invalid", 1935, kProtocolRtmp, options));
  ASSERT_TRUE(server.WaitForCommands(1));
  EXPECT_TRUE(server.commands()[0][2].Member("vpad")->boolean) << "the proxy route's connect command goes out";
  EXPECT_EQ(c.attempts(), std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())})
      << "the proxy answered in time: no direct attempt";
  std::unique_ptr<ProxyInfo> carried = c.proxy();
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->affinity, 1);
  ASSERT_EQ(carried->fields.size(), 1u);
  EXPECT_EQ(carried->fields[0].value, "north");
  c.Close(1);
  // Waits for the connection to wind down before the server and proxy it talks to are destroyed.
  EXPECT_TRUE(TestStreamServer::WaitFor([&] { return c.IsFinished(); }));
}

TEST_F(ProxyDiscoveryLoopbackTest, ThisMachineAndZoneMinusOneAskForNoProxy) {
  for (const char* host : {"LocalHost", "127.0.0.1", "127.0.0.2"}) {
    SCOPED_TRACE(host);
    TestStreamServer server;
    ASSERT_TRUE(server.Start());
    // This proxy would lead to a working server, so a query sent by mistake would show in query()
    // and in proxy().
    LoopbackProxy proxy({ProxyReply("proxyinfo=127.0.0.1:" + std::to_string(server.port()))});
    StreamConnection c;
    StreamConnectionOptions options;
    options.discoveryPort = proxy.port();
    options.zone = std::string(host) == "127.0.0.2" ? -1 : 0;
    ASSERT_TRUE(c.Start(host, 1, kProtocolRtmp, options));
    // Nothing is expected to listen on port 1, so the direct attempt fails and the connection
    // closes by itself. Checking the query only then gives a wrong one time to go out.
    EXPECT_TRUE(TestStreamServer::WaitFor([&] { return !c.IsOpen(); }));
    EXPECT_TRUE(proxy.query().empty()) << "a query went out";
    EXPECT_EQ(c.proxy(), nullptr);
    EXPECT_TRUE(TestStreamServer::WaitFor([&] { return c.IsFinished(); }));
  }
}

// A movie connects to a host that only the proxy reaches and reads what the
// proxy said of itself.
TEST_F(ProxyDiscoveryLoopbackTest, AMovieSeesTheProxyThatCarriesItsConnection) {
  TestStreamServer server;
  ASSERT_TRUE(server.Start());
  LoopbackProxy proxy({ProxyReply("proxyinfo=127.0.0.1:" + std::to_string(server.port()) + ";site=north")});
  // Writes script that traces one member of the connection's vpadInfo. The label is pushed first
  // and stays under the value, so Add gives a line such as "site north".
  auto traceInfo = [](const std::string& member) {
    return "Push \"" + member + " \", \"nc\"\nReadVariable\nPush \"vpadInfo\"\nReadMember\nPush \"" + member +
           "\"\nReadMember\nAdd\nTrace\n";
  };
  const std::string onSuccess = traceInfo("ip") + traceInfo("port") + traceInfo("site") +
                                test::kQuit;
  // Points the movie's discovery at the port of the test's proxy through the connection object's
  // vpadPort member.
  const std::string setup = "Push \"nc\"\nReadVariable\nPush \"vpadPort\", " + std::to_string(proxy.port()) +
                            "\nWriteMember\n";
  const auto lines = test::Play(test::ConnectScript("rtmp://proxied.invalid:1935/live", onSuccess, setup), "proxied.vxm");
  // The script ends with kQuit and does not close the connection, so no Closed status is expected.
  EXPECT_EQ(lines, (std::vector<std::string>{"connect returned true", "status NetConnection.Connect.Success",
                                             "ip 127.0.0.1", "port " + std::to_string(server.port()), "site north"}));
  ASSERT_TRUE(server.WaitForCommands(1));
  EXPECT_TRUE(server.commands()[0][2].Member("vpad")->boolean);
}

}  // namespace
}  // namespace vxm
