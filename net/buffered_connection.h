// BufferedConnection: the state and the outgoing ring of a TCP client
// connection that never blocks. States go 0 closed, 1 resolving the host,
// 2 connecting, 3 connected, and back to 0; reaching 0 reports once (a
// failed attempt or the end of the connection) and finishes the task, which
// the stream registry then lets go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/send_ring.h"
#include "net/stream_registry.h"

namespace vxm {

class BufferedConnection : public StreamTask {
 public:
  enum State : int32_t { kClosed = 0, kResolving = 1, kConnecting = 2, kConnected = 3 };

  int32_t state() const { return state_; }
  // Pending while the host is looked up or the connection is made; an open
  // connection waits on its peer, not on itself.
  bool Pending() const override { return state_ == kResolving || state_ == kConnecting; }
  // A request for the current state does nothing. 3 reports the connection;
  // 0 reports a failed attempt (from 1 or 2) or the end (from 3, unless
  // suppressClosed), closes the socket and finishes the task.
  void SetState(int32_t state, bool suppressClosed = false);

  // Queue bytes for sending; nothing is queued in state 0. False when the
  // bytes were not queued (state 0, no memory, or the ring's limit).
  bool AppendText(const char* text);
  bool AppendBytes(const uint8_t* bytes, size_t count);
  bool PutByte(uint8_t byte);
  // Sends what the ring holds as far as the socket takes it (state 3 only).
  void Flush();

  const SendRing& ring() const { return ring_; }
  // Set once the connection ended or its owner let it go.
  bool finished() const { return finished_; }
  // Marks the task finished: no notice reaches it any more and the
  // registry lets it go.
  void MarkFinished();

 protected:
  BufferedConnection(StreamRegistry* registry, const void* owner);
  ~BufferedConnection() override = default;

  virtual void OnConnected(bool failed) { (void)failed; }
  virtual void OnClosed() {}
  // Closes the socket (and stops what is pending).
  virtual void Close() = 0;
  // The socket's send: bytes taken or -1.
  virtual int64_t SendBytes(const uint8_t* bytes, size_t count) = 0;
  // The socket could not take everything: tell when it can take more.
  virtual void WantWrite() {}

  StreamRegistry* registry() const { return registry_; }

 private:
  StreamRegistry* registry_;
  int32_t state_ = kClosed;
  bool finished_ = false;
  SendRing ring_;
};

}  // namespace vxm
