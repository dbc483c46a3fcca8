// A socket policy server on a loopback port of its own for the policy
// loader tests: it reads each "<policy-file-request/>" up to its zero byte
// and answers with the reply the test set (with or without a final zero
// byte), stays silent, or closes at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/net/tcp_socket.h"
#include "tests/player/loading/test_message_server.h"

namespace vxm::test {

class TestSocketPolicyServer {
 public:
  enum Mode { kAnswer, kSilent, kCloseAtOnce };

  TestSocketPolicyServer() : server_([this](TcpSocket& socket) { Serve(socket); }) {}
  TestSocketPolicyServer(const TestSocketPolicyServer&) = delete;
  TestSocketPolicyServer& operator=(const TestSocketPolicyServer&) = delete;

  bool Start() { return server_.Start(); }
  void Stop() { server_.Stop(); }
  uint16_t port() const { return server_.port(); }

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
  void Serve(TcpSocket& socket) {
    Mode mode;
    std::string reply;
    bool withZero;
    {
      std::lock_guard<std::mutex> guard(lock_);
      mode = mode_;
      reply = reply_;
      withZero = withZero_;
    }
    if (mode == kCloseAtOnce) return;
    std::string request;
    char c = 0;
    while (socket.Receive(&c, 1) == 1) {
      if (c == 0) break;
      request.push_back(c);
    }
    if (request == "<policy-file-request/>") ++requests_;
    if (mode == kSilent) {
      while (socket.Receive(&c, 1) > 0) {
      }
      return;
    }
    if (withZero) reply.push_back('\0');
    socket.Send(reply.data(), reply.size());
  }

  std::mutex lock_;
  std::string reply_;
  bool withZero_ = true;
  Mode mode_ = kAnswer;
  std::atomic<int> requests_{0};
  TestMessageServer server_;  // last: its handlers stop before the rest goes
};

}  // namespace vxm::test
