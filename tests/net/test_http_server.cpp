/*
 * Runs an accept loop on its own thread and gives each connection a worker that reads one request,
 * records it, finds a handler and lets it answer. Plain and TLS connections share that worker code
 * because both offer Receive and Send; TLS runs OpenSSL over the same TcpSocket through a custom
 * BIO. lock_ guards the routes, recorded requests, open sockets and worker list, while stopping_
 * is atomic and is also read without it. Stop ends the accept thread first, then shuts down the
 * open sockets and joins the workers.
 */
#include "tests/net/test_http_server.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "tests/platform/system/temp_folder.h"

namespace vxm::test {

namespace {

// A BIO that reads and writes through a TcpSocket.
int BioWrite(BIO* bio, const char* data, int length) {
  auto* socket = static_cast<TcpSocket*>(BIO_get_data(bio));
  // The socket reports only success or failure, so success is passed on as the full length.
  return socket->Send(data, size_t(length)) ? length : -1;
}

int BioRead(BIO* bio, char* data, int length) {
  auto* socket = static_cast<TcpSocket*>(BIO_get_data(bio));
  const int64_t n = socket->Receive(data, size_t(length));
  // Zero is passed on as end of data and an error as -1. No retry flag is set, so OpenSSL takes
  // either as final.
  return n <= 0 ? (n == 0 ? 0 : -1) : int(n);
}

// OpenSSL flushes the BIO during the handshake and fails if that fails, so flush must answer 1
// although nothing is buffered here.
long BioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD* SocketBioMethod() {
  // Built once and kept for the life of the process. Initialising a local static is thread-safe,
  // which matters because TLS workers reach this concurrently.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_TYPE_SOURCE_SINK | BIO_get_new_index(), "vxm test socket");
    BIO_meth_set_write(m, BioWrite);
    BIO_meth_set_read(m, BioRead);
    BIO_meth_set_ctrl(m, BioControl);
    return m;
  }();
  return method;
}

struct TlsIdentity {
  SSL_CTX* context = nullptr;
  std::string certificateFile;
};

// The first call makes the key, certificate, PEM file and server context; later calls share them.
// Start(true) calls it before the accept thread exists, so workers find it ready.
TlsIdentity& Identity() {
  static TlsIdentity identity = [] {
    TlsIdentity id;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 versions count from zero, so 2 means version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), long(std::random_device()() & 0x7FFFFFFF));
    // Valid from an hour ago until a day from now, so a client clock that is slightly behind still
    // accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vxm test"), -1, -1, 0);
    // Issuer equals subject and the certificate's own key signs it below, so trusting this one
    // file is enough to verify the server.
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // Clients match the host against the alternative names, so a test using a host not listed here
    // fails name verification.
    const std::pair<int, const char*> extensions[] = {
        {NID_subject_alt_name, "DNS:a.test,DNS:b.test,DNS:localhost,DNS:download.vexil.invalid,IP:127.0.0.1"},
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
    };
    for (const auto& [nid, value] : extensions) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      // X509_add_ext stores a copy, so the local extension must still be freed.
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signing comes after the last change, because the signature covers the names, dates, key and
    // extensions.
    X509_sign(cert, key, EVP_sha256());
    id.certificateFile = ProcessTempFolder().File("test-ca.pem");
    if (FILE* f = std::fopen(id.certificateFile.c_str(), "w")) {
      PEM_write_X509(f, cert);
      std::fclose(f);
    }
    id.context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(id.context, cert);
    SSL_CTX_use_PrivateKey(id.context, key);
    // The context holds its own references to both, so these calls drop only the local ones.
    X509_free(cert);
    EVP_PKEY_free(key);
    return id;
  }();
  return identity;
}

class PlainConnection : public TestHttpConnection {
 public:
  // Both pointers are borrowed: Serve's shared pointer keeps the socket alive, and the flag
  // belongs to the server, which joins its workers in Stop.
  PlainConnection(TcpSocket* socket, const std::atomic<bool>* stopping) : socket_(socket), stopping_(stopping) {}
  bool Send(const std::string& bytes) override { return socket_->Send(bytes.data(), bytes.size()); }
  bool Stopping() const override { return stopping_->load(); }
  int64_t Receive(char* data, size_t n) { return socket_->Receive(data, n); }

 protected:
  TcpSocket* socket_;
  const std::atomic<bool>* stopping_;
};

class TlsConnection : public TestHttpConnection {
 public:
  TlsConnection(TcpSocket* socket, const std::atomic<bool>* stopping) : stopping_(stopping) {
    ssl_ = SSL_new(Identity().context);
    BIO* bio = BIO_new(SocketBioMethod());
    BIO_set_data(bio, socket);
    BIO_set_init(bio, 1);
    // ssl_ takes over the BIO. Passing the same one for reading and writing uses a single
    // reference, so SSL_free releases it once; the socket stays with Serve.
    SSL_set_bio(ssl_, bio, bio);
    // The handshake runs inside the constructor, so ok() must be checked before any Send or
    // Receive.
    ok_ = SSL_accept(ssl_) == 1;
  }
  ~TlsConnection() override {
    // OpenSSL does not allow SSL_shutdown after a failed handshake.
    if (ok_) SSL_shutdown(ssl_);
    SSL_free(ssl_);
  }
  bool ok() const { return ok_; }
  bool Send(const std::string& bytes) override {
    // SSL_write must not be given zero bytes, so an empty string counts as sent without calling
    // it.
    return bytes.empty() || SSL_write(ssl_, bytes.data(), int(bytes.size())) == int(bytes.size());
  }
  bool Stopping() const override { return stopping_->load(); }
  int64_t Receive(char* data, size_t n) {
    const int got = SSL_read(ssl_, data, int(n));
    return got > 0 ? got : 0;
  }

 private:
  SSL* ssl_ = nullptr;
  bool ok_ = false;
  const std::atomic<bool>* stopping_;
};

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// Reads one request; false when the peer sent none.
template <typename Connection>
bool ReadRequest(Connection& connection, TestHttpRequest* request) {
  std::string data;
  char buffer[4096];
  size_t headEnd;
  // The search covers all the data again after each receive, so a blank line split between two
  // chunks is still found.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const int64_t n = connection.Receive(buffer, sizeof buffer);
    if (n <= 0 || data.size() > (1 << 20)) return false;
    data.append(buffer, size_t(n));
  }
  const std::string head = data.substr(0, headEnd);
  // Bytes received past the blank line already belong to the body and count towards its length.
  std::string body = data.substr(headEnd + 4);
  const size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const size_t space1 = requestLine.find(' ');
  const size_t space2 = requestLine.find(' ', space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos) return false;
  request->method = requestLine.substr(0, space1);
  request->target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  // "GET /a?x=1 HTTP/1.1" gives the target /a?x=1 and the path /a. Without a '?', find returns
  // npos and the path is the whole target.
  request->path = request->target.substr(0, request->target.find('?'));
  request->rawHeaders = lineEnd == std::string::npos ? "" : head.substr(lineEnd + 2) + "\r\n";
  size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (at < head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(at, end - at);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // Names are lowered because Has and Header look up lower-case names. A repeated header keeps
      // its last value here, while rawHeaders holds every line.
      request->headers[Lower(line.substr(0, colon))] = value;
    }
    at = end + 2;
  }
  const size_t length = request->Has("content-length") ? size_t(std::stoul(request->Header("content-length"))) : 0;
  while (body.size() < length) {
    const int64_t n = connection.Receive(buffer, sizeof buffer);
    if (n <= 0) return false;
    body.append(buffer, size_t(n));
  }
  request->body = body.substr(0, length);
  return true;
}

}  // namespace

const std::string& TestHttpServer::CertificateFile() { return Identity().certificateFile; }

bool TestHttpServer::Start(bool tls) {
  tls_ = tls;
  if (tls) Identity();
  if (!listener_.ListenLoopback()) return false;
  acceptThread_ = std::thread(&TestHttpServer::AcceptLoop, this);
  return true;
}

void TestHttpServer::Stop() {
  if (!acceptThread_.joinable()) return;
  // The flag must be set before the listener shuts down: when Accept then fails, AcceptLoop
  // returns only if it sees the flag, and otherwise tries again.
  stopping_ = true;
  listener_.Shutdown();
  // Once this returns, nothing adds to workers_ or open_ any more.
  acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& socket : open_) socket->Shutdown();
    // Workers take lock_ in Serve, so joining them while holding it could deadlock. They are moved
    // out here and joined after the guard is gone.
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
  listener_.Close();
}

void TestHttpServer::Route(const std::string& path, TestHttpHandler handler) {
  std::lock_guard<std::mutex> guard(lock_);
  routes_[path] = std::move(handler);
}

std::vector<TestHttpRequest> TestHttpServer::Requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

int TestHttpServer::CountRequests(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  return int(std::count_if(requests_.begin(), requests_.end(), [&](const TestHttpRequest& r) { return r.path == path; }));
}

std::string TestHttpServer::Answer(int status, const std::string& body, const std::string& extraHeaders,
                                   bool withLength) {
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n" + extraHeaders;
  if (withLength) answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return answer + "\r\n" + body;
}

void TestHttpServer::AcceptLoop() {
  while (!stopping_) {
    // Shared between the worker and open_, so Stop can shut the socket down while Serve is still
    // using it.
    auto socket = std::make_shared<TcpSocket>();
    if (!listener_.Accept(socket.get())) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
    open_.push_back(socket);
    workers_.emplace_back(&TestHttpServer::Serve, this, socket);
  }
}

void TestHttpServer::Serve(std::shared_ptr<TcpSocket> socket) {
  const auto handle = [this](auto& connection) {
    TestHttpRequest request;
    if (!ReadRequest(connection, &request)) return;
    TestHttpHandler handler;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Recorded before the handler runs, so a test that has received its answer will find the
      // request in Requests().
      requests_.push_back(request);
      auto it = routes_.find(request.path);
      // The handler is copied out and runs without lock_, so a slow one does not hold up other
      // connections and may itself call Route or Requests.
      if (it != routes_.end()) handler = it->second;
      // A route ending in '*' takes every path that starts with the rest.
      for (auto r = routes_.begin(); !handler && r != routes_.end(); ++r) {
        const std::string& route = r->first;
        // An exact route wins, since the loop runs only without a handler. Among matching
        // wildcards the first in map order wins: for /abc, "/a*" is taken before "/ab*".
        if (!route.empty() && route.back() == '*' && request.path.compare(0, route.size() - 1, route, 0, route.size() - 1) == 0) {
          handler = r->second;
        }
      }
    }
    if (handler) {
      handler(request, connection);
    } else {
      connection.Send(Answer(404, "not here"));
    }
  };
  if (tls_) {
    // Destroyed at the end of this block, so the TLS close notice goes out before the socket is
    // shut down below.
    TlsConnection connection(socket.get(), &stopping_);
    if (connection.ok()) handle(connection);
  } else {
    PlainConnection connection(socket.get(), &stopping_);
    handle(connection);
  }
  socket->Shutdown();
}

}  // namespace vxm::test
