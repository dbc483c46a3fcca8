// Loads for the player tests over real URL streams: files in the temp folder
// (file URLs, read when the stream opens) and a loopback HTTP server (plain,
// or over TLS with the test certificate) whose answers can be paced piece by
// piece, so that a load reaches the player in chunks of a chosen size. The
// test pumps the player's stream messages.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "platform/net/http_fetch.h"
#include "net/stream_registry.h"
#include "tests/net/test_http_server.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm::test {

// While it lives, the HTTP client trusts the test server's certificate (and
// resolves names as usual).
class TrustTestCertificate {
 public:
  TrustTestCertificate() { SetHttpTestOverrides(TestHttpServer::CertificateFile().c_str(), nullptr); }
  ~TrustTestCertificate() { SetHttpTestOverrides(nullptr, nullptr); }
  TrustTestCertificate(const TrustTestCertificate&) = delete;
  TrustTestCertificate& operator=(const TrustTestCertificate&) = delete;
};

// A file in the process's temporary folder; removed with the object.
class TempFile {
 public:
  TempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    static unsigned serial = 0;
    path_ = ProcessTempFolder().File(std::to_string(++serial) + "_" + name);
    if (FILE* f = std::fopen(path_.c_str(), "wb")) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  std::string url() const { return "file://" + path_; }

 private:
  std::string path_;
};

// Whether the stream of that id has ended (done and let go); id 0 is none.
inline bool StreamEnded(PlayerGlobals& globals, uint32_t id) {
  if (id == 0) return false;
  StreamTask* task = globals.streams->Acquire(id);
  if (task == nullptr) return true;
  task->Release();
  return false;
}

class LoopbackLoads {
 public:
  LoopbackLoads() = default;
  ~LoopbackLoads() { Stop(); }

  // Over TLS the client must trust the test certificate (TrustTestCertificate).
  bool Start(bool tls = false) {
    tls_ = tls;
    return server_.Start(tls);
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    acked_cv_.notify_all();
    server_.Stop();
  }
  std::string Url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  TestHttpServer& server() { return server_; }

  // Answers path with the bytes: the status line and headers (with the
  // length unless withLength is false), then the body in pieces of piece
  // bytes; with pacing, each piece only once the test acknowledged that the
  // player has received everything before it (Acknowledge). A cutAfter of
  // n >= 0 closes the connection after n body bytes.
  void Serve(const std::string& path, const std::vector<uint8_t>& bytes, size_t piece, bool paced,
             bool withLength = true, int64_t cutAfter = -1, int status = 200) {
    server_.Route(path, [this, bytes, piece, paced, withLength, cutAfter, status](const TestHttpRequest&,
                                                                                 TestHttpConnection& c) {
      std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
      if (withLength) head += "Content-Length: " + std::to_string(bytes.size()) + "\r\n";
      head += "Connection: close\r\n\r\n";
      if (!c.Send(head)) return;
      const size_t end = cutAfter >= 0 && size_t(cutAfter) < bytes.size() ? size_t(cutAfter) : bytes.size();
      for (size_t at = 0; at < end && !c.Stopping();) {
        if (paced && !WaitForAck(int64_t(at))) return;
        const size_t n = end - at < piece ? end - at : piece;
        if (!c.Send(std::string(reinterpret_cast<const char*>(bytes.data()) + at, n))) return;
        at += n;
      }
    });
  }
  // Pieces are acknowledged by the bytes the player has taken so far.
  void Acknowledge(int64_t received) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (received > acked_) acked_ = received;
    }
    acked_cv_.notify_all();
  }
  void ResetAcknowledged() {
    std::lock_guard<std::mutex> hold(lock_);
    acked_ = 0;
  }

  // Hands the player its streams' messages until done() holds or no message
  // has come for 60 s (a load of many small pieces may take long on a busy
  // machine, and a sanitized player under collector stress is slower still;
  // only a stalled one gives up); after each round received() (when
  // given) acknowledges what arrived, and step() (when given) looks at the
  // player. done()'s last answer.
  static bool Pump(Player& player, const std::function<bool()>& done, LoopbackLoads* pacing = nullptr,
                   const std::function<int64_t()>& received = nullptr, const std::function<void()>& step = nullptr) {
    uint32_t lastMessage = timeGetTime();
    StreamRegistry* registry = player.globals() != nullptr ? player.globals()->streams : nullptr;
    while (!done()) {
      if (timeGetTime() - lastMessage > 60000 || registry == nullptr) return done();
      if (registry->WaitForMessage(20)) lastMessage = timeGetTime();
      player.DispatchStreamMessages();
      if (step) step();
      if (pacing != nullptr && received) pacing->Acknowledge(received());
    }
    return true;
  }

 private:
  bool WaitForAck(int64_t sent) {
    std::unique_lock<std::mutex> hold(lock_);
    return acked_cv_.wait_for(hold, std::chrono::seconds(10), [&] { return stopping_ || acked_ >= sent; }) &&
           !stopping_;
  }

  TestHttpServer server_;
  bool tls_ = false;
  std::mutex lock_;
  std::condition_variable acked_cv_;
  int64_t acked_ = 0;
  bool stopping_ = false;
};

}  // namespace vxm::test
