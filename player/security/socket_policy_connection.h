// The connection that fetches one socket policy file: it connects to the
// policy's host (or known address) and port, sends "<policy-file-request/>"
// with its terminating zero byte, and collects the reply up to its first
// zero byte (or the peer's close). The network part runs on a worker
// thread; what it receives is judged on the window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/stream_registry.h"

namespace vxm {

class PolicyLoader;
class StreamRegistry;
struct PolicyRecord;

enum SocketPolicyMessage : uint32_t {
  kSocketPolicyConnected = 2101,  // bytes: the peer's dotted quad
  kSocketPolicyFailed = 2102,     // the connection could not be made
  kSocketPolicyData = 2103,       // bytes, value = count
  kSocketPolicyClosed = 2104,     // the peer closed (or the connection broke)
};

class SocketPolicyConnection : public StreamTask {
 public:
  // Registers itself with the registry (owner: the player) and starts the
  // worker on host (or address when not empty) and port.
  static SocketPolicyConnection* Start(StreamRegistry* registry, const void* owner, PolicyLoader* loader,
                                       PolicyRecord* policy, const std::string& host, const std::string& address,
                                       int32_t port);
  // The loader lets go: the worker stops and nothing more is reported.
  void Close();

  void HandleMessage(const StreamMessage& message) override;
  // The player goes away: the loader forgets the connection, which closes.
  void Abort() override;

  // The reply as collected so far (tests).
  size_t length() const { return length_; }

 private:
  SocketPolicyConnection(StreamRegistry* registry, PolicyLoader* loader, PolicyRecord* policy);
  ~SocketPolicyConnection() override;
  void OnData(const uint8_t* bytes, size_t count);
  void Finish(bool ok);
  static void Run(SocketPolicyConnection* connection, std::string host, int32_t port);

  StreamRegistry* registry_;
  PolicyLoader* loader_;
  PolicyRecord* policy_;
  bool headerChecked_ = false;
  bool done_ = false;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;
};

}  // namespace vxm
