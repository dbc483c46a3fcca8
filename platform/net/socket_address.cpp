/*
 * Keeps an IPv4 endpoint as raw bytes and reads its parts back through a sockaddr_in copy. The
 * setters and Parse begin with Clear, so rejected input leaves an empty value, whose text is empty
 * and whose port is 0. Addresses are passed in network byte order, ports in host order.
 */
#include "platform/net/socket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace vxm {

namespace {

// Copied and not cast, as a byte array has no promised alignment for sockaddr_in.
sockaddr_in AsInet(const uint8_t* bytes) {
  sockaddr_in address;
  static_assert(sizeof address == SocketAddress::kSize, "an IPv4 socket address is 16 bytes");
  std::memcpy(&address, bytes, sizeof address);
  return address;
}

}  // namespace

void SocketAddress::Clear() {
  valid_ = false;
  std::memset(bytes_, 0, sizeof bytes_);
  length_ = 0;
}

// A shorter length is accepted and the remaining bytes stay zero. The source must not be this
// object's own bytes, which are cleared first.
void SocketAddress::Set(const void* bytes, uint32_t length) {
  Clear();
  if (bytes == nullptr || length > kSize) return;
  std::memcpy(bytes_, bytes, length);
  length_ = length;
  valid_ = true;
}

void SocketAddress::SetIpv4(uint32_t networkAddress, uint16_t port) {
  Clear();
  // Zeroed because Equals compares the padding too.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = networkAddress;
  std::memcpy(bytes_, &address, sizeof address);
  length_ = kSize;
  valid_ = true;
}

bool SocketAddress::Parse(const char* text, uint16_t port) {
  Clear();
  if (text == nullptr) return false;
  in_addr parsed{};
  // The classic address forms (dotted parts, also shortened or in hex);
  // the all-ones address reads as no address.
  if (::inet_aton(text, &parsed) == 0 || parsed.s_addr == INADDR_NONE) return false;
  SetIpv4(parsed.s_addr, port);
  return true;
}

std::string SocketAddress::HostText() const {
  if (!valid_) return std::string();
  const sockaddr_in address = AsInet(bytes_);
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return std::string();
  return text;
}

std::string SocketAddress::ToText() const {
  if (!valid_) return std::string();
  return HostText() + ":" + std::to_string(port());
}

uint16_t SocketAddress::port() const { return valid_ ? ntohs(AsInet(bytes_).sin_port) : 0; }

uint32_t SocketAddress::networkAddress() const { return valid_ ? AsInet(bytes_).sin_addr.s_addr : 0; }

bool SocketAddress::IsLoopback() const { return valid_ && networkAddress() == htonl(INADDR_LOOPBACK); }

SocketAddress SocketAddress::WithPort(uint16_t newPort) const {
  SocketAddress copy = *this;
  if (!valid_) return copy;
  sockaddr_in address = AsInet(bytes_);
  address.sin_port = htons(newPort);
  std::memcpy(copy.bytes_, &address, sizeof address);
  return copy;
}

bool SocketAddress::Equals(const SocketAddress& other) const {
  if (!valid_ || !other.valid_) return valid_ == other.valid_;
  return std::memcmp(bytes_, other.bytes_, kSize) == 0;
}

// Both ports become 0 in copies before the comparison; two empty values match.
bool SocketAddress::SameHost(const SocketAddress& other) const { return WithPort(0).Equals(other.WithPort(0)); }

}  // namespace vxm
