/*
 * Wraps one IPv4 TCP descriptor, where a negative handle_ means not open. Connect and AsyncConnect
 * open the socket themselves if needed; Connect waits for the outcome, while AsyncConnect only
 * starts it and the caller learns the result from the socket's readiness. Recv, ReadSome and Send
 * retry interrupted calls.
 */
#include "platform/net/stream_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/clock.h"

namespace vxm {

namespace {

void SetNoDelay(int handle) {
  int on = 1;
  ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool SetBlocking(int handle, bool blocking) {
  const int flags = ::fcntl(handle, F_GETFL, 0);
  if (flags < 0) return false;
  return ::fcntl(handle, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// The host's IPv4 address for a blocking connect.
bool ResolveForConnect(const char* host, uint16_t port, SocketAddress* out) {
  // A null or empty host means this machine, and "localhost" needs no lookup.
  if (host == nullptr || host[0] == 0 || std::strcmp(host, "localhost") == 0) {
    out->SetIpv4(htonl(INADDR_LOOPBACK), port);
    return true;
  }
  if (out->Parse(host, port)) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Blocks as long as the resolver takes; Connect's timeout starts only afterwards.
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = false;
  for (addrinfo* a = found; a != nullptr && !ok; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in address;
    std::memcpy(&address, a->ai_addr, sizeof address);
    out->SetIpv4(address.sin_addr.s_addr, port);
    ok = true;
  }
  ::freeaddrinfo(found);
  return ok;
}

// Waits for a non-blocking connect to finish; the socket's error or
// ETIMEDOUT.
int WaitConnected(int handle, uint32_t timeoutMs) {
  const uint32_t start = timeGetTime();
  for (;;) {
    // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 gives 32. After
    // an interruption only the rest is waited for, so 500 cut off at 200 polls for 300.
    const uint32_t waited = timeGetTime() - start;
    if (waited >= timeoutMs) return ETIMEDOUT;
    pollfd p{handle, POLLOUT, 0};
    const int ready = ::poll(&p, 1, int(timeoutMs - waited));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    // A failed connect also makes the socket ready, so only an SO_ERROR of 0 means success.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
  }
}

}  // namespace

bool StreamSocket::Open(bool nonBlocking) {
  if (handle_ >= 0) return SetBlocking(handle_, !nonBlocking);
  handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), IPPROTO_TCP);
  return handle_ >= 0;
}

bool StreamSocket::Connect(const char* host, uint16_t port, bool keepDelay, uint32_t timeoutMs) {
  if (!Open(timeoutMs > 0)) return false;
  SocketAddress address;
  if (!ResolveForConnect(host, port, &address)) return false;
  int result;
  do {
    result = ::connect(handle_, reinterpret_cast<const sockaddr*>(address.bytes()), address.length());
  } while (result != 0 && errno == EINTR && timeoutMs == 0);
  if (result != 0) {
    // With a timeout, either of these errors means the connect goes on in the background.
    if (timeoutMs == 0 || (errno != EINPROGRESS && errno != EINTR)) return false;
    if (WaitConnected(handle_, timeoutMs) != 0) {
      // A connect that did not finish cannot be tried again on this socket.
      Close();
      return false;
    }
  }
  // Non-blocking mode served only the timed wait; later reads and writes are to block.
  if (timeoutMs > 0 && !SetBlocking(handle_, true)) return false;
  if (!keepDelay) SetNoDelay(handle_);
  return true;
}

// Returns 0 when the connect is under way or done, 1 when the socket could not be opened, 2 when
// the address is empty or the connect failed at once.
int StreamSocket::AsyncConnect(const SocketAddress& address) {
  if (!Open(true)) return 1;
  if (!address.IsValid()) return 2;
  SetNoDelay(handle_);
  const int result = ::connect(handle_, reinterpret_cast<const sockaddr*>(address.bytes()), address.length());
  if (result == 0 || errno == EINPROGRESS || errno == EINTR) return 0;
  return 2;
}

bool StreamSocket::SetTimeouts(uint32_t sendMs, uint32_t receiveMs) {
  if (handle_ < 0) return false;
  // 1500 becomes 1 second and 500000 microseconds; 0 means no timeout.
  timeval send{time_t(sendMs / 1000), suseconds_t((sendMs % 1000) * 1000)};
  timeval receive{time_t(receiveMs / 1000), suseconds_t((receiveMs % 1000) * 1000)};
  return ::setsockopt(handle_, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0 &&
         ::setsockopt(handle_, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) == 0;
}

bool StreamSocket::Close() {
  if (handle_ < 0) return true;
  const int result = ::close(handle_);
  // Dropped even when close fails, since the number may already belong to another file.
  handle_ = -1;
  return result == 0;
}

int64_t StreamSocket::Recv(void* bytes, size_t size) {
  const int64_t n = ReadSome(bytes, size);
  return n > 0 ? n : -1;
}

// Gives the byte count, 0 when nothing is ready yet, -1 when the peer has closed, or -2 for an
// error or no socket. Recv folds the last three into -1.
int64_t StreamSocket::ReadSome(void* bytes, size_t size) {
  if (handle_ < 0) return -2;
  for (;;) {
    const ssize_t n = ::recv(handle_, bytes, size, 0);
    if (n > 0) return n;
    if (n == 0) return size == 0 ? 0 : -1;
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -2;
  }
}

// May take only a part: if 600 of 1000 bytes are accepted, the caller sends the other 400.
// MSG_NOSIGNAL makes a closed peer an error here in place of a SIGPIPE.
int64_t StreamSocket::Send(const void* bytes, size_t count) {
  if (handle_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::send(handle_, bytes, count, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return -1;
  }
}

}  // namespace vxm
