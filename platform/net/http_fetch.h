// One HTTP, HTTPS or FTP transfer through the system's internet client
// (libcurl), run on the calling (worker) thread. TLS peers are verified;
// redirects are not followed (the caller decides). User agent "Tremlor Vexil".
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// A request body handed over in pieces as the client sends it.
class HttpBodySource {
 public:
  virtual ~HttpBodySource() = default;
  // Fills up to capacity bytes; 0 at the end, kAbort to give the request up.
  virtual size_t ReadBody(uint8_t* buffer, size_t capacity) = 0;
  static constexpr size_t kAbort = ~size_t(0);
};

struct HttpFetchRequest {
  const char* url = nullptr;
  bool post = false;                    // POST with the body, else GET (ftp: a download)
  const char* const* headers = nullptr;  // "Name: value" lines, null-terminated
  const uint8_t* body = nullptr;
  size_t bodyLength = 0;
  int32_t port = 0;  // > 0: connect to this port instead of the URL's
  bool followRedirects = false;  // http(s) targets only; the listener sees the last answer
  // A POST body of bodyLength bytes read from here in place of body.
  HttpBodySource* bodySource = nullptr;
  bool http10 = false;  // an HTTP/1.0 request
};

struct HttpResponseInfo {
  int32_t status = 0;          // 0 for ftp
  int64_t contentLength = -1;  // -1 when absent
  const char* rawHeaders = "";  // the answer's header lines, CRLF-ended
  const char* finalUrl = "";
  const char* location = nullptr;  // a redirect's target, else null
};

class HttpFetchListener {
 public:
  virtual ~HttpFetchListener() = default;
  // The answer's head is in (before any body byte); false stops.
  virtual bool OnResponse(const HttpResponseInfo& info) = 0;
  // A piece of the body; false stops.
  virtual bool OnBody(const uint8_t* data, size_t count) = 0;
  // Polled during the transfer; true stops it.
  virtual bool StopRequested() = 0;
  // The transfer failed (before HttpFetch returns kFetchFailed): why, as
  // the system tells it ("Connection refused", "Could not resolve host").
  virtual void OnFailed(const char* reason) { (void)reason; }
};

enum HttpFetchResult : int {
  kFetchDone = 0,
  kFetchStopped = 1,  // the listener stopped it
  kFetchFailed = -1,
};

HttpFetchResult HttpFetch(const HttpFetchRequest& request, HttpFetchListener* listener);

// Tests: trust this CA file besides the system's, map names to loopback
// addresses ("host:port:address" entries, null-terminated, copied) and
// bypass any proxy. Null/empty arguments clear the override.
void SetHttpTestOverrides(const char* caFile, const char* const* resolveEntries);

}  // namespace vxm
