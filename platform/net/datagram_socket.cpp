/*
 * Wraps one IPv4 UDP descriptor, created when first needed and kept until Close or destruction.
 * handle_ is -1 while closed; BindLoopback and Broadcast insist on a closed socket, whereas SendTo
 * reuses an open one or makes its own. The broadcast target is an atomic shared by the whole
 * process.
 */
#include "platform/net/datagram_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vxm {

namespace {

// All ones, so it reads the same in host and network byte order.
std::atomic<uint32_t> gBroadcastTarget{INADDR_BROADCAST};

bool SetBroadcast(int handle, bool on) {
  int value = on ? 1 : 0;
  return ::setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

}  // namespace

void DatagramSocket::SetBroadcastTarget(uint32_t networkAddress) { gBroadcastTarget.store(networkAddress); }
uint32_t DatagramSocket::BroadcastTarget() { return gBroadcastTarget.load(); }

bool DatagramSocket::OpenSocket() {
  if (handle_ >= 0) return true;
  handle_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return handle_ >= 0;
}

bool DatagramSocket::Close() {
  if (handle_ < 0) return true;
  const int result = ::close(handle_);
  // Cleared even when close fails, so that a descriptor number the system may hand out again is
  // not closed twice.
  handle_ = -1;
  return result == 0;
}

bool DatagramSocket::BindLoopback(uint16_t port) {
  if (handle_ >= 0 || !OpenSocket()) return false;
  SocketAddress address;
  address.SetIpv4(htonl(INADDR_LOOPBACK), port);
  if (::bind(handle_, reinterpret_cast<const sockaddr*>(address.bytes()), address.length()) != 0) {
    // Leaves the object closed, so that another port can be tried.
    Close();
    return false;
  }
  return true;
}

uint16_t DatagramSocket::localPort() const {
  if (handle_ < 0) return 0;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

int64_t DatagramSocket::RecvFrom(void* bytes, size_t size, SocketAddress* from, uint32_t timeoutMs) {
  if (from != nullptr) from->Clear();
  if (handle_ < 0) return -1;
  if (timeoutMs > 0) {
    pollfd p{handle_, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, int(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return -1;
  }
  uint8_t sender[SocketAddress::kSize] = {};
  socklen_t length = sizeof sender;
  ssize_t n;
  do {
    n = ::recvfrom(handle_, bytes, size, 0, reinterpret_cast<sockaddr*>(sender), &length);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return -1;
  // recvfrom reports the full address length even when it had to cut the address, so a length
  // beyond the buffer is not passed on.
  if (from != nullptr && length <= sizeof sender) from->Set(sender, length);
  return n;
}

int64_t DatagramSocket::SendTo(const void* bytes, size_t count, const SocketAddress& to) {
  if (!OpenSocket()) return -1;
  // A socket opened by Broadcast still has the option on, so it is turned off before each send.
  if (!SetBroadcast(handle_, false)) return 0;
  if (!to.IsValid()) return -1;
  const ssize_t n =
      ::sendto(handle_, bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(to.bytes()), to.length());
  return n;
}

int64_t DatagramSocket::Broadcast(const void* bytes, size_t count, uint16_t port) {
  // The socket opened below stays open after the send, so a second Broadcast returns 0 until Close
  // is called.
  if (handle_ >= 0) return 0;
  if (!OpenSocket()) return 0;
  if (!SetBroadcast(handle_, true)) return 0;
  SocketAddress target;
  target.SetIpv4(BroadcastTarget(), port);
  return ::sendto(handle_, bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(target.bytes()),
                  target.length());
}

}  // namespace vxm
