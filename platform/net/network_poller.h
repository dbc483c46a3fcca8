// The network thread: one thread for the process waits on every watched
// socket with poll and reports readiness as notices that a sink (the
// player's message road) carries to the window thread. A reported kind is
// not reported again until the window thread arms it anew, as the window
// thread reads or writes in its own time. Host-name lookups run on worker
// threads beside it (getaddrinfo), so no lookup ever blocks a frame.
#pragma once

#include <cstdint>

namespace vxm {

// Kinds of socket readiness, with the bit values of the socket messages.
enum SocketEvent : uint32_t {
  kSocketRead = 1,
  kSocketWrite = 2,
  kSocketConnect = 16,
  kSocketClose = 32,
};

// One report of the network thread or of a lookup worker.
struct SocketNotice {
  uint32_t token = 0;    // what the watcher gave
  uint32_t message = 0;  // kMsgSocketNotify or kMsgHostResolved
  uint32_t event = 0;    // one SocketEvent (socket notices)
  uint32_t error = 0;    // 0, or the system's error number
  uint32_t address = 0;  // lookups: the first IPv4 address, network byte order
};

// Called on the network thread or a lookup worker; must not block long.
using SocketNoticeSink = void (*)(void* context, const SocketNotice& notice);

class NetworkPoller {
 public:
  // The process's poller; its thread starts with the first watch and runs
  // until the process ends.
  static NetworkPoller& Instance();

  // Starts watching a socket for the kinds in events (kSocketClose is
  // always watched). False when the thread could not start.
  bool Watch(int handle, uint32_t events, SocketNoticeSink sink, void* context, uint32_t token);
  // Adds kinds to a watched socket's interest.
  void Arm(int handle, uint32_t events);
  // Stops watching (before the socket is closed): nothing more is reported
  // for it once the call returns.
  void Forget(int handle);
  // Sockets watched now (tests).
  int WatchCount();

 private:
  NetworkPoller();
  struct State;
  State* state_;
};

// Starts looking a host name up; the notice (kMsgHostResolved, error 0 and
// the address, or a non-zero error) reaches the sink from a worker thread.
// The lookup's id (0 for a null host).
uint32_t StartHostLookup(const char* host, SocketNoticeSink sink, void* context, uint32_t token);
// The lookup reports nothing once this returns.
void CancelHostLookup(uint32_t id);

}  // namespace vxm
