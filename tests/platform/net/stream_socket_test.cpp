/*
 * Exercises the stream socket against a one-connection loopback server: connecting, sending,
 * blocking and non-blocking reads, time limits and closing. The server accepts on a thread of its
 * own, so a test connects first, then joins, and only then uses the accepted peer. At the end of
 * the stream both read calls give -1; a non-blocking read gives 0 when nothing is waiting yet.
 */
#include "platform/net/stream_socket.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/system/clock.h"
#include "platform/system/periodic_timer.h"
#include "platform/net/tcp_socket.h"

namespace vxm {
namespace {

// A loopback listener that accepts one connection on a thread.
class OneAccept {
 public:
  // Listening starts before the thread does, so port() is usable as soon as the constructor
  // returns. The thread starts in the body, when all members are already initialised.
  OneAccept() {
    EXPECT_TRUE(listener_.ListenLoopback());
    thread_ = std::thread([this] { accepted_ = listener_.Accept(&peer_); });
  }
  ~OneAccept() { Join(); }
  // The thread writes peer_ and accepted_ without a lock, so they may be read only after this. A
  // second call does nothing, which lets the destructor repeat it.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  uint16_t port() const { return listener_.port(); }
  TcpSocket& peer() { return peer_; }
  bool accepted() const { return accepted_; }

 private:
  TcpSocket listener_;
  TcpSocket peer_;
  std::thread thread_;
  bool accepted_ = false;
};

TEST(StreamSocket, EmptyHostAndLocalhostMeanTheLoopbackAddress) {
  for (const char* host : {"", "localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    OneAccept server;
    StreamSocket socket;
    ASSERT_TRUE(socket.Connect(host, server.port(), false));
    server.Join();
    ASSERT_TRUE(server.accepted());
    EXPECT_EQ(socket.Send("ping", 4), 4);
    char got[4] = {};
    ASSERT_EQ(server.peer().Receive(got, 4), 4);
    EXPECT_EQ(std::string(got, 4), "ping");
  }
}

TEST(StreamSocket, APeerThatClosesReadsAsMinusOne) {
  OneAccept server;
  StreamSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", server.port(), false));
  server.Join();
  ASSERT_TRUE(server.peer().Send("x", 1));
  // The byte sent before the close is still delivered; only the read after it sees the end.
  server.peer().Close();
  char byte = 0;
  EXPECT_EQ(socket.Recv(&byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  EXPECT_EQ(socket.Recv(&byte, 1), -1);  // the end, not 0
}

TEST(StreamSocket, AClosedPortRefusesAndTheSocketStaysOpen) {
  TcpSocket probe;
  ASSERT_TRUE(probe.ListenLoopback());
  const uint16_t port = probe.port();
  probe.Close();
  StreamSocket socket;
  EXPECT_FALSE(socket.Connect("127.0.0.1", port, false));
  // A failed connect does not close the socket; that is left to the caller.
  EXPECT_TRUE(socket.IsOpen());
  EXPECT_TRUE(socket.Close());
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_TRUE(socket.Close());  // nothing open: true
}

TEST(StreamSocket, ReceiveTimeLimitEndsAWaitForASilentPeer) {
  OneAccept server;
  StreamSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", server.port(), false, 2000));
  server.Join();
  ASSERT_TRUE(socket.SetTimeouts(1000, 100));
  const uint32_t start = timeGetTime();
  char byte = 0;
  EXPECT_EQ(socket.Recv(&byte, 1), -1);
  // Unsigned subtraction stays right when the millisecond clock wraps: from 4294967290 to 10 gives
  // 16.
  EXPECT_LT(timeGetTime() - start, 5000u);
}

TEST(StreamSocket, NonBlockingReadsTellNothingWaitingFromTheEnd) {
  OneAccept server;
  StreamSocket socket;
  SocketAddress address;
  ASSERT_TRUE(address.Parse("127.0.0.1", server.port()));
  ASSERT_EQ(socket.AsyncConnect(address), 0);
  server.Join();
  ASSERT_TRUE(server.accepted());
  char buffer[8];
  EXPECT_EQ(socket.ReadSome(buffer, sizeof buffer), 0);
  ASSERT_TRUE(server.peer().Send("abc", 3));
  int64_t n = 0;
  // Polls until something arrives, sleeping 5 ms between tries, so it gives up after about 10
  // seconds.
  for (int i = 0; i < 2000 && n == 0; ++i) {
    n = socket.ReadSome(buffer, sizeof buffer);
    if (n == 0) SleepMs(5);
  }
  EXPECT_EQ(n, 3);
  server.peer().Close();
  // n is still 3 here, which lets the loop start; 0 keeps it polling and -1 ends it.
  for (int i = 0; i < 2000 && n >= 0; ++i) {
    n = socket.ReadSome(buffer, sizeof buffer);
    if (n == 0) SleepMs(5);
  }
  EXPECT_EQ(n, -1);
}

}  // namespace
}  // namespace vxm
