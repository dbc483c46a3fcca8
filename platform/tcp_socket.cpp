/*
 * Wraps one IPv4 stream socket bound or connected to the loopback address. Listening and
 * connecting first drop the handle held before, and a failure on the way leaves the object closed.
 * Sending and receiving retry when a signal interrupts them, so callers see only real results.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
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
  // Port 0 lets the system choose; getsockname then overwrites address with the real port.
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (::bind(handle_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(handle_, 4) != 0 ||
      ::getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Close();
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

bool TcpSocket::Accept(TcpSocket* connection) {
  int accepted;
  do {
    accepted = ::accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) return false;
  // The target is closed only once a connection has arrived, so a failed accept leaves it as it
  // was. Its port() reads 0 afterwards, since Close resets it.
  connection->Close();
  connection->handle_ = accepted;
  // TCP_NODELAY sends small writes at once instead of holding them back to be merged.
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

bool TcpSocket::Send(const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    // send may take only part of the buffer, hence the loop. MSG_NOSIGNAL makes a broken
    // connection return an error instead of raising SIGPIPE, which by default ends the process.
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
  if (handle_ >= 0) ::shutdown(handle_, SHUT_RDWR);
}

// Can be called repeatedly: the handle becomes -1, which later calls skip.
void TcpSocket::Close() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  port_ = 0;
}

}  // namespace vxm
