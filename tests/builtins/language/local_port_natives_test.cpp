// Loopback port connections (table 2341) against helpers this test starts
// on loopback: opening, request and reply, the limits that keep a silent
// helper from holding the player, and the trusted-movie rule.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "builtins/language/native_dispatchers.h"
#include "library_fixture.h"
#include "native_call_helper.h"
#include "platform/clock.h"
#include "player/actions/url_requests.h"
#include "player/loading/local_port_connection.h"
#include "tests/player/loading/test_message_server.h"

namespace vxm::test {
namespace {

class LocalPortNativesTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_NE(Global(), nullptr);
    // Opening a port depends on this sandbox type, so each test starts with it; the last test
    // replaces it to see the refusals.
    root()->security.sandboxType = kSandboxLocalTrusted;  // a trusted local movie runs
  }
  ScriptValue Text(const char* s) {
    ScriptValue v;
    v.SetStringCopy(p(), s, 8);
    return v;
  }
  // The prefix tells the type apart from the text: the boolean true shows as b:true and a string
  // with the same letters as s:true. An empty reply therefore shows as s: and cannot be mistaken
  // for undefined.
  std::string Show(ScriptValue v) {
    if (v.IsUndefined()) return "<undefined>";
    char* text = ValueToCString(p(), v);
    std::string s = text != nullptr ? text : "<null>";
    // The converted text belongs to the caller, so it is copied into s before it is freed.
    MemFree(text);
    return (v.IsStringOrName() ? "s:" : v.TypeCode() == kTypeBool ? "b:" : "o:") + s;
  }
  // The dispatcher picks its method by index: 5 opens a port, 1 closes it, and 19 sends a text and
  // waits for the reply.
  std::string Open(int port) { return Show(CallNative(p(), &LocalPortNatives, 5, {ScriptValue::InlineInt(port)}).result); }
  std::string Close(int port) { return Show(CallNative(p(), &LocalPortNatives, 1, {ScriptValue::InlineInt(port)}).result); }
  std::string Exchange(int port, const char* text) {
    return Show(CallNative(p(), &LocalPortNatives, 19, {ScriptValue::InlineInt(port), Text(text)}).result);
  }
};

// Answers each request with "ok:" and the request, or as the mode says.
enum HelperMode { kAnswer, kSilent, kCloseWithoutZero };

// Exchange blocks the test's thread until a reply comes, so this has to run on another one; that
// is why the counter is atomic.
void Helper(TcpSocket& c, HelperMode mode, std::atomic<int>* requests) {
  MessageReader reader(&c);
  std::string request;
  while (reader.Next(&request)) {
    ++*requests;
    if (mode == kSilent) {
      // Returning at once would close the connection and end the player's wait early. Blocking in
      // a second read keeps the socket open but mute.
      reader.Next(&request);  // waits for the player to give up
      return;
    }
    const std::string reply = "ok:" + request;
    // A zero byte ends a message. The string's own terminator is sent by counting one byte more,
    // so the reply to "first" is 8 characters and 9 bytes; the other mode leaves it out.
    c.Send(reply.data(), reply.size() + (mode == kAnswer ? 1 : 0));
    if (mode == kCloseWithoutZero) return;
  }
}

TEST_F(LocalPortNativesTest, RequestsGetTheirRepliesUntilTheHelperCloses) {
  // Declared before the helper, so that it outlives the callback that holds a reference to it.
  std::atomic<int> requests{0};
  TestMessageServer helper([&](TcpSocket& c) { Helper(c, kAnswer, &requests); });
  ASSERT_TRUE(helper.Start());
  const int port = helper.port();
  EXPECT_EQ(Open(port), "b:true");
  EXPECT_EQ(Open(port), "b:false");  // one connection a port
  EXPECT_EQ(Exchange(port, "first"), "s:ok:first");
  // An empty text is still a full message: the helper sees it, answers it, and it is one of the
  // three requests counted below.
  EXPECT_EQ(Exchange(port, ""), "s:ok:");
  EXPECT_EQ(Exchange(port, "second"), "s:ok:second");
  EXPECT_EQ(requests.load(), 3);
  EXPECT_EQ(Close(port), "b:true");
  EXPECT_EQ(Close(port), "b:false");
  EXPECT_EQ(Exchange(port, "gone"), "s:");  // not open: empty
  EXPECT_EQ(p().loopbackPorts.count(), 0);
}

TEST_F(LocalPortNativesTest, PortsOutsideTheRangeAndRefusedConnectionsDoNotOpen) {
  TcpSocket probe;
  // Listening and closing again yields a port number within the range on which nothing listens any
  // more, so connecting to it is refused.
  ASSERT_TRUE(probe.ListenLoopback());
  const int closed = probe.port();
  probe.Close();
  // 1023 and 65536 lie just past the two ends of the range, while closed passes the range check
  // and fails only at connecting.
  for (int port : {1023, 65536, 0, -5, closed}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(Open(port), "b:false");
  }
  EXPECT_EQ(p().loopbackPorts.count(), 0);
}

TEST_F(LocalPortNativesTest, AHelperThatClosesMidReplyGivesWhatCameAndClosesThePort) {
  std::atomic<int> requests{0};
  TestMessageServer helper([&](TcpSocket& c) { Helper(c, kCloseWithoutZero, &requests); });
  ASSERT_TRUE(helper.Start());
  ASSERT_EQ(Open(helper.port()), "b:true");
  // The text that arrived before the connection ended is handed back although its closing zero
  // byte never came.
  EXPECT_EQ(Exchange(helper.port(), "x"), "s:ok:x");
  EXPECT_EQ(p().loopbackPorts.count(), 0);  // the failed exchange dropped the port
}

TEST_F(LocalPortNativesTest, ASilentHelperCannotHoldThePlayer) {
  std::atomic<int> requests{0};
  TestMessageServer helper([&](TcpSocket& c) { Helper(c, kSilent, &requests); });
  ASSERT_TRUE(helper.Start());
  ASSERT_EQ(Open(helper.port()), "b:true");
  const uint32_t start = timeGetTime();
  EXPECT_EQ(Exchange(helper.port(), "anyone?"), "s:");
  const uint32_t waited = timeGetTime() - start;
  // The lower bound shows that the player really waited for the reply time, with 100 ms of slack
  // for the clock. The upper bound leaves room for a slow machine while still proving that the
  // wait ends.
  EXPECT_GE(waited, LocalPortConnection::kReplyTimeMs - 100);
  EXPECT_LT(waited, LocalPortConnection::kReplyTimeMs * 3);
  EXPECT_EQ(p().loopbackPorts.count(), 0);
  helper.Stop();
}

TEST_F(LocalPortNativesTest, OnlyTrustedLocalMoviesOpenPorts) {
  std::atomic<int> requests{0};
  TestMessageServer helper([&](TcpSocket& c) { Helper(c, kAnswer, &requests); });
  ASSERT_TRUE(helper.Start());
  for (int sandbox : {kSandboxRemote, kSandboxLocalWithFile, kSandboxLocalWithNetwork}) {
    SCOPED_TRACE(sandbox);
    root()->security.sandboxType = uint8_t(sandbox);
    EXPECT_EQ(Open(helper.port()), "b:false");
  }
  EXPECT_EQ(p().loopbackPorts.count(), 0);
  helper.Stop();
  // The helper never saw a connection, so the sandbox check comes before any attempt to connect
  // and not after it.
  EXPECT_EQ(helper.connections(), 0);
}

}  // namespace
}  // namespace vxm::test
