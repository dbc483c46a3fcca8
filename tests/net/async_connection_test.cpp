/*
 * Runs AsyncConnection against a real loopback server and checks its states, its callbacks and the
 * bytes that cross. The test thread pumps the registry's messages, and the callbacks add to
 * strings that the same test then compares. Meanwhile a second thread accepts the client, so a
 * test joins it before using the accepted socket. States such as kConnecting and kResolving are
 * checked before the first Pump.
 */
#include "net/async_connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/send_ring.h"
#include "platform/system/clock.h"
#include "platform/net/tcp_socket.h"
#include "net/stream_registry.h"

namespace vxm::test {
namespace {

// Records what the connection reports.
class RecordingConnection : public AsyncConnection {
 public:
  RecordingConnection(StreamRegistry* registry, const void* owner) : AsyncConnection(registry, owner) {}
  std::vector<std::string> events;
  std::string received;

  void OnConnected(bool failed) override { events.push_back(failed ? "failed" : "connected"); }
  void OnClosed() override { events.push_back("closed"); }
  // Pieces are joined by their count, so the result doesn't depend on how TCP splits the stream,
  // and zero bytes would be kept. On an error the bytes are not touched.
  void OnReceive(bool error, const uint8_t* bytes, size_t count) override {
    if (!error) received.append(reinterpret_cast<const char*>(bytes), count);
  }
  using AsyncConnection::Flush;
};

// A loopback server that accepts one client and keeps it.
class OnePeer {
 public:
  // Listening starts before the constructor returns, so port() can be used at once and a client
  // may connect before the thread reaches Accept.
  OnePeer() {
    EXPECT_TRUE(listener_.ListenLoopback());
    thread_ = std::thread([this] { listener_.Accept(&peer_); });
  }
  ~OnePeer() {
    peer_.Shutdown();
    Join();
  }
  // Can be called again, since joinable() is false after the first join. The join also makes the
  // accept thread's write to peer_ visible to the caller, so it comes before Read() or peer().
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  uint16_t port() const { return listener_.port(); }
  TcpSocket& peer() { return peer_; }
  // Reads exactly n bytes (bounded by the socket's end).
  std::string Read(size_t n) {
    std::string out;
    char buffer[4096];
    // Ends early when the wait doesn't return 1 or Receive gives zero or less, so the result may
    // be shorter than n and callers compare the whole string.
    while (out.size() < n && peer_.WaitReadable(10000) == 1) {
      // The smaller of buffer and remainder keeps the read from passing n: for 9000 bytes the
      // requests are at most 4096, 4096 and 808 when each is filled.
      const int64_t got = peer_.Receive(buffer, std::min(sizeof buffer, n - out.size()));
      if (got <= 0) break;
      out.append(buffer, size_t(got));
    }
    return out;
  }

 private:
  TcpSocket listener_;
  TcpSocket peer_;
  std::thread thread_;
};

// TearDown runs after the test body's locals are gone, so a OnePeer in the body is destroyed while
// its connection is still held here.
class AsyncConnectionTest : public ::testing::Test {
 protected:
  // Hands the registry's messages to the connections until done() or ten seconds.
  template <typename Done>
  bool Pump(Done done) {
    const uint32_t start = timeGetTime();
    // The condition is tested before the clock, so one that already holds succeeds without
    // dispatching anything. The unsigned difference stays right when the clock wraps: from
    // 0xFFFFFF00 to 0x100 is 0x200, or 512.
    while (!done()) {
      if (timeGetTime() - start > 10000) return false;
      registry_.WaitForMessage(20);
      // The same fixture pointer that Make() passes as the owner.
      registry_.DispatchMessages(this);
    }
    return true;
  }
  RecordingConnection* Make() {
    auto* c = new RecordingConnection(&registry_, this);
    c->AddRef();  // the test's own reference, beside the registry's
    held_.push_back(c);
    return c;
  }
  void TearDown() override {
    for (RecordingConnection* c : held_) {
      // Marking comes before Release(), because the object may be gone once the test's reference
      // is dropped.
      c->MarkFinished();
      c->Release();
    }
  }
  StreamRegistry registry_;
  std::vector<RecordingConnection*> held_;
};

TEST_F(AsyncConnectionTest, BytesQueuedWhileConnectingGrowTheRingAndGoOutInOrder) {
  OnePeer server;
  RecordingConnection* c = Make();
  ASSERT_TRUE(c->ConnectByName("127.0.0.1", server.port()));
  EXPECT_EQ(c->state(), BufferedConnection::kConnecting);  // a dotted address skips the lookup
  std::string sent;
  // The repeating alphabet makes most lost or swapped pieces show up in the comparison.
  for (int i = 0; i < 9000; ++i) sent.push_back(char('a' + i % 26));
  ASSERT_TRUE(c->AppendText(sent.c_str()));
  // 9000 bytes don't fit in 8192, so the capacity is the next power of two.
  EXPECT_EQ(c->ring().capacity(), 16384u);
  ASSERT_TRUE(Pump([&] { return c->state() == BufferedConnection::kConnected; }));
  server.Join();
  // No Pump runs after kConnected is seen, so the queued bytes have to leave without further
  // dispatching.
  EXPECT_EQ(server.Read(sent.size()), sent);
  EXPECT_TRUE(c->ring().empty());
  EXPECT_EQ(c->events, std::vector<std::string>{"connected"});
}

TEST_F(AsyncConnectionTest, NothingIsQueuedWhileClosed) {
  RecordingConnection* c = Make();
  EXPECT_FALSE(c->AppendText("dropped"));
  EXPECT_FALSE(c->PutByte(0));
  EXPECT_TRUE(c->ring().empty());
}

TEST_F(AsyncConnectionTest, ThePeerClosingReportsOnceAndFinishes) {
  OnePeer server;
  RecordingConnection* c = Make();
  ASSERT_TRUE(c->ConnectByName("localhost", server.port()));
  // Unlike a dotted address, this name goes through a lookup first; the state is read before Pump
  // can move it on.
  EXPECT_EQ(c->state(), BufferedConnection::kResolving);
  ASSERT_TRUE(Pump([&] { return c->state() == BufferedConnection::kConnected; }));
  server.Join();
  ASSERT_TRUE(server.peer().Send("last words", 10));
  // Closing straight after the send checks that the data still arrives ahead of the close.
  server.peer().Close();
  ASSERT_TRUE(Pump([&] { return c->state() == BufferedConnection::kClosed; }));
  EXPECT_EQ(c->received, "last words");
  EXPECT_EQ(c->events, (std::vector<std::string>{"connected", "closed"}));
  EXPECT_TRUE(c->IsFinished());
}

TEST_F(AsyncConnectionTest, ClosingOnPurposeCanKeepQuiet) {
  OnePeer server;
  RecordingConnection* c = Make();
  ASSERT_TRUE(c->ConnectByName("127.0.0.1", server.port()));
  ASSERT_TRUE(Pump([&] { return c->state() == BufferedConnection::kConnected; }));
  // The true argument suppresses OnClosed, so the events below still end with "connected".
  c->SetState(BufferedConnection::kClosed, true);
  EXPECT_EQ(c->events, std::vector<std::string>{"connected"});
  EXPECT_TRUE(c->finished());
  server.Join();
  EXPECT_EQ(server.Read(1), "");  // the server sees the end
}

TEST_F(AsyncConnectionTest, FailedAttemptsReportFailureAndNoClose) {
  TcpSocket probe;
  ASSERT_TRUE(probe.ListenLoopback());
  // Taken while the socket still listens; after Close() nothing answers there, which gives a port
  // that refuses.
  const uint16_t closed = probe.port();
  probe.Close();
  struct Case {
    const char* host;
    bool started;
  };
  // A refused port (by address and after a lookup), and a name that cannot
  // be looked up (an empty name, no network needed).
  const Case cases[] = {{"127.0.0.1", true}, {"localhost", true}, {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    RecordingConnection* connection = Make();
    // Even a doomed attempt returns true here; the failure comes later, through the pump, as the
    // event "failed".
    ASSERT_EQ(connection->ConnectByName(c.host, closed), c.started);
    ASSERT_TRUE(Pump([&] { return connection->finished(); }));
    EXPECT_EQ(connection->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(connection->state(), BufferedConnection::kClosed);
  }
}

TEST_F(AsyncConnectionTest, TheRingRefusesWhatWouldPassItsLimit) {
  OnePeer server;
  RecordingConnection* c = Make();
  ASSERT_TRUE(c->ConnectByName("127.0.0.1", server.port()));  // connecting: nothing is sent yet
  std::vector<uint8_t> block(1u << 20, 'x');
  int appended = 0;
  while (c->AppendBytes(block.data(), block.size())) ++appended;
  // With a limit of N blocks, N - 1 fit: the last one would fill the ring completely and is
  // refused whole, leaving room for the single byte below.
  EXPECT_EQ(appended, int(SendRing::kMaxCapacity / block.size()) - 1);  // the last byte stays free
  EXPECT_LT(c->ring().count(), SendRing::kMaxCapacity);
  EXPECT_TRUE(c->PutByte('y'));  // smaller pieces still fit
}

}  // namespace
}  // namespace vxm::test
