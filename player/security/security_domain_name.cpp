/*
 * Copies the URL text into the caller's buffer and has it reduced there to the domain name, after
 * reading the context's choice of exactness.
 */
#include "player/security/security_domain_name.h"

#include "core/script/name_paths.h"
#include "net/security_domains.h"
#include "player/security/security_registry.h"

namespace vxm {

void SecurityDomainName(const UrlString& url, StringBuffer* out, SecurityContextRecord* context, bool forceExact) {
  if (url.kind == kUrlFile) {
    out->SetText("local");
    return;
  }
  bool exact = forceExact;
  if (!exact && context != nullptr) {
    const SecurityDomain* record = context->Domain(2);
    if (record == nullptr || !record->system) {
      exact = context->GetExactSettings();
      // Without the lock, a later SetExactSettings could give the same context a different name.
      context->LockExactSettings();
    }
  }
  out->SetText(url.text.Data() != nullptr ? url.text.Data() : "");
  SchemeList schemes;
  GetSecurityDomainOfUrl(schemes, out, exact);
}

}  // namespace vxm
