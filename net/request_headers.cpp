/*
 * Checks request headers set by scripts, stores them in a linked list that owns its texts, and
 * joins them into one block. Add runs both checks before storing, so BuildHeaderBlock has only the
 * content type left to test.
 */
#include "net/request_headers.h"

#include <cstring>
#include <string>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

bool IsAllowedHeaderName(const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  std::string copy;
  for (const char* p = name; *p != 0; ++p) {
    const uint8_t c = uint8_t(*p);
    if (c <= 32 || c >= 127 || c == ':') return false;
    // "Content_Length" is compared as "Content-Length" and refused, since servers that turn
    // headers into CGI variables cannot tell the two apart.
    copy.push_back(c == '_' ? '-' : char(c));
  }
  static const char* const kReserved[] = {
      "Accept-Ranges", "Age", "Allow", "Allowed", "Connection", "Content-Length", "Content-Location",
      "Content-Range", "ETag", "Host", "Last-Modified", "Location", "Max-Forwards", "Proxy-Authenticate",
      "Proxy-Authorization", "Public", "Range", "Retry-After", "Server", "TE", "Trailer", "Transfer-Encoding",
      "Upgrade", "URI", "Vary", "Via", "Warning", "WWW-Authenticate", "Referer", "GET", "POST", "PUT", "DELETE",
      "OPTIONS", "TRACE", "x-vexil-version", "Accept-Charset", "Accept-Encoding", "Date", "Expect", "Keep-Alive",
      "User-Agent", "CONNECT", "Cookie", "HEAD", "Request-Range", "Proxy-Connection"};
  static_assert(sizeof kReserved / sizeof kReserved[0] == 47);
  // Whole names are compared, so "Host" is refused but "Hostname" passes.
  for (const char* reserved : kReserved) {
    if (StrEqualNoCase(copy.c_str(), reserved)) return false;
  }
  return true;
}

bool IsAllowedHeaderValue(const char* value) {
  if (value == nullptr || value[0] == 0) return false;
  for (const char* p = value; *p != 0; ++p) {
    const uint8_t c = uint8_t(*p);
    // A space is allowed, a tab is not. Refusing CR and LF keeps a value from starting a header
    // line of its own.
    if (c < 32 || c >= 127) return false;
  }
  return true;
}

void RequestHeaderList::Add(const char* name, const char* value) {
  if (!IsAllowedHeaderName(name) || !IsAllowedHeaderValue(value)) return;
  for (RequestHeader* h = head_; h != nullptr; h = h->next) {
    if (StrEqualNoCase(h->name, name)) {
      // Copied before the old value is freed, so a failed allocation leaves the header as it was.
      char* copy = StrDup(value);
      if (copy == nullptr) return;
      MemFree(h->value);
      h->value = copy;
      return;
    }
  }
  // MemAlloc runs no constructor, so the null defaults of RequestHeader do not apply and all three
  // fields must be set here.
  auto* entry = static_cast<RequestHeader*>(MemAlloc(sizeof(RequestHeader)));
  if (entry == nullptr) return;
  entry->name = StrDup(name);
  entry->value = StrDup(value);
  // If either copy fails the whole entry is given up, so the list never holds a header with a null
  // text.
  if (entry->name == nullptr || entry->value == nullptr) {
    MemFree(entry->name);
    MemFree(entry->value);
    MemFree(entry);
    return;
  }
  entry->next = head_;
  head_ = entry;
}

void RequestHeaderList::Clear() {
  while (head_ != nullptr) {
    RequestHeader* next = head_->next;
    MemFree(head_->name);
    MemFree(head_->value);
    MemFree(head_);
    head_ = next;
  }
}

// Newest header first, with no line break at the end: adding A=1, then B=2, with type "text/xml"
// gives "text/xml\r\nB: 2\r\nA: 1". On false, out is left empty.
bool RequestHeaderList::BuildHeaderBlock(const char* contentType, StringBuffer* out) const {
  out->SetText("");
  const char* type = contentType != nullptr ? contentType : "";
  for (const char* p = type; *p != 0; ++p) {
    if (uint8_t(*p) < 32 || uint8_t(*p) == 127) return false;
  }
  out->AppendText(type);
  for (const RequestHeader* h = head_; h != nullptr; h = h->next) {
    out->AppendText("\r\n");
    out->AppendText(h->name);
    out->AppendText(": ");
    out->AppendText(h->value);
  }
  return true;
}

}  // namespace vxm
