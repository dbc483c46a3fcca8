/*
 * Reads cross-domain policy files and answers whether a requester's domain may have the access,
 * headers or port it asks for. Parse walks the XML tokens and fills two lists through AddEntry,
 * which checks each entry with the host, header and port parsers further down; Allows then
 * searches one of those lists. A site-control element and a header text both end in a MetaPolicy,
 * a value with a note of its source, and that source decides which may replace the other. The
 * remaining functions derive policy URLs and the URL scope that a policy file governs.
 */
#include "net/policy_file.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "net/url_string.h"
#include "net/xml_tokenizer.h"

namespace vxm {

namespace {

// Policy files are read by the newest rules, whitespace between tags dropped.
constexpr XmlTokenizerRules kPolicyTokenRules{8, false, true, false};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts a UTF-8 or UTF-16 byte order mark followed by nothing but whitespace, so that a mark
// ahead of the first tag is not taken for stray content.
bool IsByteOrderMarkText(const std::string& text) {
  size_t skip = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    skip = 3;
  } else if (text.compare(0, 2, "\xFE\xFF") == 0 || text.compare(0, 2, "\xFF\xFE") == 0) {
    skip = 2;
  } else {
    return false;
  }
  for (size_t i = skip; i < text.size(); ++i) {
    const char c = text[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

bool HeaderNameByte(uint8_t c) {
  // Printable ASCII without '*', ',' and ':'. ParseHeaderPatterns needs the first two as wildcard
  // and separator.
  return (c >= 33 && c <= 41) || c == 43 || (c >= 45 && c <= 57) || (c >= 59 && c <= 126);
}

bool PatternMatches(const std::string& pattern, const std::string& name) {
  if (pattern == "*") return true;
  // A trailing '*' compares just the part before it: "X-*" matches "x-id" but not "X", which is
  // shorter than the two bytes needed.
  if (!pattern.empty() && pattern.back() == '*') {
    const size_t n = pattern.size() - 1;
    return name.size() >= n && StrEqualNoCase(name.substr(0, n).c_str(), pattern.substr(0, n).c_str());
  }
  return StrEqualNoCase(pattern.c_str(), name.c_str());
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && StrEqualNoCase(text.c_str() + text.size() - suffix.size(), suffix.c_str());
}

}  // namespace

PolicyFile::PolicyFile(const char* url, bool socket, int32_t policyPort, bool master, MetaPolicy* meta)
    : url_(url != nullptr ? url : ""), socket_(socket), policyPort_(policyPort), master_(master), meta_(meta) {}

// The socket flag wins over the URL's scheme. The answer decides which attributes AddEntry heeds
// and which values ApplySiteControl takes.
int PolicyFile::Protocol() const {
  if (socket_) return kPolicySocket;
  const char* u = url_.c_str();
  if (StartsWithNoCase(u, "http:") != nullptr) return kPolicyHttp;
  if (StartsWithNoCase(u, "https:") != nullptr) return kPolicyHttps;
  if (StartsWithNoCase(u, "ftp:") != nullptr) return kPolicyFtp;
  return kPolicyOther;
}

// Runs a small state machine over the tokens: rootSeen and rootOpen follow the root element,
// openEntry the end tag that is awaited. A structural error ends the loop and empties both lists,
// after which Allows grants nothing. An entry with unusable attributes is merely left out, as
// AddEntry's result is not looked at here.
bool PolicyFile::Parse(const char* text, size_t length) {
  access_.clear();
  headers_.clear();
  siteControlSeen_ = false;
  XmlTokenizer tokenizer(text, length, kPolicyTokenRules);
  XmlToken token;
  bool first = true;
  bool rootSeen = false, rootOpen = false;
  const char* openEntry = nullptr;  // the entry element that is open
  bool valid = true;
  int status = kXmlEndOfInput;
  while (valid && (status = tokenizer.NextToken(&token)) == kXmlTokenRead) {
    const bool wasFirst = first;
    first = false;
    // Just the very first token may be a byte order mark; the same text later on is an error.
    if (token.kind == kXmlText && wasFirst && IsByteOrderMarkText(token.text)) continue;
    if (token.kind == kXmlDeclaration || token.kind == kXmlDoctype) {
      valid = !rootSeen;
      continue;
    }
    if (token.kind != kXmlElement) {
      valid = false;
      break;
    }
    const std::string& name = token.text;
    if (!rootSeen) {
      if (name != "cross-domain-policy") {
        valid = false;
        break;
      }
      rootSeen = true;
      // A self-closing root is a complete policy without entries; with rootOpen false, an entry
      // after it makes the file invalid.
      rootOpen = !token.selfClosing;
      continue;
    }
    if (name == "cross-domain-policy") {
      valid = false;  // a second root, or a nested one
    } else if (name == "/cross-domain-policy") {
      valid = rootOpen && openEntry == nullptr;
      rootOpen = false;
    } else if (name == "site-control") {
      // Site control counts directly under the root, once, and in its self-closing form.
      valid = rootOpen && openEntry == nullptr && token.selfClosing && !siteControlSeen_;
      if (valid) {
        siteControlSeen_ = true;
        ApplySiteControl(token.FindAttribute("permitted-cross-domain-policies"));
      }
    } else if (name == "allow-access-from" || name == "allow-http-request-headers-from") {
      if (openEntry != nullptr || !rootOpen) {
        valid = false;
        break;
      }
      // Keeping the awaited end tag with its slash lets the end tag branch compare names directly.
      if (!token.selfClosing) openEntry = name == "allow-access-from" ? "/allow-access-from" : "/allow-http-request-headers-from";
      if (name == "allow-access-from") {
        AddEntry(kPolicyAccess, token.FindAttribute("domain"), token.FindAttribute("secure"), nullptr,
                 token.FindAttribute("to-ports"));
      } else {
        AddEntry(kPolicyHeaders, token.FindAttribute("domain"), token.FindAttribute("secure"),
                 token.FindAttribute("headers"), nullptr);
      }
    } else if (name == "/allow-access-from" || name == "/allow-http-request-headers-from") {
      valid = openEntry != nullptr && name == openEntry;
      openEntry = nullptr;
    } else if (name[0] == '/') {
      valid = false;  // an end tag nothing opened
    } else if (!token.selfClosing) {
      // Another element: skipped with everything inside it.
      std::vector<std::string> open = {name};
      // The list holds the names still open, innermost last, and each end tag has to match the
      // last one. For an element a that holds c it goes a, then a and c, then a, then empty. The
      // name was copied into the list because reading on overwrites the token it refers to.
      while (!open.empty()) {
        if (tokenizer.NextToken(&token) != kXmlTokenRead || token.kind == kXmlDeclaration || token.kind == kXmlDoctype) {
          valid = false;
          break;
        }
        if (token.kind != kXmlElement || token.selfClosing) continue;
        if (token.text[0] == '/') {
          if (token.text.compare(1, std::string::npos, open.back()) != 0) {
            valid = false;
            break;
          }
          open.pop_back();
        } else {
          open.push_back(token.text);
        }
      }
    }
  }
  // Codes below the end of input are tokenizer failures, such as a tag cut off in the middle.
  if (valid && status < kXmlEndOfInput) valid = false;
  if (valid && (!rootSeen || rootOpen || openEntry != nullptr)) valid = false;
  if (!valid) {
    access_.clear();
    headers_.clear();
  }
  return valid;
}

// The entry is built completely before it is stored, so a bad attribute leaves the lists as they
// were.
bool PolicyFile::AddEntry(int kind, const std::string* domain, const std::string* secure, const std::string* headers,
                          const std::string* toPorts) {
  if (domain == nullptr) return false;
  const int protocol = Protocol();
  const bool secureCounts = protocol == kPolicySocket || protocol == kPolicyHttps;
  // Where the attribute does not count it is treated as absent. Absent or "default" shuts insecure
  // requesters out for HTTPS and lets them in for the rest, sockets included.
  const std::string* s = secureCounts ? secure : nullptr;
  PolicyEntry entry;
  if (s == nullptr || StrEqualNoCase(s->c_str(), "default")) {
    entry.insecure = protocol != kPolicyHttps;
  } else if (StrEqualNoCase(s->c_str(), "true")) {
    entry.insecure = false;
  } else if (StrEqualNoCase(s->c_str(), "false")) {
    entry.insecure = true;
  } else {
    return false;
  }
  if (kind == kPolicyHeaders && (headers == nullptr || !ParseHeaderPatterns(*headers, &entry.headers))) return false;
  // Parse hands over no ports for a header entry, so a socket policy never gains one.
  if (protocol == kPolicySocket && (toPorts == nullptr || !ParsePortRanges(*toPorts, policyPort_, &entry.ports))) {
    return false;
  }
  const std::string& d = *domain;
  // "*.example.com" passes by the part after the first dot; "*.1.2.3.4" fails, since a host name
  // needs a letter or a hyphen.
  const bool domainOk = d == "*" || (d.compare(0, 2, "*.") == 0 && IsPolicyHostName(d.substr(2))) ||
                        IsPolicyHostName(d) || IsDottedQuad(d);
  if (!domainOk) return false;
  entry.domain = d;
  (kind == kPolicyHeaders ? headers_ : access_).push_back(std::move(entry));
  return true;
}

// One entry has to meet every condition by itself; a domain from one and a port or header from
// another do not add up. A negative port skips the port checks, and null headerNames skips the
// header check.
bool PolicyFile::Allows(int kind, const char* requesterDomain, bool requesterInsecure,
                        const std::vector<std::string>* headerNames, int32_t port) const {
  if (port >= 0) {
    if (Protocol() != kPolicySocket) return false;
    // A policy served from port 1024 or above cannot open a port below 1024, even through "*",
    // which ParsePortRanges stores without limits.
    if (port < 1024 && policyPort_ >= 1024) return false;
  }
  const std::string requester = requesterDomain != nullptr ? requesterDomain : "";
  for (const PolicyEntry& entry : kind == kPolicyHeaders ? headers_ : access_) {
    if (requesterInsecure && !entry.insecure) continue;
    if (port >= 0) {
      bool covered = false;
      for (const PortRange& range : entry.ports) covered = covered || range.all || (range.low <= port && port <= range.high);
      if (!covered) continue;
    }
    if (headerNames != nullptr) {
      bool allMatch = true;
      // Each requested name needs some matching pattern in this entry; an empty list of names
      // passes.
      for (const std::string& name : *headerNames) {
        bool any = false;
        for (const std::string& pattern : entry.headers) any = any || PatternMatches(pattern, name);
        allMatch = allMatch && any;
      }
      if (!allMatch) continue;
    }
    if (entry.domain == "*") return true;
    // A requester of "*" is met by a "*" entry alone, not by comparing names.
    if (requester == "*") continue;
    if (entry.domain.compare(0, 2, "*.") == 0) {
      const std::string suffix = entry.domain.substr(2);
      // The dot put before the suffix lets "a.example.com" match "*.example.com" and keeps
      // "badexample.com" out.
      if (StrEqualNoCase(requester.c_str(), suffix.c_str()) || EndsWithNoCase(requester, "." + suffix)) return true;
    } else if (StrEqualNoCase(requester.c_str(), entry.domain.c_str())) {
      return true;
    }
  }
  return false;
}

// The values are compared with case here. One that is unknown or does not fit the protocol leaves
// v at 0 and changes nothing.
void PolicyFile::ApplySiteControl(const std::string* value) {
  if (!master_ || value == nullptr || meta_ == nullptr) return;
  const int protocol = Protocol();
  int32_t v = 0;
  if (*value == "all") {
    v = kMetaAll;
  } else if (*value == "by-content-type") {
    if (protocol == kPolicyHttp || protocol == kPolicyHttps) v = kMetaByContentType;
  } else if (*value == "by-ftp-filename") {
    if (protocol == kPolicyFtp) v = kMetaByFtpFilename;
  } else if (*value == "master-only") {
    v = kMetaMasterOnly;
  } else if (*value == "none") {
    v = kMetaNone;
  }
  // A source already set stands, so a master file does not replace what a header set before it.
  if (v == 0 || meta_->source != 0) return;
  meta_->value = v;
  meta_->source = kMetaFromMasterPolicy;
}

// Judges the bytes that have arrived so far: true means they are a policy file or can still become
// one, so a later call with more bytes may answer false.
bool PolicyFile::LooksLikePolicy(const char* text, size_t length) {
  static const char kRoot[] = "<cross-domain-policy";
  XmlTokenizer tokenizer(text, length, kPolicyTokenRules);
  XmlToken token;
  bool first = true;
  while (true) {
    const int status = tokenizer.NextToken(&token);
    if (status == kXmlEndOfInput) return true;  // more bytes may come
    if (status < kXmlEndOfInput) {
      // A token cut off by the end of what arrived so far.
      const size_t at = tokenizer.position();
      const size_t rest = length - at;
      // Compares as much of the root text as is there: nine matching bytes are enough when no more
      // have arrived. Once more than its twenty bytes are present, the next one must be
      // whitespace, '>' or '/', which refuses a longer element name.
      const size_t n = rest < sizeof kRoot - 1 ? rest : sizeof kRoot - 1;
      if (std::memcmp(text + at, kRoot, n) != 0) return false;
      if (rest <= n) return true;
      const char next = text[at + n];
      return next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '>' || next == '/';
    }
    const bool wasFirst = first;
    first = false;
    if (token.kind == kXmlText && wasFirst && IsByteOrderMarkText(token.text)) continue;
    if (token.kind == kXmlDeclaration || token.kind == kXmlDoctype) continue;
    return token.kind == kXmlElement && token.text == "cross-domain-policy";
  }
}

bool IsPolicyHostName(const std::string& text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  bool letter = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Looking one past i stays inside the text, as the last character is known not to be a dot.
    if (c == '.' && text[i + 1] == '.') return false;
    if (!IsLetter(c) && !IsDigit(c) && c != '-' && c != '.') return false;
    if (IsLetter(c) || c == '-') letter = true;
  }
  // Digits and dots alone are no host name, which leaves numeric addresses to IsDottedQuad.
  return letter;
}

bool IsDottedQuad(const std::string& text) {
  int groups = 0;
  size_t i = 0;
  while (true) {
    int digits = 0, value = 0;
    while (i < text.size() && IsDigit(text[i])) {
      value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++groups;
    if (i == text.size()) return groups == 4;
    // A dot after the fourth group fails here; a final dot after fewer groups fails on the next
    // pass for want of digits.
    if (text[i] != '.' || groups == 4) return false;
    ++i;
  }
}

bool ParseHeaderPatterns(const std::string& text, std::vector<std::string>* out) {
  out->clear();
  if (text == "*") {
    out->push_back("*");
    return true;
  }
  size_t i = 0;
  while (true) {
    const size_t start = i;
    while (i < text.size() && HeaderNameByte(uint8_t(text[i]))) ++i;
    // An empty item fails the whole list: a doubled or trailing comma, a blank after a comma, or a
    // '*' with no name before it.
    if (i == start) {
      out->clear();
      return false;
    }
    if (i < text.size() && text[i] == '*') ++i;
    out->push_back(text.substr(start, i - start));
    if (i == text.size()) return true;
    if (text[i] != ',') {
      out->clear();
      return false;
    }
    ++i;
  }
}

// A syntax error empties the list and returns false, whereas a well-formed range outside the
// limits is dropped and the rest kept. Empty text succeeds with no range, and an entry with such a
// list covers no port.
bool ParsePortRanges(const std::string& text, int32_t policyPort, std::vector<PortRange>* out) {
  out->clear();
  if (text == "*") {
    PortRange all;
    all.all = true;
    out->push_back(all);
    return true;
  }
  const auto number = [&](size_t* i) {
    int64_t v = 0;
    while (*i < text.size() && IsDigit(text[*i])) {
      // Digits past this bound are read but not added, so the number cannot overflow and still
      // ends above 65535.
      if (v < 1000000) v = v * 10 + (text[*i] - '0');
      ++*i;
    }
    return v;
  };
  size_t i = 0;
  while (i < text.size()) {
    if (!IsDigit(text[i])) {
      out->clear();
      return false;
    }
    int64_t low = number(&i);
    int64_t high = low;
    if (i < text.size() && text[i] == '-') {
      ++i;
      if (i >= text.size() || !IsDigit(text[i])) {
        out->clear();
        return false;
      }
      high = number(&i);
    }
    if (i < text.size()) {
      if (text[i] != ',') {
        out->clear();
        return false;
      }
      ++i;
    }
    // For a policy port of 1024 or more, "80-2000" shrinks to 1024-2000, while a plain "80" is
    // dropped by the next test.
    if (policyPort >= 1024 && low < 1024 && high >= 1024) low = 1024;
    if (low >= 1 && low <= 65535 && high >= 1 && high <= 65535 && high >= low && (policyPort < 1024 || low >= 1024)) {
      PortRange range;
      range.low = int32_t(low);
      range.high = int32_t(high);
      out->push_back(range);
    }
  }
  return true;
}

// Blanks and commas both separate the words, which are compared without case. "all" counts while
// no other value has been seen, so "master-only, all" stays master-only. "none-this-response" sets
// its own flag and leaves the stored pair alone.
void ApplyMetaPolicyHeader(const char* text, MetaPolicy* httpPair, bool* noneThisResponse) {
  if (noneThisResponse != nullptr) *noneThisResponse = false;
  if (text == nullptr) return;
  int32_t value = 0;
  const std::string all = text;
  size_t i = 0;
  while (i < all.size()) {
    while (i < all.size() && (all[i] == ' ' || all[i] == ',')) ++i;
    const size_t start = i;
    while (i < all.size() && all[i] != ' ' && all[i] != ',') ++i;
    if (i == start) break;
    const std::string token = all.substr(start, i - start);
    const char* t = token.c_str();
    if (StrEqualNoCase(t, "none-this-response")) {
      if (noneThisResponse != nullptr) *noneThisResponse = true;
    } else if (StrEqualNoCase(t, "all")) {
      if (value == 0) value = kMetaAll;
    } else if (StrEqualNoCase(t, "by-content-type")) {
      if (value < kMetaByContentType) value = kMetaByContentType;
    } else if (StrEqualNoCase(t, "master-only")) {
      if (value < kMetaMasterOnly) value = kMetaMasterOnly;
    } else if (StrEqualNoCase(t, "none")) {
      if (value < kMetaNone) value = kMetaNone;
    }
  }
  if (value == 0 || httpPair == nullptr) return;
  // A later header cannot lower a value that an earlier one set; a value from another source is
  // replaced either way.
  if (httpPair->source == kMetaFromHeader && httpPair->value > value) return;
  httpPair->value = value;
  httpPair->source = kMetaFromHeader;
}

// Takes exactly scheme, host and port, so a path after the port is refused. The outputs are
// written on success alone, and either may be null.
bool ParseSocketUrl(const char* text, std::string* host, int32_t* port) {
  const char* rest = StartsWithNoCase(text, "xmlsocket://");
  if (rest == nullptr) return false;
  const char* colon = std::strchr(rest, ':');
  if (colon == nullptr || colon[1] == 0) return false;
  const std::string h(rest, size_t(colon - rest));
  if (!IsPolicyHostName(h) && !IsDottedQuad(h)) return false;
  int64_t value = 0;
  const char* p = colon + 1;
  if (!IsDigit(*p)) return false;
  while (IsDigit(*p)) {
    if (value < 100000) value = value * 10 + (*p - '0');
    ++p;
  }
  if (*p != 0 || value < 1 || value > 65535) return false;
  if (host != nullptr) *host = h;
  if (port != nullptr) *port = int32_t(value);
  return true;
}

void DefaultPolicyUrl(const char* url, StringBuffer* out) {
  const char* text = url != nullptr ? url : "";
  const char* mark = std::strstr(text, "://");
  if (mark == nullptr) {
    out->SetText(text);
    return;
  }
  const char* slash = std::strchr(mark + 3, '/');
  std::string s = slash != nullptr ? std::string(text, size_t(slash - text)) : std::string(text);
  s += "/crossdomain.xml";
  out->SetTextN(s.data(), s.size());
}

std::string MasterSocketPolicyUrl(const std::string& host) { return "xmlsocket://" + host + ":843"; }

void PolicyScopeOf(const char* url, StringBuffer* out) {
  StringBuffer decoded;
  DecodeEncodedDots(url, &decoded);
  const std::string s = decoded.Data();
  const size_t mark = s.find("://");
  const size_t from = mark == std::string::npos ? 0 : mark + 3;
  // The query and fragment are cut first, since a slash inside them would pass for the last one of
  // the path.
  const size_t stop = s.find_first_of("?#", from);
  const size_t end = stop == std::string::npos ? s.size() : stop;
  const size_t slash = end > from ? s.rfind('/', end - 1) : std::string::npos;
  std::string scope;
  if (slash != std::string::npos && slash >= from) {
    scope = s.substr(0, slash + 1);
  } else {
    scope = s.substr(0, end) + "/";
  }
  out->SetTextN(scope.data(), scope.size());
}

// Dots are decoded before the path is normalized, so an encoded ".." is resolved before the
// comparison. The slash added to the target lets "/a" fall under the scope "/a/", while the slash
// that ends a scope from PolicyScopeOf keeps "/ab" out.
bool PolicyScopeCovers(const char* scope, const char* target) {
  if (scope == nullptr || target == nullptr) return false;
  StringBuffer decoded, normal, plain;
  DecodeEncodedDots(target, &decoded);
  if (!NormalizeUrlPath(decoded.Data(), &normal)) return false;
  RemoveDefaultPort(normal.Data(), &plain);
  const std::string t = std::string(plain.Data()) + "/";
  return StartsWithNoCase(t.c_str(), scope) != nullptr;
}

}  // namespace vxm
