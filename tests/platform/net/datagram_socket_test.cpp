/*
 * Sends UDP datagrams between two sockets on the loopback interface and checks the byte counts,
 * the payload and the sender's address. The receiver binds first, because the port the system
 * gives it is what the sender aims at.
 */
#include "platform/net/datagram_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

namespace vxm {
namespace {

TEST(DatagramSocket, SendToAndRecvFromOnLoopback) {
  DatagramSocket receiver;
  ASSERT_TRUE(receiver.BindLoopback());
  ASSERT_NE(receiver.localPort(), 0);
  SocketAddress target;
  ASSERT_TRUE(target.Parse("127.0.0.1", receiver.localPort()));
  DatagramSocket sender;
  EXPECT_EQ(sender.SendTo("hello", 5, target), 5);
  char buffer[16] = {};
  SocketAddress from;
  ASSERT_EQ(receiver.RecvFrom(buffer, sizeof buffer, &from, 5000), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_TRUE(from.IsLoopback());
  // The sender was never bound explicitly, so a nonzero port here is one the system chose.
  EXPECT_NE(from.port(), 0);
  // Nothing more comes: the wait ends with -1 and an empty sender.
  EXPECT_EQ(receiver.RecvFrom(buffer, sizeof buffer, &from, 50), -1);
  EXPECT_FALSE(from.IsValid());
}

TEST(DatagramSocket, BroadcastGoesToTheTargetOnceAndNotWhileOpen) {
  // The target is static and shared by every socket in the process, so the old value is put back
  // at the end.
  const uint32_t saved = DatagramSocket::BroadcastTarget();
  DatagramSocket::SetBroadcastTarget(htonl(INADDR_LOOPBACK));  // never the real network in tests
  DatagramSocket receiver;
  ASSERT_TRUE(receiver.BindLoopback());
  DatagramSocket sender;
  EXPECT_EQ(sender.Broadcast("who", 3, receiver.localPort()), 3);
  EXPECT_EQ(sender.Broadcast("who", 3, receiver.localPort()), 0);  // a socket is open already
  char buffer[8] = {};
  EXPECT_EQ(receiver.RecvFrom(buffer, sizeof buffer, nullptr, 5000), 3);
  EXPECT_EQ(std::string(buffer, 3), "who");
  DatagramSocket::SetBroadcastTarget(saved);
}

}  // namespace
}  // namespace vxm
