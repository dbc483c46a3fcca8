/*
 * Carries a byte stream over one IPv4 TCP handle, opened by listening, accepting or connecting. A
 * failed listen or connect leaves the handle at -1 and the port at 0. A listener passes each
 * accepted handle to a second object, which then sends and receives on its own. Connected handles
 * start out blocking with TCP_NODELAY set, so the transfer calls simply wait and repeat when a
 * signal interrupts them.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <unistd.h>

namespace vxm {

namespace {

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::ListenLoopback() {
  Close();
  handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle_ < 0) return false;
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (::bind(handle_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(handle_, 4) != 0 ||
      ::getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Close();
    return false;
  }
  // The bind asked for port 0, so the port the system chose is read back here, out of network byte
  // order.
  port_ = ntohs(address.sin_port);
  return true;
}

bool TcpSocket::Accept(TcpSocket* connection) {
  int accepted;
  do {
    accepted = ::accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) return false;
  // What the connection held before is closed only once an accept has succeeded. Its port() is 0
  // afterwards.
  connection->Close();
  connection->handle_ = accepted;
  int on = 1;
  ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

bool TcpSocket::ConnectLoopback(uint16_t port) {
  Close();
  handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle_ < 0) return false;
  sockaddr_in address = LoopbackAddress(port);
  if (::connect(handle_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    Close();
    return false;
  }
  int on = 1;
  ::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  port_ = port;
  return true;
}

bool TcpSocket::ConnectHost(const char* host, uint16_t port, uint32_t timeoutMs, bool (*stop)(const void*), const void* stopContext,
                            char* peer, size_t peerSize) {
  Close();
  if (host == nullptr || host[0] == 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  sockaddr_in address{};
  // Only the first address found is tried. It is copied out before the list is freed, and the port
  // is filled in separately because the lookup was given no service.
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  address.sin_port = htons(port);
  handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (handle_ < 0) return false;
  int result = ::connect(handle_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (result != 0 && errno != EINPROGRESS) {
    Close();
    return false;
  }
  // A connect that succeeded at once skips the loop. Otherwise time is counted in 50 ms steps:
  // with timeoutMs 120 it waits at 0, 50 and 100, then gives up at 150.
  for (uint32_t waited = 0; result != 0;) {
    if ((stop != nullptr && stop(stopContext)) || waited >= timeoutMs) {
      Close();
      return false;
    }
    pollfd p{handle_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, 50);
    waited += 50;
    if (ready < 0 && errno != EINTR) {
      Close();
      return false;
    }
    if (ready <= 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    // A refused connect also makes the handle writable, so SO_ERROR has to tell success from
    // failure.
    if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      Close();
      return false;
    }
    result = 0;
  }
  // Send and Receive rely on a blocking handle: on a non-blocking one, a full buffer would make
  // Send fail.
  const int flags = ::fcntl(handle_, F_GETFL, 0);
  ::fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK);
  int on = 1;
  ::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (peer != nullptr && peerSize >= INET_ADDRSTRLEN) ::inet_ntop(AF_INET, &address.sin_addr, peer, socklen_t(peerSize));
  port_ = port;
  return true;
}

void TcpSocket::SetNoDelay(bool on) {
  if (handle_ < 0) return;
  int value = on ? 1 : 0;
  ::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

int TcpSocket::WaitReadable(uint32_t timeoutMs) {
  if (handle_ < 0) return -1;
  pollfd p{handle_, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&p, 1, int(timeoutMs));
    if (ready < 0 && errno == EINTR) continue;
    return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
  }
}

bool TcpSocket::Send(const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    // The system may take only part of the buffer, say 600 of 1000 bytes, and the next round sends
    // the other 400. MSG_NOSIGNAL makes a lost peer an error here instead of a SIGPIPE, which by
    // default ends the process.
    ssize_t n = ::send(handle_, p, count, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

int64_t TcpSocket::Receive(void* bytes, size_t count) {
  for (;;) {
    ssize_t n = ::recv(handle_, bytes, count, 0);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

void TcpSocket::Shutdown() {
  // The handle number stays taken, so it cannot be reused while another thread is still inside
  // Receive.
  if (handle_ >= 0) ::shutdown(handle_, SHUT_RDWR);
}

void TcpSocket::ShutdownSend() {
  if (handle_ >= 0) ::shutdown(handle_, SHUT_WR);
}

void TcpSocket::Close() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  port_ = 0;
}

}  // namespace vxm
