#include "server/connection/proxy_discovery.h"

#include <cstring>

#include "platform/system/clock.h"
#include "server/connection/dhcp_message.h"

namespace vxm {

namespace {

constexpr uint8_t kRequest = 1;
constexpr uint8_t kReply = 2;
constexpr uint8_t kInform = 8;
constexpr uint8_t kAcknowledge = 5;
constexpr uint32_t kReceivePollMs = 50;
constexpr uint32_t kStepMs = 20;
constexpr uint32_t kThreadStopMs = 2000;

// An optional "-" and decimal digits, up to the first other character;
// clamped to the 32-bit range.
int32_t LeadingNumber(const std::string& text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

std::string OptionText(const DhcpOption& option) { return std::string(option.bytes.begin(), option.bytes.end()); }

// Option 60 holds the start (or all) of the vendor class text.
bool VendorClassAgrees(const DhcpOption& option) {
  const size_t n = std::strlen(DhcpMessage::kVendorClassText);
  return option.bytes.size() <= n && std::memcmp(option.bytes.data(), DhcpMessage::kVendorClassText, option.bytes.size()) == 0;
}

}  // namespace

ProxyInfo ProxyInfo::Parse(const std::string& pairs) {
  ProxyInfo info;
  size_t start = 0;
  while (start <= pairs.size()) {
    size_t end = pairs.find(';', start);
    if (end == std::string::npos) end = pairs.size();
    const std::string pair = pairs.substr(start, end - start);
    start = end + 1;
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = pair.substr(0, equals);
    const std::string value = pair.substr(equals + 1);
    if (key == "proxyinfo") {
      const size_t colon = value.find(':');
      if (colon == std::string::npos) continue;
      info.host = value.substr(0, colon);
      info.port = LeadingNumber(value.substr(colon + 1));
    } else if (key == "timestamp") {
      info.timestamp = LeadingNumber(value);
    } else if (key == "wait") {
      info.wait = LeadingNumber(value);
    } else if (key == "affinity") {
      info.affinity = LeadingNumber(value);
    } else {
      info.fields.push_back(ProxyInfoField{key, value});
    }
  }
  return info;
}

ProxyDiscovery::ProxyDiscovery(ProxyDiscoveryTarget* connection) : connection_(connection) {}

ProxyDiscovery::~ProxyDiscovery() {
  StopListening();
  wakeEvent_.Set();
  listenThread_.StopAndWait(kThreadStopMs);
  waitThread_.StopAndWait(kThreadStopMs);
  if (!listenThread_.IsActive()) socket_.Close();
}

std::string ProxyDiscovery::QueryText(uint32_t clockMs, int32_t zone, const std::string& uri) {
  return "tag=vpadreq;timestamp=" + std::to_string(static_cast<int32_t>(clockMs)) +
         ";zone=" + std::to_string(static_cast<uint32_t>(zone) & 0xFFFFu) + ";uri=" + uri;
}

bool ProxyDiscovery::SendQuery(uint16_t discoveryPort, const std::string& uri, int32_t zone, bool discoveryOnly,
                               int32_t wait) {
  const std::string text = QueryText(timeGetTime() & 0x7FFFFFFFu, zone, uri);
  // A query that does not fit one option is not sent: the connection goes on without proxies.
  if (text.size() > kMaxQueryText) return false;
  DhcpMessage query(kRequest);
  query.AddOption(DhcpMessage::kVendorSpecific, text);
  query.AddOption(DhcpMessage::kMessageType, std::vector<uint8_t>{kInform});
  query.AddOption(DhcpMessage::kParameterList, std::vector<uint8_t>{DhcpMessage::kVendorSpecific});
  const std::vector<uint8_t> bytes = query.Serialize();
  if (socket_.Broadcast(bytes.data(), bytes.size(), discoveryPort) < static_cast<int64_t>(bytes.size())) {
    socket_.Close();
    return false;
  }
  if (discoveryOnly) {
    std::lock_guard<std::mutex> hold(lock_);
    waitTime_ = wait < 0 ? 0 : wait;
  }
  if (!listenThread_.Start(&ProxyDiscovery::ListenMain, this, kThreadPriorityNormal)) {
    socket_.Close();
    return false;
  }
  while (!listening_.load() && listenThread_.IsActive()) SleepMs(kStepMs);
  uint32_t remaining = static_cast<uint32_t>(wait) & 0xFFFFu;
  if (wait <= 0) remaining = 0;
  // The wait ends early when the connection is closed meanwhile.
  while (remaining > 0 && (connection_ == nullptr || !connection_->StopRequested())) {
    const uint32_t step = remaining < kStepMs ? remaining : kStepMs;
    SleepMs(step);
    remaining -= step;
  }
  return true;
}

bool ProxyDiscovery::HasResult() {
  std::lock_guard<std::mutex> hold(lock_);
  return !results_.empty();
}

const ProxyInfo* ProxyDiscovery::PickProxy() {
  std::lock_guard<std::mutex> hold(lock_);
  connection_ = nullptr;
  StopListening();
  const ProxyInfo* best = results_.empty() ? nullptr : &results_.front();
  for (const ProxyInfo& candidate : results_) {
    if (candidate.affinity < best->affinity ||
        (candidate.affinity == best->affinity && (static_cast<int64_t>(TimeSeededRandom()) & 1) != 0)) {
      best = &candidate;
    }
  }
  return best;
}

void ProxyDiscovery::ListenMain(void* self) { static_cast<ProxyDiscovery*>(self)->Listen(); }
void ProxyDiscovery::WaitMain(void* self) { static_cast<ProxyDiscovery*>(self)->WaitForMoreReplies(); }

void ProxyDiscovery::Listen() {
  listening_.store(true);
  uint8_t buffer[kMaxReply];
  while (!stopListening_.load() && socket_.IsOpen()) {
    SocketAddress from;
    const int64_t n = socket_.RecvFrom(buffer, sizeof buffer, &from, kReceivePollMs);
    if (n <= 0 || stopListening_.load()) continue;
    const uint8_t seen = 0;
    socket_.SendTo(&seen, 1, from);
    OnReply(buffer, static_cast<size_t>(n));
  }
  listening_.store(false);
}

void ProxyDiscovery::OnReply(const uint8_t* bytes, size_t count) {
  DhcpMessage reply;
  if (!reply.Parse(bytes, count) || reply.op != kReply) return;
  const DhcpOption* vendorClass = reply.FindOption(DhcpMessage::kVendorClass);
  const DhcpOption* type = reply.FindOption(DhcpMessage::kMessageType);
  const DhcpOption* vendorText = reply.FindOption(DhcpMessage::kVendorSpecific);
  if (vendorClass == nullptr || !VendorClassAgrees(*vendorClass)) return;
  if (type == nullptr || type->bytes.size() != 1 || type->bytes[0] != kAcknowledge || vendorText == nullptr) return;
  const std::string text = OptionText(*vendorText);
  const size_t semicolon = text.find(';');
  if (text.substr(0, semicolon) != "tag=vpadresp") return;
  ProxyInfo info = ProxyInfo::Parse(semicolon == std::string::npos ? std::string() : text.substr(semicolon + 1));
  if (!info.IsUsable()) return;
  std::lock_guard<std::mutex> hold(lock_);
  const int32_t wait = info.wait < 0 ? 0 : info.wait;  // a negative wait would read as "not set"
  results_.push_back(std::move(info));
  if (waitTime_ != -1) return;
  waitTime_ = wait;
  if (waitTime_ == 0) StopListening();
  waitThread_.Start(&ProxyDiscovery::WaitMain, this, kThreadPriorityNormal);
}

void ProxyDiscovery::WaitForMoreReplies() {
  int32_t wait;
  {
    std::lock_guard<std::mutex> hold(lock_);
    wait = waitTime_;
  }
  wakeEvent_.Wait(static_cast<uint32_t>(wait));
  StopListening();
  std::lock_guard<std::mutex> hold(lock_);
  if (connection_ != nullptr && !results_.empty()) connection_->InterruptAttempt();
}

}  // namespace vxm
