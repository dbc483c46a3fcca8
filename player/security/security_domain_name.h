// The domain part of the names a security context keeps per domain.
#pragma once

#include "net/url_string.h"

namespace vxm {

struct SecurityContextRecord;
class StringBuffer;

// The domain part of names a context keeps per domain (shared objects,
// settings): "local" for a file URL, else the URL text's security domain,
// exact when forceExact is set, the superdomain for the settings site's
// context, otherwise as the context's exactSettings say; that value is
// locked by the call.
void SecurityDomainName(const UrlString& url, StringBuffer* out, SecurityContextRecord* context, bool forceExact);

}  // namespace vxm
