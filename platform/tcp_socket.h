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

  // Sends every byte; false when the connection failed.
  bool Send(const void* bytes, size_t count);
  // Up to `count` bytes: the number received, 0 at the end of the stream, -1 on failure.
  int64_t Receive(void* bytes, size_t count);
  // Ends both directions, waking a blocked Receive; the handle stays until Close.
  void Shutdown();
  void Close();
  bool IsOpen() const { return handle_ >= 0; }

 private:
  int handle_ = -1;
  uint16_t port_ = 0;
};

}  // namespace vxm
