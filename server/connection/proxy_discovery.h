// ProxyDiscovery: before a streaming connection reaches its server
// directly, it may broadcast a query for streaming proxies on the local
// network (a DHCP inform carrying a query text) and connect through the
// proxy with the lowest affinity among those that answer. The connection
// thread sends the query and picks; a listen thread takes the replies and a
// wait thread ends the listening after the wait time the first reply gives.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/datagram_socket.h"
#include "platform/system/thread.h"

namespace vxm {

struct ProxyInfoField {
  std::string key;
  std::string value;
};

// One proxy that answered. It counts only with a host and a port other than 0.
struct ProxyInfo {
  std::string host;
  int32_t port = 0;
  int32_t timestamp = 0;
  int32_t wait = 0;
  int32_t affinity = 0;
  std::vector<ProxyInfoField> fields;  // the other pairs, in arrival order

  bool IsUsable() const { return !host.empty() && port != 0; }
  // Reads "key=value" pairs separated by ";".
  static ProxyInfo Parse(const std::string& pairs);
};

// What the discovery asks of the connection it serves (any thread).
class ProxyDiscoveryTarget {
 public:
  // A proxy has answered: a direct attempt still running gives up.
  virtual void InterruptAttempt() = 0;
  // The connection is ending: waits end early.
  virtual bool StopRequested() = 0;

 protected:
  ~ProxyDiscoveryTarget() = default;
};

class ProxyDiscovery {
 public:
  static constexpr size_t kMaxReply = 1024;
  static constexpr size_t kMaxQueryText = 255;

  explicit ProxyDiscovery(ProxyDiscoveryTarget* connection);
  // Stops listening and waits for both threads.
  ~ProxyDiscovery();
  ProxyDiscovery(const ProxyDiscovery&) = delete;
  ProxyDiscovery& operator=(const ProxyDiscovery&) = delete;

  // Connection thread: broadcasts the query to the port, listens, and
  // returns after the wait. False when the query could not be sent (or its
  // text does not fit one option).
  bool SendQuery(uint16_t discoveryPort, const std::string& uri, int32_t zone, bool discoveryOnly, int32_t wait);
  bool HasResult();
  // Ends the listening and detaches the connection; the proxy with the
  // lowest affinity (ties broken at random), owned by the discovery, or null.
  const ProxyInfo* PickProxy();

  // Listen thread: one received datagram; anything that is no valid reply
  // is dropped.
  void OnReply(const uint8_t* bytes, size_t count);

  // The query's vendor text.
  static std::string QueryText(uint32_t clockMs, int32_t zone, const std::string& uri);
  bool listening() const { return listening_.load(); }

 private:
  static void ListenMain(void* self);
  static void WaitMain(void* self);
  void Listen();
  void WaitForMoreReplies();
  void StopListening() { stopListening_.store(true); }

  ProxyDiscoveryTarget* connection_;  // under lock_; null once picked
  DatagramSocket socket_;             // used by the listen thread while it runs
  Thread listenThread_;
  Thread waitThread_;
  std::mutex lock_;  // guards connection_, results_, waitTime_
  std::atomic<bool> listening_{false};
  std::atomic<bool> stopListening_{false};
  SyncEvent wakeEvent_;
  std::list<ProxyInfo> results_;
  int32_t waitTime_ = -1;
};

}  // namespace vxm
