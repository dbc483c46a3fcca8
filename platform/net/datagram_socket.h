// DatagramSocket: one UDP socket. SendTo never broadcasts; Broadcast sends
// to the process's broadcast target, which is the whole local network
// (255.255.255.255) unless set otherwise, so that tests can keep it on the
// loopback address.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/net/socket_address.h"

namespace vxm {

class DatagramSocket {
 public:
  DatagramSocket() = default;
  ~DatagramSocket() { Close(); }
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  bool IsOpen() const { return handle_ >= 0; }
  bool Close();
  // Binds a new socket to 127.0.0.1 at a port the system picks (0 = the
  // first free); false when one is open already.
  bool BindLoopback(uint16_t port = 0);
  uint16_t localPort() const;

  // Bytes received, -1 on failure or an empty datagram; from = the sender.
  // With timeoutMs > 0, waits at most that long (-1 when nothing came).
  int64_t RecvFrom(void* bytes, size_t size, SocketAddress* from, uint32_t timeoutMs = 0);
  // Bytes sent, 0 when broadcasting could not be turned off, -1 on failure.
  int64_t SendTo(const void* bytes, size_t count, const SocketAddress& to);
  // Refused (0) while a socket is open; otherwise a new socket sends the
  // bytes to the broadcast target at port.
  int64_t Broadcast(const void* bytes, size_t count, uint16_t port);

  // The process-wide target of Broadcast (network byte order).
  static void SetBroadcastTarget(uint32_t networkAddress);
  static uint32_t BroadcastTarget();

 private:
  bool OpenSocket();
  int handle_ = -1;
};

}  // namespace vxm
