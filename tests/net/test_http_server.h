// A small HTTP/1.1 server on loopback for the stream tests, plain or over
// TLS (a throw-away self-signed certificate for a.test, b.test and
// 127.0.0.1). Each path has a handler that writes whatever answer the test
// wants (whole, truncated, slow, redirecting); every request is recorded.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tcp_socket.h"

namespace vxm::test {

struct TestHttpRequest {
  std::string method;
  std::string target;  // path and query
  std::string path;    // without the query
  std::map<std::string, std::string> headers;  // lower-case names
  std::string rawHeaders;
  std::string body;
  bool Has(const std::string& lowerName) const { return headers.count(lowerName) != 0; }
  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

class TestHttpConnection {
 public:
  virtual ~TestHttpConnection() = default;
  virtual bool Send(const std::string& bytes) = 0;
  // Whether the server is stopping (slow handlers give up).
  virtual bool Stopping() const = 0;
};

using TestHttpHandler = std::function<void(const TestHttpRequest&, TestHttpConnection&)>;

class TestHttpServer {
 public:
  TestHttpServer() = default;
  ~TestHttpServer() { Stop(); }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool Start(bool tls);
  void Stop();
  uint16_t port() const { return listener_.port(); }
  // A handler for a path (without query), or for every path starting with
  // the text before a final '*'; unknown paths answer 404.
  void Route(const std::string& path, TestHttpHandler handler);
  std::vector<TestHttpRequest> Requests();
  int CountRequests(const std::string& path);

  // "HTTP/1.1 <status> X\r\n" + headers + body (with Content-Length unless
  // withLength is false; the connection closes after the answer).
  static std::string Answer(int status, const std::string& body, const std::string& extraHeaders = "",
                            bool withLength = true);
  // The PEM file of the certificate a client should trust.
  static const std::string& CertificateFile();

 private:
  void AcceptLoop();
  void Serve(std::shared_ptr<TcpSocket> socket);

  TcpSocket listener_;
  bool tls_ = false;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex lock_;
  std::vector<std::thread> workers_;
  std::vector<std::shared_ptr<TcpSocket>> open_;
  std::map<std::string, TestHttpHandler> routes_;
  std::vector<TestHttpRequest> requests_;
};

}  // namespace vxm::test
