/*
 * Waits on sockets with poll on one detached thread, resolves each host name on a detached thread
 * of its own, and hands the results to sinks. Watch, Arm and Forget edit the watched list under
 * the lock and wake Run through a pipe, so that it polls the new list. Run gathers notices under
 * the lock, clears the reported interest and calls the sinks after unlocking. Forget and
 * CancelHostLookup may wait for a running sink, so their caller must not hold a lock the sink
 * needs.
 */
#include "platform/net/network_poller.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window_messages.h"

namespace vxm {

namespace {

struct Watched {
  int handle;
  uint32_t interest;
  SocketNoticeSink sink;
  void* context;
  uint32_t token;
  // Tells one registration of a handle from the next, because descriptor numbers are reused.
  uint64_t serial;
};

// Close needs no bit here: poll reports POLLERR, POLLHUP and POLLNVAL even when events is 0.
short PollEvents(uint32_t interest) {
  short events = 0;
  if (interest & kSocketRead) events |= POLLIN;
  if (interest & (kSocketWrite | kSocketConnect)) events |= POLLOUT;
  return events;
}

// Reading SO_ERROR also clears it, so the result has to be kept by the caller.
uint32_t SocketError(int handle) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return uint32_t(errno);
  return uint32_t(error);
}

}  // namespace

struct NetworkPoller::State {
  std::mutex lock;
  std::condition_variable idle;  // the thread finished a round
  std::vector<Watched> watched;
  uint64_t lastSerial = 0;
  uint64_t round = 0;        // rounds finished
  bool inRound = false;      // the thread handles results outside the lock
  std::thread::id threadId;
  int wake[2] = {-1, -1};
  bool started = false;

  // The pipe is non-blocking. When it is full the write fails, but the bytes already in it wake
  // the thread just as well.
  void Wake() {
    const char byte = 1;
    if (wake[1] >= 0) {
      ssize_t ignored = ::write(wake[1], &byte, 1);
      (void)ignored;
    }
  }
  void Run();
};

NetworkPoller::NetworkPoller() : state_(new State) {}

NetworkPoller& NetworkPoller::Instance() {
  // Made once and never destroyed: the thread may wait in poll while the
  // process ends.
  static NetworkPoller* poller = new NetworkPoller;
  return *poller;
}

void NetworkPoller::State::Run() {
  std::vector<pollfd> fds;
  std::vector<uint64_t> serials;
  std::vector<SocketNotice> notices;
  std::vector<std::pair<SocketNoticeSink, void*>> sinks;
  for (;;) {
    fds.clear();
    serials.clear();
    {
      std::unique_lock<std::mutex> guard(lock);
      // This ends the previous round: its sinks have returned, and the raised count releases a
      // waiting Forget.
      inRound = false;
      ++round;
      idle.notify_all();
      fds.push_back(pollfd{wake[0], POLLIN, 0});
      // Serial 0 stands for the pipe; those of sockets start at 1.
      serials.push_back(0);
      for (const Watched& w : watched) {
        // A broken socket with no interest left would make poll return at once, over and over.
        if (w.interest == 0) continue;
        fds.push_back(pollfd{w.handle, PollEvents(w.interest), 0});
        serials.push_back(w.serial);
      }
    }
    int ready;
    do {
      ready = ::poll(fds.data(), nfds_t(fds.size()), -1);
    } while (ready < 0 && errno == EINTR);
    notices.clear();
    sinks.clear();
    std::unique_lock<std::mutex> guard(lock);
    inRound = true;
    if (fds[0].revents != 0) {
      char drain[64];
      while (::read(wake[0], drain, sizeof drain) > 0) {
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      const short revents = fds[i].revents;
      if (revents == 0) continue;
      // The list may have changed during poll. A socket forgotten or watched anew no longer has
      // this serial, so its stale result is dropped.
      auto it = std::find_if(watched.begin(), watched.end(), [&](const Watched& w) { return w.serial == serials[i]; });
      if (it == watched.end()) continue;  // forgotten meanwhile
      Watched& w = *it;
      SocketNotice notice;
      notice.token = w.token;
      notice.message = kMsgSocketNotify;
      const bool failed = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
      if (w.interest & kSocketConnect) {
        if ((revents & POLLOUT) == 0 && !failed) continue;
        notice.event = kSocketConnect;
        notice.error = SocketError(w.handle);
        // A hang-up without a recorded error still has to reach the watcher as a failed connect.
        if (notice.error == 0 && (revents & POLLOUT) == 0) notice.error = ECONNREFUSED;
        // Write interest goes too, so the watcher has to arm kSocketWrite after the connect.
        w.interest &= ~uint32_t(kSocketConnect | kSocketWrite);
        if (notice.error != 0) w.interest = 0;
        notices.push_back(notice);
        sinks.emplace_back(w.sink, w.context);
        continue;
      }
      bool reported = false;
      // A hang-up counts as readable, so the reader can take what is left. With interest 33 (read
      // and close), POLLHUP gives a read notice and leaves 32; unless read is armed meanwhile, the
      // next round reports kSocketClose and leaves 0.
      if ((w.interest & kSocketRead) && (revents & (POLLIN | POLLHUP | POLLERR))) {
        notice.event = kSocketRead;
        // poll keeps reporting unread data, so without this the thread would spin until the window
        // thread has read it.
        w.interest &= ~uint32_t(kSocketRead);
        notices.push_back(notice);
        sinks.emplace_back(w.sink, w.context);
        reported = true;
      }
      if ((w.interest & kSocketWrite) && (revents & POLLOUT) && !failed) {
        notice.event = kSocketWrite;
        w.interest &= ~uint32_t(kSocketWrite);
        notices.push_back(notice);
        sinks.emplace_back(w.sink, w.context);
        reported = true;
      }
      if (failed && !reported) {
        // A broken connection with no read armed: the close itself.
        notice.event = kSocketClose;
        notice.error = (revents & POLLNVAL) ? uint32_t(EBADF) : SocketError(w.handle);
        w.interest = 0;
        notices.push_back(notice);
        sinks.emplace_back(w.sink, w.context);
      }
    }
    guard.unlock();
    // The lock is free here, so a sink may itself call Watch, Arm or Forget.
    for (size_t i = 0; i < notices.size(); ++i) sinks[i].first(sinks[i].second, notices[i]);
  }
}

bool NetworkPoller::Watch(int handle, uint32_t events, SocketNoticeSink sink, void* context, uint32_t token) {
  if (handle < 0 || sink == nullptr) return false;
  State& s = *state_;
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) {
    if (::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    std::thread thread([state = state_] { state->Run(); });
    // Written under the lock that Run takes first, so it is set before any sink runs.
    s.threadId = thread.get_id();
    thread.detach();
    s.started = true;
  }
  for (Watched& w : s.watched) {
    if (w.handle == handle) {
      w = Watched{handle, events | kSocketClose, sink, context, token, ++s.lastSerial};
      s.Wake();
      return true;
    }
  }
  s.watched.push_back(Watched{handle, events | kSocketClose, sink, context, token, ++s.lastSerial});
  s.Wake();
  return true;
}

// Wakes the thread only for a new kind: interest 32 armed with kSocketRead becomes 33, and arming
// it again does nothing. An unknown handle is ignored.
void NetworkPoller::Arm(int handle, uint32_t events) {
  State& s = *state_;
  std::lock_guard<std::mutex> guard(s.lock);
  for (Watched& w : s.watched) {
    if (w.handle != handle) continue;
    if ((w.interest & events) != events) {
      w.interest |= events | kSocketClose;
      s.Wake();
    }
    return;
  }
}

void NetworkPoller::Forget(int handle) {
  State& s = *state_;
  std::unique_lock<std::mutex> guard(s.lock);
  const size_t before = s.watched.size();
  s.watched.erase(std::remove_if(s.watched.begin(), s.watched.end(), [&](const Watched& w) { return w.handle == handle; }),
                  s.watched.end());
  // The network thread must not wait here, since its round ends only after the sink that called
  // this has returned.
  if (s.watched.size() == before || std::this_thread::get_id() == s.threadId) return;
  // A round in progress may hold notices for the socket: wait until it has
  // handed them over, so that none is reported after this returns.
  if (s.inRound) {
    const uint64_t round = s.round;
    s.idle.wait(guard, [&] { return s.round != round; });
  }
  s.Wake();
}

// Entries whose interest has dropped to 0 still count until Forget removes them.
int NetworkPoller::WatchCount() {
  std::lock_guard<std::mutex> guard(state_->lock);
  return int(state_->watched.size());
}

namespace {

// Held by both the map and the worker, so it lasts until the later of them lets go. The lock
// guards both flags.
struct Lookup {
  std::mutex lock;
  bool cancelled = false;
  bool reporting = false;
  std::condition_variable reported;
};

std::mutex gLookupsLock;
// Never destroyed, because detached workers may still use the map while the process exits.
std::map<uint32_t, std::shared_ptr<Lookup>>& Lookups() {
  static auto* lookups = new std::map<uint32_t, std::shared_ptr<Lookup>>;
  return *lookups;
}
uint32_t gLastLookup = 0;

void RunLookup(uint32_t id, std::shared_ptr<Lookup> lookup, std::string host, SocketNoticeSink sink, void* context,
               uint32_t token) {
  SocketNotice notice;
  notice.token = token;
  notice.message = kMsgHostResolved;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // Stays unless an IPv4 address is found, so the sink gets this same error for any failed lookup.
  notice.error = EHOSTUNREACH;
  if (result == 0) {
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
      sockaddr_in address;
      std::memcpy(&address, a->ai_addr, sizeof address);
      notice.address = address.sin_addr.s_addr;
      notice.error = 0;
      break;
    }
  }
  if (found != nullptr) ::freeaddrinfo(found);
  std::unique_lock<std::mutex> guard(lookup->lock);
  if (!lookup->cancelled) {
    // The sink runs unlocked, and this flag makes CancelHostLookup wait until it has returned.
    lookup->reporting = true;
    guard.unlock();
    sink(context, notice);
    guard.lock();
    lookup->reporting = false;
    lookup->reported.notify_all();
  }
  guard.unlock();
  std::lock_guard<std::mutex> lookups(gLookupsLock);
  Lookups().erase(id);
}

}  // namespace

uint32_t StartHostLookup(const char* host, SocketNoticeSink sink, void* context, uint32_t token) {
  if (host == nullptr || sink == nullptr) return 0;
  auto lookup = std::make_shared<Lookup>();
  uint32_t id;
  {
    std::lock_guard<std::mutex> guard(gLookupsLock);
    id = ++gLastLookup;
    // 0 means no lookup, so it is skipped when the counter wraps.
    if (id == 0) id = ++gLastLookup;
    // Entered before the worker starts; a quick worker could otherwise erase the id first and
    // leave the entry behind.
    Lookups()[id] = lookup;
  }
  std::thread(RunLookup, id, lookup, std::string(host), sink, context, token).detach();
  return id;
}

// Does not interrupt getaddrinfo; the worker finishes it and then stays silent. Calling this from
// the lookup's own sink would wait forever.
void CancelHostLookup(uint32_t id) {
  std::shared_ptr<Lookup> lookup;
  {
    std::lock_guard<std::mutex> guard(gLookupsLock);
    auto it = Lookups().find(id);
    if (it == Lookups().end()) return;  // reported already
    lookup = it->second;
  }
  std::unique_lock<std::mutex> guard(lookup->lock);
  lookup->cancelled = true;
  lookup->reported.wait(guard, [&] { return !lookup->reporting; });
}

}  // namespace vxm
