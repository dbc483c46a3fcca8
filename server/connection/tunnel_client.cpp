/*
 * Carries a connection's bytes as HTTP POSTs and queues the replies as one incoming stream. Open
 * posts "/open/1" and stores the returned session id, which Request then builds into the path of
 * each "/send", "/idle" or "/close". Request appends replies to replies_; Read, on the receive
 * thread, moves them one by one into current_ and hands out their bytes after the status byte.
 * requestLock_ keeps requests in sequence and is taken before stateLock_, which is held just
 * briefly, so readers are not blocked during a fetch.
 */
#include "server/connection/tunnel_client.h"

#include <algorithm>
#include <cstring>

#include "platform/net/http_fetch.h"
#include "platform/system/clock.h"
#include "platform/system/thread.h"

namespace vxm {

namespace {

// Milliseconds in 31 bits. Differences are masked the same way, so a wrap does no harm: from
// 0x7FFFFFF0 to 0x10 is 0x20, 32 ms.
uint32_t MovieClock() { return timeGetTime() & 0x7FFFFFFFu; }

// The session id is pasted into request paths: letters and digits only.
bool IsValidSessionId(const std::string& id) {
  if (id.empty() || id.size() > TunnelClient::kMaxSessionId) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// Collects one reply, within a bound, and gives up when asked to (stop
// null: at the deadline).
class ReplyCollector : public HttpFetchListener {
 public:
  ReplyCollector(std::vector<uint8_t>* out, const std::atomic<bool>* stop) : out_(out), stop_(stop) {}
  bool OnResponse(const HttpResponseInfo& info) override {
    // A status outside 200 to 299 leaves ok_ false, so Post fails whatever HttpFetch itself
    // reports.
    ok_ = info.status >= 200 && info.status < 300;
    return ok_;
  }
  bool OnBody(const uint8_t* data, size_t count) override {
    if (out_->size() + count > TunnelClient::kMaxReply) return false;
    out_->insert(out_->end(), data, data + count);
    return true;
  }
  bool StopRequested() override {
    if (stop_ != nullptr) return stop_->load();
    // Counted from the collector's construction, just before the fetch starts.
    return ((MovieClock() - start_) & 0x7FFFFFFFu) > TunnelClient::kCloseTimeoutMs;
  }
  bool ok() const { return ok_; }

 private:
  std::vector<uint8_t>* out_;
  const std::atomic<bool>* stop_;
  uint32_t start_ = MovieClock();
  bool ok_ = false;
};

}  // namespace

TunnelClient::TunnelClient(TunnelOwner* owner) : owner_(owner) {}

// Close may call the owner's Wake and post "/close", so the owner must still be usable here.
TunnelClient::~TunnelClient() { Close(); }

void TunnelClient::SetContentType(const std::string& text) {
  // A line break would end the header early and let the rest of the text pass as further header
  // lines.
  if (text.find_first_of("\r\n") != std::string::npos) return;
  std::lock_guard<std::mutex> hold(stateLock_);
  headerLine_ = "Content-Type: " + text;
}

bool TunnelClient::Post(const std::string& path, const uint8_t* bytes, uint32_t count, std::vector<uint8_t>* reply) {
  std::string url, header;
  int32_t port;
  {
    // The fields are copied so that the lock is free again before the slow fetch; header must stay
    // alive until HttpFetch returns, because the request holds a pointer into it.
    std::lock_guard<std::mutex> hold(stateLock_);
    url = std::string(secure_ ? "https://" : "http://") + host_ + ":" + std::to_string(port_) + path;
    header = headerLine_;
    port = port_;
    paths_.push_back(path);
  }
  const char* headers[] = {header.c_str(), nullptr};
  HttpFetchRequest request;
  request.url = url.c_str();
  request.post = true;
  request.headers = headers;
  request.body = bytes;
  request.bodyLength = count;
  request.port = port;
  // "/close" goes out even while the session is being stopped, within its own time.
  ReplyCollector collector(reply, path.rfind("/close", 0) == 0 ? nullptr : &closing_);
  return HttpFetch(request, &collector) == kFetchDone && collector.ok();
}

bool TunnelClient::Open(const std::string& host, int32_t port, bool secure) {
  // Must come before requestLock_ is taken: Close goes through Request, which locks that same
  // non-recursive mutex.
  Close();
  std::lock_guard<std::mutex> serial(requestLock_);
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    host_ = host;
    port_ = port;
    secure_ = secure;
    sequence_ = 0;
  }
  // An earlier StopReading leaves closing_ set; unless it is cleared first, the collector would
  // give up on "/open/1" too.
  closing_.store(false);
  stopReading_.store(false);
  static const uint8_t kZero = 0;
  std::vector<uint8_t> reply;
  if (!Post("/open/1", &kZero, 1, &reply)) return false;
  // The id is everything before the first newline: "ab12\n" gives "ab12". A reply without a
  // newline fails the open.
  const auto end = std::find(reply.begin(), reply.end(), uint8_t{'\n'});
  if (end == reply.end() || end - reply.begin() > static_cast<std::ptrdiff_t>(kMaxSessionId)) return false;
  const std::string id(reply.begin(), end);
  if (!IsValidSessionId(id)) return false;
  std::lock_guard<std::mutex> hold(stateLock_);
  session_ = id;
  // With no delay the reader asks for an idle request at its first look, without waiting for a
  // status byte to set one.
  pollDelay_.store(0);
  lastReplyTime_ = MovieClock();
  return true;
}

int32_t TunnelClient::Request(const std::string& path, const uint8_t* bytes, uint32_t count) {
  // The queue never holds more than two replies besides the one being read.
  while (WaitingReplies() >= kMaxWaitingReplies && path != "/close") {
    // The wait happens before requestLock_ is taken, so a full queue cannot hold up "/close",
    // which skips this loop.
    if (closing_.load() || !HasSession()) return -1;
    SleepMs(20);
  }
  std::lock_guard<std::mutex> serial(requestLock_);
  std::string fullPath;
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    if (session_.empty()) return -1;
    // For session "ab12" the first requests are "/send/ab12/0" and "/idle/ab12/1". A number is
    // used up even when its request fails.
    fullPath = path + "/" + session_ + "/" + std::to_string(sequence_++);
  }
  std::vector<uint8_t> reply;
  const bool sent = Post(fullPath, bytes, count, &reply);
  std::lock_guard<std::mutex> hold(stateLock_);
  // Cleared even if the post failed, so a later Close does not send "/close" again.
  if (path == "/close") session_.clear();
  if (!sent) return -1;
  if (path != "/close") {
    Reply r;
    r.bytes = std::move(reply);
    replies_.push_back(std::move(r));
  }
  return static_cast<int32_t>(count);
}

int32_t TunnelClient::Read(uint8_t* buffer, uint32_t count) {
  for (;;) {
    if (!HasSession()) return 0;
    // The exchange consumes the stop, so one StopReading ends one Read. It is tested before the
    // queue, so a stop wins over replies still waiting.
    if (stopReading_.exchange(false)) return -1;
    if (!reading_) {
      // The lock covers just the move out of the queue; current_ and reading_ belong to the
      // receive thread and need none.
      std::lock_guard<std::mutex> hold(stateLock_);
      if (!replies_.empty()) {
        current_ = std::move(replies_.front());
        replies_.pop_front();
        reading_ = true;
      }
    }
    if (!reading_) {
      // The owner is asked again at each 20 ms look until a reply turns up, so RequestIdle has to
      // tolerate repeated calls.
      if (((MovieClock() - lastReplyTime_) & 0x7FFFFFFFu) >= pollDelay_.load() && owner_ != nullptr) {
        owner_->RequestIdle();
      }
      SleepMs(20);
      continue;
    }
    if (!current_.statusRead) {
      // Every reply begins with the status byte: bit 0 must be set.
      if (current_.bytes.empty() || (current_.bytes[0] & 1) == 0) return -1;
      // Example: status 0x0B has bit 0 set, and the remaining 10 times 16 gives a delay of 160 ms.
      pollDelay_.store(static_cast<uint32_t>(current_.bytes[0] & ~1u) * 16);
      lastReplyTime_ = MovieClock();
      current_.statusRead = true;
      current_.position = 1;
      continue;
    }
    const size_t left = current_.bytes.size() - current_.position;
    // A reply of just the status byte also ends here, so the loop goes on and Read does not return
    // 0, which would mean no session.
    if (left == 0) {
      reading_ = false;
      current_ = Reply();
      continue;
    }
    // A long reply is spread over several calls: 10000 bytes into a 4096-byte buffer come out as
    // 4096, 4096 and 1808.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(left, count));
    std::memcpy(buffer, current_.bytes.data() + current_.position, n);
    current_.position += n;
    return static_cast<int32_t>(n);
  }
}

void TunnelClient::StopReading() {
  // stopReading_ ends the reader's loop, while closing_ aborts a running post and a Request
  // waiting for queue space. closing_ stays set until the next Open.
  stopReading_.store(true);
  closing_.store(true);
}

void TunnelClient::Close() {
  bool hadSession;
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    hadSession = !session_.empty();
    // Emptying the queue also lets a Request that waits for space go on. The lock must be released
    // before Request below, which takes it again.
    replies_.clear();
  }
  if (hadSession) {
    if (owner_ != nullptr) owner_->Wake();
    static const uint8_t kZero = 0;
    Request("/close", &kZero, 1);
  }
  std::lock_guard<std::mutex> hold(stateLock_);
  // Cleared a second time because a request already running may have queued its reply before
  // "/close" got its turn.
  session_.clear();
  sequence_ = 0;
  replies_.clear();
}

bool TunnelClient::HasSession() {
  std::lock_guard<std::mutex> hold(stateLock_);
  return !session_.empty();
}

size_t TunnelClient::WaitingReplies() {
  std::lock_guard<std::mutex> hold(stateLock_);
  return replies_.size();
}

std::string TunnelClient::sessionId() {
  std::lock_guard<std::mutex> hold(stateLock_);
  return session_;
}

std::vector<std::string> TunnelClient::paths() {
  std::lock_guard<std::mutex> hold(stateLock_);
  return paths_;
}

}  // namespace vxm
