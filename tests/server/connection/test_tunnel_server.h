// The HTTP tunnel's server side for the tests: "/open/1", "/send", "/idle"
// and "/close" on a loopback HTTP server, relaying each session's bytes to a
// streaming server over TCP. Every reply to "/send" and "/idle" starts with
// the status byte the test chose.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tcp_socket.h"
#include "tests/net/test_http_server.h"

namespace vxm::test {

class TestTunnelServer {
 public:
  explicit TestTunnelServer(uint16_t upstreamPort) : upstreamPort_(upstreamPort) {}
  ~TestTunnelServer() { Stop(); }

  void SetStatusByte(uint8_t status) { status_ = status; }
  // The session id the next "/open/1" hands out (a test may choose a bad one).
  void SetSessionId(const std::string& id) { nextId_ = id; }

  bool Start() {
    http_.Route("/open/1", [this](const TestHttpRequest& r, TestHttpConnection& c) { Open(r, c); });
    http_.Route("/send/*", [this](const TestHttpRequest& r, TestHttpConnection& c) { Relay(r, c, true); });
    http_.Route("/idle/*", [this](const TestHttpRequest& r, TestHttpConnection& c) { Relay(r, c, false); });
    http_.Route("/close/*", [this](const TestHttpRequest& r, TestHttpConnection& c) { CloseSession(r, c); });
    return http_.Start(false);
  }
  void Stop() {
    http_.Stop();
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& s : sessions_) s.second->Finish();
    sessions_.clear();
  }
  uint16_t port() const { return http_.port(); }
  std::vector<TestHttpRequest> requests() { return http_.Requests(); }

 private:
  struct Session {
    TcpSocket upstream;
    std::thread reader;
    std::mutex lock;
    std::string pending;  // bytes from the streaming server not yet handed out
    void Start() {
      reader = std::thread([this] {
        char buffer[4096];
        for (;;) {
          const int64_t n = upstream.Receive(buffer, sizeof buffer);
          if (n <= 0) return;
          std::lock_guard<std::mutex> hold(lock);
          pending.append(buffer, size_t(n));
        }
      });
    }
    bool HasPending() {
      std::lock_guard<std::mutex> hold(lock);
      return !pending.empty();
    }
    std::string Take() {
      std::lock_guard<std::mutex> hold(lock);
      std::string out;
      out.swap(pending);
      return out;
    }
    void Finish() {
      upstream.Shutdown();
      if (reader.joinable()) reader.join();
    }
  };

  // The id in "/send/<id>/<n>".
  static std::string IdOf(const std::string& path) {
    const size_t a = path.find('/', 1);
    const size_t b = path.find('/', a + 1);
    return a == std::string::npos || b == std::string::npos ? std::string() : path.substr(a + 1, b - a - 1);
  }

  void Open(const TestHttpRequest&, TestHttpConnection& c) {
    auto session = std::make_shared<Session>();
    if (!session->upstream.ConnectLoopback(upstreamPort_)) {
      c.Send(TestHttpServer::Answer(503, ""));
      return;
    }
    session->Start();
    std::string id = nextId_.empty() ? std::to_string(4711 + counter_++) : nextId_;
    {
      std::lock_guard<std::mutex> hold(lock_);
      sessions_[id] = session;
    }
    c.Send(TestHttpServer::Answer(200, id + "\n", "Content-Type: application/x-qmr\r\n"));
  }

  std::shared_ptr<Session> Find(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = sessions_.find(IdOf(path));
    return it == sessions_.end() ? nullptr : it->second;
  }

  void Relay(const TestHttpRequest& r, TestHttpConnection& c, bool send) {
    std::shared_ptr<Session> session = Find(r.path);
    if (session == nullptr) {
      c.Send(TestHttpServer::Answer(404, ""));
      return;
    }
    if (send && !r.body.empty()) {
      session->upstream.Send(r.body.data(), r.body.size());
      // What the streaming server answers to this goes with this reply
      // (bounded): a lone client then reads it without polling.
      for (int waited = 0; waited < 2000 && !session->HasPending(); waited += 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    c.Send(TestHttpServer::Answer(200, std::string(1, char(status_.load())) + session->Take(),
                                  "Content-Type: application/x-qmr\r\n"));
  }

  void CloseSession(const TestHttpRequest& r, TestHttpConnection& c) {
    std::shared_ptr<Session> session;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto it = sessions_.find(IdOf(r.path));
      if (it != sessions_.end()) {
        session = it->second;
        sessions_.erase(it);
      }
    }
    if (session != nullptr) session->Finish();
    c.Send(TestHttpServer::Answer(200, ""));
  }

  uint16_t upstreamPort_;
  TestHttpServer http_;
  std::atomic<uint8_t> status_{1};
  std::string nextId_;
  int counter_ = 0;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
};

}  // namespace vxm::test
