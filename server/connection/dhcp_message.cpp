#include "server/connection/dhcp_message.h"

#include <cstring>

#include "core/base/random.h"
#include "platform/system/clock.h"

namespace vxm {

namespace {

constexpr uint8_t kMagicCookie[4] = {99, 130, 83, 99};

bool StandsAlone(uint8_t code) { return code == DhcpMessage::kPad || code == DhcpMessage::kEnd; }

// Sorts by ascending code, the pad code behind everything.
int SortKey(uint8_t code) { return code == DhcpMessage::kPad ? 256 : code; }

}  // namespace

double TimeSeededRandom() { return static_cast<double>(NoiseHash(static_cast<int32_t>(timeGetTime() & 0x7FFFFFFFu))); }

DhcpMessage::DhcpMessage(uint8_t requestOp) : op(requestOp) {
  xid = static_cast<uint32_t>(static_cast<int64_t>(TimeSeededRandom()));
  AddOption(kVendorClass, std::string(kVendorClassText));
  AddOption(kEnd);
}

bool DhcpMessage::AddOption(uint8_t code, const std::vector<uint8_t>& bytes) {
  if (StandsAlone(code) ? !bytes.empty() : bytes.empty() || bytes.size() > 255) return false;
  auto at = options_.begin();
  while (at != options_.end() && SortKey(at->code) <= SortKey(code)) ++at;
  options_.insert(at, DhcpOption{code, bytes});
  return true;
}

bool DhcpMessage::AddOption(uint8_t code, const std::string& text) {
  return AddOption(code, std::vector<uint8_t>(text.begin(), text.end()));
}

const DhcpOption* DhcpMessage::FindOption(uint8_t code) const {
  for (const DhcpOption& o : options_) {
    if (o.code == code) return &o;
  }
  return nullptr;
}

std::vector<uint8_t> DhcpMessage::Serialize() const {
  std::vector<uint8_t> out(kFixedSize, 0);
  out[0] = op;
  out[1] = htype;
  out[2] = hlen;
  out[3] = hops;
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(xid >> (8 * i));
  out[8] = static_cast<uint8_t>(secs >> 8);
  out[9] = static_cast<uint8_t>(secs);
  out[10] = static_cast<uint8_t>(flags >> 8);
  out[11] = static_cast<uint8_t>(flags);
  std::memcpy(&out[12], addresses.data(), addresses.size());
  std::memcpy(&out[28], chaddr.data(), chaddr.size());
  std::memcpy(&out[44], sname.data(), sname.size());
  std::memcpy(&out[108], file.data(), file.size());
  std::memcpy(&out[236], kMagicCookie, 4);
  for (const DhcpOption& o : options_) {
    out.push_back(o.code);
    if (StandsAlone(o.code)) continue;
    out.push_back(static_cast<uint8_t>(o.bytes.size()));
    out.insert(out.end(), o.bytes.begin(), o.bytes.end());
  }
  return out;
}

bool DhcpMessage::Parse(const uint8_t* bytes, size_t count) {
  options_.clear();
  if (bytes == nullptr || count < kFixedSize || std::memcmp(bytes + 236, kMagicCookie, 4) != 0) return false;
  op = bytes[0];
  htype = bytes[1];
  hlen = bytes[2];
  hops = bytes[3];
  xid = uint32_t{bytes[4]} | uint32_t{bytes[5]} << 8 | uint32_t{bytes[6]} << 16 | uint32_t{bytes[7]} << 24;
  secs = static_cast<uint16_t>(bytes[8] << 8 | bytes[9]);
  flags = static_cast<uint16_t>(bytes[10] << 8 | bytes[11]);
  std::memcpy(addresses.data(), bytes + 12, addresses.size());
  std::memcpy(chaddr.data(), bytes + 28, chaddr.size());
  std::memcpy(sname.data(), bytes + 44, sname.size());
  std::memcpy(file.data(), bytes + 108, file.size());
  size_t at = kFixedSize;
  while (at < count) {
    const uint8_t code = bytes[at++];
    if (StandsAlone(code)) {
      AddOption(code);
      continue;
    }
    if (at >= count) return false;
    const size_t length = bytes[at++];
    if (length == 0 || length > count - at) return false;
    AddOption(code, std::vector<uint8_t>(bytes + at, bytes + at + length));
    at += length;
  }
  return true;
}

}  // namespace vxm
