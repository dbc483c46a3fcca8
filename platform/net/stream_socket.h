// StreamSocket: one TCP client socket over BSD sockets. Connect blocks (with
// an optional time limit); AsyncConnect starts a non-blocking connection
// whose progress the network poller reports. Results are plain values:
// false, 0 or -1, never exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/net/socket_address.h"

namespace vxm {

class StreamSocket {
 public:
  StreamSocket() = default;
  ~StreamSocket() { Close(); }
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;

  bool IsOpen() const { return handle_ >= 0; }
  int handle() const { return handle_; }

  // Blocking connect. An empty host or exactly "localhost" is 127.0.0.1
  // without a lookup; a dotted address is taken as it is; anything else is
  // looked up by name (first IPv4 address). TCP_NODELAY is set unless
  // keepDelay. With timeoutMs > 0 the connect gives up after that long. A
  // failed connect leaves the socket open, as a later attempt may reuse it.
  bool Connect(const char* host, uint16_t port, bool keepDelay, uint32_t timeoutMs = 0);
  // Non-blocking connect to an address: 0 started (or connected at once),
  // 1 no socket could be made, 2 refused at once. TCP_NODELAY is set.
  int AsyncConnect(const SocketAddress& address);
  // Send and receive time limits for a blocking socket (0 = none).
  bool SetTimeouts(uint32_t sendMs, uint32_t receiveMs);

  // true when no socket was open or it closed cleanly.
  bool Close();
  // Bytes received; -1 when the peer closed, on failure, or when nothing
  // came within the time limit (a non-blocking socket: nothing waiting).
  int64_t Recv(void* bytes, size_t size);
  // For non-blocking reads: bytes > 0, 0 nothing waiting, -1 the peer
  // closed, -2 failure.
  int64_t ReadSome(void* bytes, size_t size);
  // Bytes sent, or -1 (a non-blocking socket that is full included).
  int64_t Send(const void* bytes, size_t count);

 private:
  bool Open(bool nonBlocking);
  int handle_ = -1;
};

}  // namespace vxm
