// TunnelClient: the chunk stream of a streaming connection carried in HTTP
// POST requests. "/open/1" opens a session; "/send" carries the client's
// bytes, "/idle" polls; each reply starts with a status byte (bit 0 set,
// the rest times 16 the poll delay in milliseconds) followed by the server's
// bytes, read in the order the requests were made. "/close" ends it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vxm {

// What the tunnel asks of the connection it carries.
class TunnelOwner {
 public:
  // The reader has nothing to read and the poll delay has passed.
  virtual void RequestIdle() = 0;
  virtual void Wake() = 0;

 protected:
  ~TunnelOwner() = default;
};

class TunnelClient {
 public:
  static constexpr size_t kMaxSessionId = 31;
  // A reply longer than this fails the session.
  static constexpr size_t kMaxReply = 16u << 20;
  // Replies waiting besides the one being read, at most.
  static constexpr size_t kMaxWaitingReplies = 2;
  // "/close" is given this long.
  static constexpr uint32_t kCloseTimeoutMs = 2000;

  explicit TunnelClient(TunnelOwner* owner);
  ~TunnelClient();
  TunnelClient(const TunnelClient&) = delete;
  TunnelClient& operator=(const TunnelClient&) = delete;

  // "Content-Type: " + text for every request; a text with CR or LF is ignored.
  void SetContentType(const std::string& text);
  // Connection thread. Closes a previous session first.
  bool Open(const std::string& host, int32_t port, bool secure);
  // Connection thread: path + "/" + session + "/" + sequence with the bytes.
  // count, or -1 (no session, or the request could not be made).
  int32_t Request(const std::string& path, const uint8_t* bytes, uint32_t count);
  // Receive thread: bytes read (at least 1), 0 without a session, -1 on
  // failure or when asked to stop.
  int32_t Read(uint8_t* buffer, uint32_t count);
  // Any thread: the reader gives up at its next look (Read returns -1).
  void StopReading();
  // Ends the session ("/close" when there is one).
  void Close();

  bool HasSession();
  size_t WaitingReplies();
  uint32_t pollDelay() const { return pollDelay_.load(); }
  std::string sessionId();
  // Every request path made, in order (tests).
  std::vector<std::string> paths();

 private:
  struct Reply {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    bool statusRead = false;
  };
  bool Post(const std::string& path, const uint8_t* bytes, uint32_t count, std::vector<uint8_t>* reply);

  TunnelOwner* owner_;
  std::mutex requestLock_;  // one request at a time
  std::mutex stateLock_;    // guards the session fields, the queue and paths_
  std::string host_;
  int32_t port_ = 0;
  bool secure_ = false;
  uint32_t sequence_ = 0;
  std::string session_;
  std::string headerLine_ = "Content-Type: application/x-qmr";
  std::deque<Reply> replies_;
  Reply current_;
  bool reading_ = false;  // current_ holds a reply (receive thread only)
  std::atomic<bool> stopReading_{false};
  std::atomic<bool> closing_{false};  // running requests give up
  std::atomic<uint32_t> pollDelay_{0};
  uint32_t lastReplyTime_ = 0;
  std::vector<std::string> paths_;
};

}  // namespace vxm
