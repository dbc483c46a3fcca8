// A socket policy server on a loopback port of its own for the policy
// loader tests: it reads each "<policy-file-request/>" up to its zero byte
// and answers with the reply the test set (with or without a final zero
// byte), stays silent, or closes at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tcp_socket.h"

namespace vxm::test {

class TestSocketPolicyServer {
 public:
  enum Mode { kAnswer, kSilent, kCloseAtOnce };

  TestSocketPolicyServer() = default;
  ~TestSocketPolicyServer() { Stop(); }
  TestSocketPolicyServer(const TestSocketPolicyServer&) = delete;
  TestSocketPolicyServer& operator=(const TestSocketPolicyServer&) = delete;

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

  // The reply and whether a zero byte ends it (else the server closes).
  void SetReply(const std::string& reply, bool withZero) {
    std::lock_guard<std::mutex> guard(lock_);
    reply_ = reply;
    withZero_ = withZero;
    mode_ = kAnswer;
  }
  void SetMode(Mode mode) {
    std::lock_guard<std::mutex> guard(lock_);
    mode_ = mode;
  }
  // Requests received whole (the 23 bytes with their zero).
  int requests() const { return requests_.load(); }

 private:
  void AcceptLoop() {
    while (!stopping_) {
      auto socket = std::make_shared<TcpSocket>();
      if (!listener_.Accept(socket.get()) || stopping_) continue;
      std::lock_guard<std::mutex> guard(lock_);
      open_.push_back(socket);
      workers_.emplace_back([this, socket] { Serve(socket); });
    }
  }
  void Serve(std::shared_ptr<TcpSocket> socket) {
    Mode mode;
    std::string reply;
    bool withZero;
    {
      std::lock_guard<std::mutex> guard(lock_);
      mode = mode_;
      reply = reply_;
      withZero = withZero_;
    }
    if (mode == kCloseAtOnce) {
      socket->Shutdown();
      return;
    }
    std::string request;
    char c = 0;
    while (socket->Receive(&c, 1) == 1) {
      if (c == 0) break;
      request.push_back(c);
    }
    if (request == "<policy-file-request/>") ++requests_;
    if (mode == kSilent) {
      while (!stopping_ && socket->Receive(&c, 1) > 0) {
      }
      return;
    }
    if (withZero) reply.push_back('\0');
    socket->Send(reply.data(), reply.size());
    socket->Shutdown();
  }

  TcpSocket listener_;
  std::atomic<bool> stopping_{false};
  std::thread accept_;
  std::mutex lock_;
  std::vector<std::thread> workers_;
  std::vector<std::shared_ptr<TcpSocket>> open_;
  std::string reply_;
  bool withZero_ = true;
  Mode mode_ = kAnswer;
  std::atomic<int> requests_{0};
};

}  // namespace vxm::test
