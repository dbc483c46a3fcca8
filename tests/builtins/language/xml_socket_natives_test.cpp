// XMLSocket objects and their connections over a lifetime: the object's
// death closes its connection, a second connect lets the first go, and a
// player that goes away while connected closes it. A local movie
// that uses the network runs; its socket policy comes from a server of the
// test's own.
#include <atomic>
#include <string>

#include "core/base/cstring_utils.h"
#include "core/memory/garbage_collector.h"
#include "library_fixture.h"
#include "platform/system/clock.h"
#include "platform/system/periodic_timer.h"
#include "player/actions/url_requests.h"
#include "player/loading/xml_socket.h"
#include "player/security/loaded_movie_security.h"
#include "player/security/policy_loader.h"
#include "tests/player/loading/test_message_server.h"
#include "tests/player/security/test_socket_policy_server.h"
#include "tools/lib/control_tags.h"

namespace vxm::test {
namespace {

// Holds each connection until it ends; counts the ends it saw.
struct EndCounter {
  std::atomic<int> accepted{0};
  std::atomic<int> ended{0};
  void Serve(TcpSocket& c) {
    ++accepted;
    MessageReader reader(&c);
    std::string m;
    while (reader.Next(&m)) {
    }
    ++ended;
  }
};

class XmlSocketNativesTest : public LibraryTest {
 protected:
  void SetUp() override {
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    tools::MovieBuilder movie(8);
    movie.tags().Tag(tools::EncodeMovieAttributes(0x1));  // asks for the network
    movie.tags().FrameEnd();
    const tools::Bytes bytes = movie.Build();
    root()->url = StrDup("file:///tmp/vxm_xml_socket_natives.vxm");
    ASSERT_TRUE(p().PlayRootMovieBytes(bytes.data(), bytes.size()));
    ASSERT_TRUE(BindLoadedMovieSecurity(root()));
    p().currentContext = &root()->security;
    ASSERT_EQ(root()->security.sandboxType, kSandboxLocalWithNetwork);
    ASSERT_NE(Global(), nullptr);
    ASSERT_TRUE(policy_.Start());
    p().policyLoader()->SetMasterSocketConnectPort(policy_.port());
  }
  void TearDown() override {
    LibraryTest::TearDown();
    policy_.Stop();
  }
  // Runs frames until done() or ten seconds have passed.
  template <typename Done>
  bool FramesUntil(Done done) {
    const uint32_t start = timeGetTime();
    while (!done()) {
      if (timeGetTime() - start > 10000) return false;
      if (StreamRegistry* streams = globals_.streams) streams->WaitForMessage(10);
      p().DoFrame(false);
    }
    return true;
  }
  // s = new XMLSocket(), with onConnect counting into connects; connect(port).
  void Connect(int port) {
    policy_.SetReply("<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"" + std::to_string(port) +
                         "\"/></cross-domain-policy>",
                     true);
    ASSERT_TRUE(Run(R"(
Push "connects", 0
WriteVariable
Push "s", 0, "XMLSocket"
ConstructNamed
WriteVariable
Push "s"
ReadVariable
Push "onConnect"
function (ok)
  Push "connects", "connects"
  ReadVariable
  Increment
  WriteVariable
  Push "connected", "ok"
  ReadVariable
  WriteVariable
end
WriteMember
Push )" + std::to_string(port) + R"(, "127.0.0.1", 2, "s"
ReadVariable
Push "connect"
CallMember
Drop
)"));
  }
  // Connects s to the counting server and waits for onConnect(true).
  void ConnectToServer() {
    ASSERT_TRUE(server_.Start());
    Connect(server_.port());
    ASSERT_TRUE(FramesUntil([&] { return Variable("connected") == "true"; }));
    ASSERT_NE(XmlSocket::Of(Socket()), nullptr);
  }
  ScriptObject* Socket() {
    PropEntry* e = Own(root()->scriptObject, "s");
    return e != nullptr && e->value.IsObject() ? e->value.Object() : nullptr;
  }
  TestSocketPolicyServer policy_;
  EndCounter counter_;
  TestMessageServer server_{[this](TcpSocket& c) { counter_.Serve(c); }};
};

TEST_F(XmlSocketNativesTest, TheObjectsDeathClosesItsConnection) {
  ConnectToServer();
  ASSERT_TRUE(Run("Push \"s\", null\nWriteVariable\n"));  // the last reference goes
  p().collector()->Collect();
  ASSERT_TRUE(FramesUntil([&] { return counter_.ended.load() == 1; }));
  EXPECT_EQ(Variable("connects"), "1");
}

TEST_F(XmlSocketNativesTest, ASecondConnectLetsTheFirstGoQuietly) {
  ConnectToServer();
  ASSERT_TRUE(Run("Push " + std::to_string(server_.port()) +
                  ", \"127.0.0.1\", 2, \"s\"\nReadVariable\nPush \"connect\"\nCallMember\nDrop\n"));
  ASSERT_TRUE(FramesUntil([&] { return Variable("connects") == "2"; }));
  EXPECT_NE(XmlSocket::Of(Socket()), nullptr);
  ASSERT_TRUE(FramesUntil([&] { return counter_.ended.load() == 1 && counter_.accepted.load() == 2; }));
  EXPECT_EQ(Variable("connects"), "2");  // the first one ended without a word
}

TEST_F(XmlSocketNativesTest, APlayerThatGoesAwayWhileConnectedClosesIt) {
  ConnectToServer();
  delete player_;
  player_ = nullptr;
  const uint32_t start = timeGetTime();
  while (counter_.ended.load() == 0 && timeGetTime() - start < 10000) SleepMs(5);
  EXPECT_EQ(counter_.ended.load(), 1);
  player_ = new Player(&globals_);  // for the fixture's tear-down
  ASSERT_TRUE(player_->Init());
}

}  // namespace
}  // namespace vxm::test
