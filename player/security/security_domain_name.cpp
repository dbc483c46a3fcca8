#include "core/script/name_paths.h"
#include "net/security_domains.h"
#include "player/security/security_registry.h"
#include "net/url_string.h"

namespace vxm {

void UrlString::SecurityDomainName(StringBuffer* out, SecurityContextRecord* context, bool forceExact) const {
  if (kind == kUrlFile) {
    out->SetText("local");
    return;
  }
  bool exact = forceExact;
  if (!exact && context != nullptr) {
    const SecurityDomain* record = context->Domain(2);
    if (record == nullptr || !record->system) {
      exact = context->GetExactSettings();
      context->LockExactSettings();
    }
  }
  out->SetText(text.Data() != nullptr ? text.Data() : "");
  SchemeList schemes;
  GetSecurityDomainOfUrl(schemes, out, exact);
}

}  // namespace vxm
