/*
 * Derives the domain text that stands for a movie in local connections. A context's URL and a bare
 * host end in the same helper, so both are cut by the same rules.
 */
#include "server/local_connection/local_connection_domains.h"

#include "core/base/string_buffer.h"
#include "net/security_domains.h"
#include "net/url_string.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"

namespace vxm {
namespace {

std::string DomainOfUrlText(const char* text, bool exact) {
  StringBuffer domain(text);
  SchemeList schemes;
  GetSecurityDomainOfUrl(schemes, &domain, exact);
  return domain.Data() != nullptr ? domain.Data() : "";
}

}  // namespace

std::string LocalConnectionDomain(const SecurityContext* context, bool exact) {
  const SecurityContextRecord* record = RecordOf(context);
  if (record == nullptr || record->url.text.Data() == nullptr || record->url.text.Data()[0] == 0) return "";
  // Decided before any parsing, so exact makes no difference: both forms of such a movie's domain
  // are "localhost".
  if (record->url.kind == kUrlFile || record->url.kind == kUrlNetworkShare) return "localhost";
  return DomainOfUrlText(record->url.text.Data(), exact);
}

bool IsHttpsContext(const SecurityContext* context) {
  const SecurityContextRecord* record = RecordOf(context);
  if (record == nullptr) return true;
  const char* text = record->url.text.Data();
  // A record with no URL text counts as not https, unlike a missing record.
  return text != nullptr && SkipUrlPrefix(text, "https:") != nullptr;
}

std::string SuperdomainOfHost(const std::string& host) { return DomainOfUrlText(("http://" + host).c_str(), false); }

}  // namespace vxm
