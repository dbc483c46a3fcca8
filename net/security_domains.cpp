/*
 * Reduces URLs to the domain used for security decisions, compares such domains, and classifies
 * hosts, schemes and ports. Both comparison functions rest on GetSecurityDomainOfUrl, which
 * rewrites its buffer in place. In exact mode the full host counts; otherwise the leftmost label
 * may be dropped.
 */
#include "net/security_domains.h"

#include <cstring>
#include <string>

#include "core/base/cstring_utils.h"
#include "net/url_string.h"

namespace vxm {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char* SkipListedScheme(const SchemeList& schemes, const char* text) {
  for (int i = 0; schemes.schemes[i] != nullptr; ++i) {
    if (const char* rest = StartsWithNoCase(text, schemes.schemes[i])) return rest;
  }
  return nullptr;
}

// The domain of the authority text (after the scheme).
std::string DomainOfAuthority(const char* rest, bool exact) {
  std::string host(rest, std::strcspn(rest, "/"));
  // A final port: digits after a ':'.
  size_t end = host.size();
  while (end > 0 && host[end - 1] >= '0' && host[end - 1] <= '9') --end;
  // "a.test:8080" becomes "a.test"; final digits without a ':' before them, as in a numeric host,
  // stay.
  if (end > 0 && host[end - 1] == ':') host.resize(end - 1);
  int innerDots = 0, trailingDots = 0;
  size_t leftmostDot = std::string::npos;
  bool letter = false, percent = false;
  // Runs from right to left, so leftmostDot ends at the first dot of the name. Only a dot in the
  // very last place counts as trailing.
  for (size_t i = host.size(); i-- > 0;) {
    const char c = host[i];
    if (c == '.') {
      if (i + 1 == host.size()) {
        ++trailingDots;
      } else {
        ++innerDots;
        leftmostDot = i;
      }
    }
    if (IsAsciiLetter(c)) letter = true;
    if (c == '%') percent = true;
  }
  if (!exact && letter && !percent && innerDots - trailingDots >= 2) return host.substr(leftmostDot + 1);
  return host;
}

}  // namespace

void GetSecurityDomainOfUrl(const SchemeList& schemes, StringBuffer* text, bool exact) {
  const char* t = text->Data() != nullptr ? text->Data() : "";
  const char* rest = SkipListedScheme(schemes, t);
  if (rest == nullptr) rest = StartsWithNoCase(t, "xmlsocket://");
  if (rest == nullptr) {
    UrlString url;
    url.text.SetText(t);
    url.Parse();
    // Text of any other kind is left unchanged, so a later comparison uses the whole text.
    if (url.kind != kUrlNetworkShare) return;
    std::string share = std::string("http://") + url.host.Data() + "/";
    const std::string domain = DomainOfAuthority(share.c_str() + 7, exact);
    text->SetTextN(domain.data(), domain.size());
    return;
  }
  // The result is built in a separate string because rest points into the buffer that is about to
  // be overwritten.
  const std::string domain = DomainOfAuthority(rest, exact);
  text->SetTextN(domain.data(), domain.size());
}

bool SameSecurityDomain(const SchemeList& schemes, const char* urlA, const char* urlB, bool exact) {
  if (urlA == nullptr || urlB == nullptr) return false;
  StringBuffer a(urlA), b(urlB);
  // Without memory for either copy the answer is "not the same domain".
  if (!a.HasStorage() || !b.HasStorage()) return false;
  GetSecurityDomainOfUrl(schemes, &a, exact);
  GetSecurityDomainOfUrl(schemes, &b, exact);
  return StrEqualNoCase(a.Data(), b.Data());
}

bool SameDomainUrls(const SchemeList& schemes, const char* text, const char* other, bool exact) {
  if (text == nullptr || other == nullptr) return false;
  // Only the first URL must have a listed scheme or be a network share; the other is judged by the
  // comparison alone.
  if (SkipListedScheme(schemes, text) == nullptr) {
    UrlString url;
    url.text.SetText(text);
    url.Parse();
    if (url.kind != kUrlNetworkShare) return false;
  }
  return SameSecurityDomain(schemes, text, other, exact);
}

// Accepts exactly four decimal parts that fill the range up to end; a null end means the
// terminator.
bool IsPrivateIpv4(const char* host, const char* end) {
  if (host == nullptr) return false;
  if (end == nullptr) end = host + std::strlen(host);
  int parts[4] = {0, 0, 0, 0};
  const char* p = host;
  for (int i = 0; i < 4; ++i) {
    int digits = 0, value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
      value = value * 10 + (*p - '0');
      // Tested after each digit, so a long run of digits is refused before value can overflow.
      if (value > 255) return false;
      ++digits;
      ++p;
    }
    if (digits == 0) return false;
    parts[i] = value;
    if (i < 3) {
      if (p >= end || *p != '.') return false;
      ++p;
    }
  }
  if (p != end) return false;
  // For a first part of 172 the second must be 16 to 31: 172.20 is private, 172.32 is not.
  return parts[0] == 10 || (parts[0] == 172 && parts[1] >= 16 && parts[1] <= 31) ||
         (parts[0] == 192 && parts[1] == 168);
}

bool IsScriptLikeScheme(const char* url) {
  if (url == nullptr) return false;
  const char* colon = std::strchr(url, ':');
  if (colon == nullptr) return false;
  std::string scheme;
  for (const char* p = url; p < colon; ++p) {
    // Other characters are dropped before the comparison, so "java-script:" is seen as
    // "javascript".
    if (IsAsciiAlnum(uint8_t(*p))) scheme.push_back(*p);
  }
  // Matching the ending covers both "javascript" and "vbscript"; the two names below are matched
  // as prefixes.
  if (scheme.size() >= 6 && StrEqualNoCase(scheme.c_str() + scheme.size() - 6, "script")) return true;
  return StartsWithNoCase(scheme.c_str(), "data") != nullptr || StartsWithNoCase(scheme.c_str(), "vxcommand") != nullptr;
}

bool HasInvalidScheme(const char* url) {
  if (url == nullptr) return false;
  bool invalid = false;
  for (const char* p = url; *p != 0; ++p) {
    const char c = *p;
    if (c == '=' || c == ';' || c == '/' || c == '#' || c == '?' || c == ' ') return false;
    // A bad character counts only if a ':' follows before any delimiter: "a+b:x" is invalid, but
    // "a+b/c:d" is not, because the '/' ends the scan first.
    if (c == ':') return invalid;
    if (!IsAsciiAlnum(uint8_t(c)) && c != '-') invalid = true;
  }
  return false;
}

bool IsPortAllowed(int32_t port, int32_t kind) {
  if (kind != kUrlHttp && kind != kUrlFtp) return true;
  static const int32_t kRefused[] = {1,   7,   9,   11,  13,  15,  17,  19,  20,  21,  22,   23,   25,  37,  42,
                                     43,  53,  77,  79,  87,  95,  101, 102, 103, 104, 109,  110,  111, 113, 115,
                                     117, 119, 123, 135, 139, 143, 179, 389, 465, 512, 513,  514,  515, 526, 530,
                                     531, 532, 540, 556, 563, 587, 601, 636, 993, 995, 2049, 4045, 6000};
  static_assert(sizeof kRefused / sizeof kRefused[0] == 58);
  // FTP's own data and control ports are in the table, so they are let through here for FTP and
  // stay refused for HTTP.
  if (kind == kUrlFtp && (port == 20 || port == 21)) return true;
  for (int32_t refused : kRefused) {
    if (port == refused) return false;
  }
  return true;
}

}  // namespace vxm
