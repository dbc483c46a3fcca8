/*
 * Runs one blocking libcurl transfer and turns its callbacks into listener calls. HttpFetch keeps
 * a Transfer on its stack and passes it to the four callbacks, which run inside curl_easy_perform
 * on the caller's thread. The answer's head is reported once, by whichever of OnHeader, OnWrite or
 * the end of HttpFetch gets there first. When the listener refuses, the callback fails on purpose
 * and stoppedByListener tells that stop from a real error. The override globals are shared between
 * fetches under gOverrideLock.
 */
#include "platform/net/http_fetch.h"

#include <curl/curl.h>

#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace vxm {

namespace {

std::once_flag gCurlInit;
std::mutex gOverrideLock;
std::string gCaFile;
std::vector<std::string> gResolve;

// State of one fetch. It ends when HttpFetch returns, so a listener must copy the header and
// location text it wants to keep.
struct Transfer {
  CURL* curl = nullptr;
  HttpFetchListener* listener = nullptr;
  std::string headers;
  bool responded = false;
  bool following = false;
  std::string location;
  bool stoppedByListener = false;
  HttpBodySource* body = nullptr;

  bool Respond() {
    // Set before the listener is called, so a refused answer is not reported a second time.
    responded = true;
    HttpResponseInfo info;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    info.status = int32_t(status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    info.contentLength = length;
    info.rawHeaders = headers.c_str();
    char* url = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
    info.finalUrl = url != nullptr ? url : "";
    // The answer's own Location header, as sent.
    location.clear();
    size_t at = 0;
    while (at < headers.size()) {
      size_t end = headers.find('\n', at);
      if (end == std::string::npos) end = headers.size();
      // For "Location: /next\r\n" the text after the nine-character name is " /next\r", which
      // trims to "/next". With several such lines the last one wins.
      if (end - at > 9 && strncasecmp(headers.c_str() + at, "location:", 9) == 0) {
        location = headers.substr(at + 9, end - at - 9);
        while (!location.empty() && (location.back() == '\r' || location.back() == ' ')) location.pop_back();
        location.erase(0, location.find_first_not_of(' '));
      }
      at = end + 1;
    }
    info.location = location.empty() ? nullptr : location.c_str();
    if (!listener->OnResponse(info)) {
      stoppedByListener = true;
      return false;
    }
    return true;
  }
};

size_t OnHeader(char* data, size_t size, size_t count, void* context) {
  Transfer* t = static_cast<Transfer*>(context);
  const size_t n = size * count;
  // Lines that come after the report, such as chunked trailers, must not change the string
  // rawHeaders points into.
  if (t->responded) return n;
  std::string line(data, n);
  if (line.compare(0, 5, "HTTP/") == 0) t->headers.clear();  // a new answer (after 1xx)
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return n;
    // For a 302 followed by a 200, the 302 stops here, the next status line clears its headers and
    // the 200 is reported. libcurl does not follow a redirect status without a Location, so
    // OnWrite or the end of HttpFetch reports that one.
    if (t->following && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)) {
      return n;  // followed: the next answer counts
    }
    // A return smaller than n makes libcurl abort the transfer.
    if (status > 0 && !t->Respond()) return 0;
    return n;
  }
  if (line.compare(0, 5, "HTTP/") == 0 || line.find(':') != std::string::npos) t->headers += line;
  return n;
}

size_t OnWrite(char* data, size_t size, size_t count, void* context) {
  Transfer* t = static_cast<Transfer*>(context);
  const size_t n = size * count;
  if (!t->responded && !t->Respond()) return 0;
  if (!t->listener->OnBody(reinterpret_cast<const uint8_t*>(data), n)) {
    t->stoppedByListener = true;
    return 0;
  }
  return n;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* context) {
  Transfer* t = static_cast<Transfer*>(context);
  const size_t n = t->body->ReadBody(reinterpret_cast<uint8_t*>(buffer), size * count);
  if (n == HttpBodySource::kAbort) {
    t->stoppedByListener = true;
    return CURL_READFUNC_ABORT;
  }
  return n;
}

// A non-zero return aborts the transfer. libcurl also calls this while no data moves, so a stalled
// transfer can be stopped.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Transfer* t = static_cast<Transfer*>(context);
  if (t->listener->StopRequested()) {
    t->stoppedByListener = true;
    return 1;
  }
  return 0;
}

}  // namespace

HttpFetchResult HttpFetch(const HttpFetchRequest& request, HttpFetchListener* listener) {
  if (request.url == nullptr || listener == nullptr) return kFetchFailed;
  // Fetches may start on several threads, and libcurl's global setup has to run once before the
  // first handle.
  std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return kFetchFailed;
  Transfer transfer;
  transfer.curl = curl;
  transfer.listener = listener;
  curl_slist* headers = nullptr;
  curl_slist* resolve = nullptr;
  curl_easy_setopt(curl, CURLOPT_URL, request.url);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tremlor Vexil");
  transfer.following = request.followRedirects;
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
  // A redirect cannot lead to ftp, although the first URL may name it.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  if (request.port > 0) curl_easy_setopt(curl, CURLOPT_PORT, long(request.port));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // libcurl calls the progress function only with this switched off; otherwise StopRequested would
  // not be polled.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  for (const char* const* line = request.headers; line != nullptr && *line != nullptr; ++line) {
    headers = curl_slist_append(headers, *line);
  }
  if (request.post) {
    // The empty value removes the header libcurl may add to larger posts, which makes it wait for
    // a 100 answer before it sends the body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    if (request.bodySource != nullptr) {
      transfer.body = request.bodySource;
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, OnRead);
      curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
    } else {
      // libcurl keeps this pointer and makes no copy, so the body must stay unchanged until the
      // fetch returns.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                       request.body != nullptr ? reinterpret_cast<const char*>(request.body) : "");
    }
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodyLength));
  }
  if (request.http10) curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  {
    // Needed only while the values are read: libcurl copies the path and the list copies each
    // entry, so later overrides do not disturb this transfer.
    std::lock_guard<std::mutex> guard(gOverrideLock);
    if (!gCaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, gCaFile.c_str());
    for (const std::string& entry : gResolve) resolve = curl_slist_append(resolve, entry.c_str());
    if (!gCaFile.empty() || !gResolve.empty()) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  }
  if (resolve != nullptr) curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
  const CURLcode code = curl_easy_perform(curl);
  HttpFetchResult result = kFetchDone;
  // Checked before code, since a stop by the listener also ends curl_easy_perform with an error.
  if (transfer.stoppedByListener) {
    result = kFetchStopped;
  } else if (code != CURLE_OK) {
    result = kFetchFailed;
    // The system's own word where it has one ("Connection refused"), else the client's.
    long systemError = 0;
    if (curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &systemError) != CURLE_OK) systemError = 0;
    listener->OnFailed(systemError != 0 ? std::strerror(int(systemError)) : curl_easy_strerror(code));
  } else if (!transfer.responded && !transfer.Respond()) {
    result = kFetchStopped;  // an answer without a body
  }
  // The handle refers to both lists, so it is released before them.
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
  return result;
}

void SetHttpTestOverrides(const char* caFile, const char* const* resolveEntries) {
  // One lock covers both values, so a fetch sees the old pair or the new pair and no mixture.
  std::lock_guard<std::mutex> guard(gOverrideLock);
  gCaFile = caFile != nullptr ? caFile : "";
  gResolve.clear();
  for (const char* const* e = resolveEntries; e != nullptr && *e != nullptr; ++e) gResolve.emplace_back(*e);
}

}  // namespace vxm
