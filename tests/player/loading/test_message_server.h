// A loopback TCP server for the socket tests: every connection it accepts
// runs the test's handler on a thread of its own; Stop (or destruction)
// ends the connections and waits for the handlers. Reads wait at most ten
// seconds, so a test never hangs on a peer.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tcp_socket.h"

namespace vxm::test {

// Zero-terminated messages from one connection.
class MessageReader {
 public:
  explicit MessageReader(TcpSocket* socket) : socket_(socket) {}
  // The next message without its zero byte; false at the end, on failure
  // or after ten seconds without a byte.
  bool Next(std::string* message) {
    for (;;) {
      const size_t zero = pending_.find('\0');
      if (zero != std::string::npos) {
        message->assign(pending_, 0, zero);
        pending_.erase(0, zero + 1);
        return true;
      }
      if (socket_->WaitReadable(10000) != 1) return false;
      char buffer[65536];
      const int64_t n = socket_->Receive(buffer, sizeof buffer);
      if (n <= 0) return false;
      pending_.append(buffer, size_t(n));
    }
  }
  const std::string& pending() const { return pending_; }

 private:
  TcpSocket* socket_;
  std::string pending_;
};

class TestMessageServer {
 public:
  using Handler = std::function<void(TcpSocket& connection)>;

  explicit TestMessageServer(Handler handler) : handler_(std::move(handler)) {}
  ~TestMessageServer() { Stop(); }
  TestMessageServer(const TestMessageServer&) = delete;
  TestMessageServer& operator=(const TestMessageServer&) = delete;

  bool Start() {
    if (!listener_.ListenLoopback()) return false;
    accept_ = std::thread([this] { AcceptLoop(); });
    return true;
  }
  void Stop() {
    if (stopping_.exchange(true)) return;
    TcpSocket wake;
    wake.ConnectLoopback(listener_.port());
    if (accept_.joinable()) accept_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (auto& s : open_) s->Shutdown();
      workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    listener_.Close();
  }
  uint16_t port() const { return listener_.port(); }
  int connections() const { return connections_.load(); }

 private:
  void AcceptLoop() {
    while (!stopping_) {
      auto socket = std::make_shared<TcpSocket>();
      if (!listener_.Accept(socket.get()) || stopping_) continue;
      ++connections_;
      std::lock_guard<std::mutex> guard(lock_);
      open_.push_back(socket);
      workers_.emplace_back([this, socket] {
        handler_(*socket);
        socket->Shutdown();
      });
    }
  }

  Handler handler_;
  TcpSocket listener_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread accept_;
  std::mutex lock_;
  std::vector<std::thread> workers_;
  std::vector<std::shared_ptr<TcpSocket>> open_;
};

}  // namespace vxm::test
