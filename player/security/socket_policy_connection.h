// The connection that fetches one socket policy file: it connects to the
// policy's host (or known address) and port, sends "<policy-file-request/>"
// with its terminating zero byte, and collects the reply up to its first
// zero byte (or the peer's close). It is an AsyncConnection: everything it
// hears is handled on the window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/async_connection.h"

namespace vxm {

class PolicyLoader;
class StreamRegistry;
struct PolicyRecord;

class SocketPolicyConnection : public AsyncConnection {
 public:
  // Starts the connection to host (or address when not empty) and port;
  // null when it could not start (nothing is reported then).
  static SocketPolicyConnection* Start(StreamRegistry* registry, const void* owner, PolicyLoader* loader,
                                       PolicyRecord* policy, const std::string& host, const std::string& address,
                                       int32_t port);
  // The loader lets go: the connection closes and reports nothing more.
  void Stop();

  // The player goes away: the loader forgets the connection, which closes.
  void Abort() override;

  // The reply as collected so far (tests).
  size_t length() const { return length_; }

 protected:
  void OnConnected(bool failed) override;
  void OnReceive(bool error, const uint8_t* bytes, size_t count) override;
  void OnClosed() override;

 private:
  SocketPolicyConnection(StreamRegistry* registry, const void* owner, PolicyLoader* loader, PolicyRecord* policy);
  ~SocketPolicyConnection() override;
  void OnData(const uint8_t* bytes, size_t count);
  void Finish(bool ok);

  PolicyLoader* loader_;
  PolicyRecord* policy_;
  bool headerChecked_ = false;
  bool done_ = false;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;
};

}  // namespace vxm
