// A blocking TCP socket over BSD sockets: listen, accept and connect on the
// loopback address, whole-buffer sends and block receives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Listens on 127.0.0.1 at a port the system picks; port() tells which.
  bool ListenLoopback();
  uint16_t port() const { return port_; }
  // Waits for one connection and hands it to `connection`.
  bool Accept(TcpSocket* connection);
  bool ConnectLoopback(uint16_t port);
  // Connects to an IPv4 host name or dotted quad, giving up after timeoutMs
  // (or when stop(stopContext) answers true, polled every 50 ms; stop may be null). The
  // peer's dotted quad goes to peer (at least 16 bytes) on success.
  bool ConnectHost(const char* host, uint16_t port, uint32_t timeoutMs, bool (*stop)(const void*), const void* stopContext, char* peer,
                   size_t peerSize);
  // Switches the send delay (Nagle's algorithm) off (true) or back on.
  void SetNoDelay(bool on);
  // 1 when bytes (or the end) can be received, 0 after timeoutMs, -1 on failure.
  int WaitReadable(uint32_t timeoutMs);

  // Sends every byte; false when the connection failed.
  bool Send(const void* bytes, size_t count);
  // Up to `count` bytes: the number received, 0 at the end of the stream, -1 on failure.
  int64_t Receive(void* bytes, size_t count);
  // Ends both directions, waking a blocked Receive; the handle stays until Close.
  void Shutdown();
  // Ends only the sending direction (the peer reads the end).
  void ShutdownSend();
  void Close();
  bool IsOpen() const { return handle_ >= 0; }

 private:
  int handle_ = -1;
  uint16_t port_ = 0;
};

}  // namespace vxm
