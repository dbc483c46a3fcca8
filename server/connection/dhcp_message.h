// DhcpMessage: the BOOTP/DHCP datagram that carries the proxy discovery
// query and its replies. The fixed part is kept field by field; options are
// kept sorted by code (a repeated code goes behind the first, code 0 last).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxm {

struct DhcpOption {
  uint8_t code = 0;
  std::vector<uint8_t> bytes;  // empty for the stand-alone codes 0 and 255
};

class DhcpMessage {
 public:
  static constexpr size_t kFixedSize = 240;
  static constexpr uint8_t kPad = 0;
  static constexpr uint8_t kEnd = 255;
  static constexpr uint8_t kVendorSpecific = 43;
  static constexpr uint8_t kMessageType = 53;
  static constexpr uint8_t kParameterList = 55;
  static constexpr uint8_t kVendorClass = 60;
  static constexpr const char* kVendorClassText = "Corvanta Vexil Proxy Auto-Discovery";

  // The empty form, for parsing.
  DhcpMessage() = default;
  // The request form: op, a new transaction id, the vendor class and end options.
  explicit DhcpMessage(uint8_t op);

  // False for a code other than 0 and 255 whose bytes are empty or longer than 255.
  bool AddOption(uint8_t code, const std::vector<uint8_t>& bytes = {});
  bool AddOption(uint8_t code, const std::string& text);
  // The first option of that code, or null.
  const DhcpOption* FindOption(uint8_t code) const;

  std::vector<uint8_t> Serialize() const;
  // False unless the bytes hold the fixed part, the magic cookie and options
  // that use up the rest exactly, each with a length of at least 1.
  bool Parse(const uint8_t* bytes, size_t count);

  uint8_t op = 0;
  uint8_t htype = 0;
  uint8_t hlen = 0;
  uint8_t hops = 0;
  uint32_t xid = 0;
  uint16_t secs = 0;
  uint16_t flags = 0;
  std::array<uint8_t, 16> addresses{};  // ciaddr, yiaddr, siaddr, giaddr
  std::array<uint8_t, 16> chaddr{};
  std::array<uint8_t, 64> sname{};
  std::array<uint8_t, 128> file{};

 private:
  std::vector<DhcpOption> options_;
};

// The integer noise hash of the movie clock, as a floating-point number.
double TimeSeededRandom();

}  // namespace vxm
