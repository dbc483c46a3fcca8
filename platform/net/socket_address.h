// SocketAddress: one IPv4 address and port as the socket calls take it
// (the 16 bytes of an IPv4 socket address, in network byte order), with the
// comparisons the policy and access code make.
#pragma once

#include <cstdint>
#include <string>

namespace vxm {

class SocketAddress {
 public:
  static constexpr uint32_t kSize = 16;

  SocketAddress() = default;

  // Takes raw socket-address bytes; more than 16 leaves the value empty.
  void Set(const void* bytes, uint32_t length);
  // A dotted IPv4 text and a port; false (and empty) for anything else,
  // 255.255.255.255 included.
  bool Parse(const char* text, uint16_t port);
  // From an address in network byte order and a port.
  void SetIpv4(uint32_t networkAddress, uint16_t port);
  void Clear();

  // "a.b.c.d:port"; empty for an empty value.
  std::string ToText() const;
  // Only the dotted address.
  std::string HostText() const;
  bool IsLoopback() const;
  bool IsValid() const { return valid_; }
  uint16_t port() const;
  // The address in network byte order (0 when empty).
  uint32_t networkAddress() const;
  uint32_t length() const { return length_; }
  const uint8_t* bytes() const { return bytes_; }

  SocketAddress WithPort(uint16_t port) const;
  // Two empty values are equal; otherwise all 16 bytes must be.
  bool Equals(const SocketAddress& other) const;
  bool SameHost(const SocketAddress& other) const;

 private:
  bool valid_ = false;
  uint8_t bytes_[kSize] = {};
  uint32_t length_ = 0;
};

}  // namespace vxm
