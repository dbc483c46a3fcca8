// Cross-domain policy files: the document a server publishes to grant movies
// of other domains access to its data (HTTP "/crossdomain.xml" or a socket
// server's answer), its entries, the value grammars of their attributes, the
// meta-policies, and the URL forms around policy files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/string_buffer.h"

namespace vxm {

enum MetaPolicyValue : int32_t {
  kMetaAll = 1,
  kMetaByContentType = 2,
  kMetaByFtpFilename = 3,
  kMetaMasterOnly = 4,
  kMetaNone = 5,
};

enum MetaPolicySource : int32_t {
  kMetaFromNoHeaders = 1,
  kMetaFromDefault = 2,
  kMetaFromDefaultByContentType = 3,
  kMetaFromHeader = 4,
  kMetaFromMasterPolicy = 5,
};

// One meta-policy and where it came from (0 = not known yet).
struct MetaPolicy {
  int32_t value = 0;
  int32_t source = 0;
};

struct PortRange {
  bool all = false;
  int32_t low = 0;
  int32_t high = 0;
};

struct PolicyEntry {
  std::string domain;
  bool insecure = false;             // http requesters may use it
  std::vector<std::string> headers;  // header patterns (headers entries)
  std::vector<PortRange> ports;      // socket policies
};

enum PolicyEntryKind : int { kPolicyAccess = 0, kPolicyHeaders = 1 };

enum PolicyProtocol : int { kPolicyOther = 0, kPolicyHttp = 1, kPolicyHttps = 2, kPolicyFtp = 3, kPolicySocket = 4 };

class PolicyFile {
 public:
  // url: where the file was read from (its final URL); a socket policy
  // gives the port it came from. meta: the pair that a master policy's
  // site-control writes (the domain record's HTTP or socket pair), or null.
  PolicyFile(const char* url, bool socket, int32_t policyPort, bool master, MetaPolicy* meta);

  int Protocol() const;
  // False (both lists emptied) for a document that is not a policy.
  bool Parse(const char* text, size_t length);
  // False when the entry is rejected (the document stays valid).
  bool AddEntry(int kind, const std::string* domain, const std::string* secure, const std::string* headers,
                const std::string* toPorts);
  // headerNames null: no headers asked; port < 0: no port asked.
  bool Allows(int kind, const char* requesterDomain, bool requesterInsecure,
              const std::vector<std::string>* headerNames, int32_t port) const;
  void ApplySiteControl(const std::string* value);
  // The first bytes of a socket reply: could they be a policy?
  static bool LooksLikePolicy(const char* text, size_t length);

  const std::vector<PolicyEntry>& accessEntries() const { return access_; }
  const std::vector<PolicyEntry>& headerEntries() const { return headers_; }
  bool siteControlSeen() const { return siteControlSeen_; }

 private:
  std::string url_;
  bool socket_;
  int32_t policyPort_;
  bool master_;
  MetaPolicy* meta_;
  bool siteControlSeen_ = false;
  std::vector<PolicyEntry> access_;
  std::vector<PolicyEntry> headers_;
};

// Letters, digits, '-' and '.' only, not empty, no '.' first, last or twice
// in a row, and at least one letter or '-'.
bool IsPolicyHostName(const std::string& text);
bool IsDottedQuad(const std::string& text);
bool ParseHeaderPatterns(const std::string& text, std::vector<std::string>* out);
bool ParsePortRanges(const std::string& text, int32_t policyPort, std::vector<PortRange>* out);
// The domain record's HTTP pair from an X-Permitted-Cross-Domain-Policies
// header; noneThisResponse tells whether "none-this-response" was listed.
void ApplyMetaPolicyHeader(const char* text, MetaPolicy* httpPair, bool* noneThisResponse);
bool ParseSocketUrl(const char* text, std::string* host, int32_t* port);
// "scheme://host/crossdomain.xml"; a text without "://" unchanged.
void DefaultPolicyUrl(const char* url, StringBuffer* out);
// "xmlsocket://host:843".
std::string MasterSocketPolicyUrl(const std::string& host);
// The folder a policy file covers ("http://h/a/" for "http://h/a/p.xml").
void PolicyScopeOf(const char* url, StringBuffer* out);
// Whether a target URL lies inside a scope.
bool PolicyScopeCovers(const char* scope, const char* target);

}  // namespace vxm
