/*
 * Connects pairs of TCP sockets over loopback to check data transfer, refusal and waking a blocked
 * reader. The listener accepts on a second thread while the main thread connects, and that thread
 * is joined before the accepted socket is used.
 */
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <thread>

namespace vxm {
namespace {

TEST(TcpSocket, LoopbackConnectionCarriesBytesAndEnds) {
  TcpSocket listener;
  ASSERT_TRUE(listener.ListenLoopback());
  ASSERT_NE(listener.port(), 0);
  TcpSocket accepted;
  std::thread acceptor([&] { EXPECT_TRUE(listener.Accept(&accepted)); });
  TcpSocket client;
  ASSERT_TRUE(client.ConnectLoopback(listener.port()));
  acceptor.join();

  ASSERT_TRUE(client.Send("hello", 5));
  char buffer[16] = {};
  int64_t got = 0;
  // TCP keeps no message borders, so "hello" may come in pieces: after 2 bytes the next read goes
  // to buffer + 2 with 14 bytes left.
  while (got < 5) {
    int64_t n = accepted.Receive(buffer + got, sizeof buffer - static_cast<size_t>(got));
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(buffer, 5), "hello");
  client.Close();
  EXPECT_EQ(accepted.Receive(buffer, sizeof buffer), 0);  // end of stream
}

TEST(TcpSocket, ConnectingToAClosedPortFails) {
  TcpSocket listener;
  ASSERT_TRUE(listener.ListenLoopback());
  uint16_t port = listener.port();
  listener.Close();
  TcpSocket client;
  EXPECT_FALSE(client.ConnectLoopback(port));
  // After a failed connect the client holds no open socket.
  EXPECT_FALSE(client.IsOpen());
}

TEST(TcpSocket, ShutdownWakesABlockedReceive) {
  TcpSocket listener;
  ASSERT_TRUE(listener.ListenLoopback());
  TcpSocket accepted;
  std::thread acceptor([&] { listener.Accept(&accepted); });
  TcpSocket client;
  ASSERT_TRUE(client.ConnectLoopback(listener.port()));
  acceptor.join();
  char byte;
  std::thread reader([&] { EXPECT_LE(accepted.Receive(&byte, 1), 0); });
  // Gives the reader time to block in Receive before the shutdown.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  accepted.Shutdown();
  reader.join();
}

}  // namespace
}  // namespace vxm
