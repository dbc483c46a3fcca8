// AsyncConnection: a BufferedConnection over a non-blocking stream socket.
// It looks the host up on a worker (or takes a dotted address as it is),
// connects, and learns of readiness from the network thread. Every notice
// travels as a message of the stream registry to the window thread, where
// HandleMessage runs it in order; subclasses hear OnConnected, OnReceive
// and OnClosed there.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/buffered_connection.h"
#include "platform/net/socket_address.h"
#include "platform/net/stream_socket.h"

namespace vxm {

class AsyncConnection : public BufferedConnection {
 public:
  static constexpr uint32_t kReadChunk = 1024;

  // Resolve, then connect. A dotted address connects at once. False when
  // the attempt could not even start (no event follows then).
  virtual bool ConnectByName(const std::string& host, int32_t port);
  virtual bool ConnectByAddress(const SocketAddress& address, const std::string& host, int32_t port);

  const std::string& host() const { return host_; }
  int32_t port() const { return port_; }
  const SocketAddress& address() const { return address_; }
  // True when no notice is being handled and the task is finished.
  bool IsFinished() const { return busy_.load() == 0 && finished(); }

  void HandleMessage(const StreamMessage& message) override;
  // One notice (the message code, the event, its error, a lookup's address).
  void HandleSocketMessage(uint32_t message, uint32_t event, uint32_t error, uint32_t address);

 protected:
  AsyncConnection(StreamRegistry* registry, const void* owner);
  ~AsyncConnection() override;

  // The bytes of one read, or the error flag of a failed one.
  virtual void OnReceive(bool error, const uint8_t* bytes, size_t count) {
    (void)error;
    (void)bytes;
    (void)count;
  }
  void Close() override;
  int64_t SendBytes(const uint8_t* bytes, size_t count) override { return socket_.Send(bytes, count); }
  void WantWrite() override;

 private:
  void ReadAll();
  void ForgetSocket();

  std::atomic<int32_t> busy_{0};
  std::string host_;
  int32_t port_ = -1;
  SocketAddress address_;
  uint32_t lookup_ = 0;
  StreamSocket socket_;
  bool watched_ = false;
};

}  // namespace vxm
