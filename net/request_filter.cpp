/*
 * Decides which URLs a movie may load and which may go to the system browser. The load filter
 * first tests the text as given, for its scheme, and then the resolved URL, for its port and
 * sandbox. The answer starts as refused, so every early return before the relative-URL case
 * denies.
 */
#include "net/request_filter.h"

#include "core/base/cstring_utils.h"
#include "net/sandbox_type.h"
#include "net/security_domains.h"

namespace vxm {

UrlFilterAnswer IsUrlRequestAllowed(const char* url, const UrlString& resolved, int32_t sandboxType, bool aimedAtWindow,
                                    uint32_t flags) {
  UrlFilterAnswer answer;
  const char* text = url != nullptr ? url : "";
  if (HasInvalidScheme(text)) return answer;
  static const char* const kAlwaysRefused[] = {"shell:", "local:", "vshelp:"};
  static const char* const kRefusedForRemote[] = {"its:", "ms-its:", "ms-itss:", "mk:", "ms-help:"};
  for (const char* prefix : kAlwaysRefused) {
    if (StartsWithNoCase(text, prefix) != nullptr) return answer;
  }
  if (sandboxType == kSandboxRemote) {
    for (const char* prefix : kRefusedForRemote) {
      if (StartsWithNoCase(text, prefix) != nullptr) return answer;
    }
  }
  if (IsScriptLikeScheme(text) && !aimedAtWindow) return answer;
  // With no absolute URL there is no port or kind to judge, so the sandbox rules are skipped.
  if (!resolved.IsAbsolute()) {
    answer.allowed = true;
    return answer;
  }
  if (sandboxType != kSandboxLocalTrusted && !IsPortAllowed(resolved.port, resolved.kind)) return answer;
  const bool file = resolved.kind == kUrlFile;
  switch (sandboxType) {
    case kSandboxLocalTrusted: answer.allowed = true; break;
    case kSandboxLocalWithFile:
      answer.allowed = file;
      answer.warn = !file;
      break;
    // A file target is refused only when one of these flag bits is set: flags 0x80 refuses it,
    // flags 0 lets it through.
    case kSandboxLocalWithNetwork:
      answer.allowed = !(file && (flags & (0x80 | 0x800 | 0x1000 | 0x2000 | 0x4000)) != 0);
      break;
    default: answer.allowed = !file; break;
  }
  return answer;
}

bool IsBrowserUrlAllowed(const char* url) {
  if (url == nullptr) return false;
  // Leading spaces and control bytes are skipped before the scheme is compared; the test *p > 0
  // ends the skipping at the terminator.
  const char* p = url;
  while (*p == ' ' || (*p > 0 && *p < 32)) ++p;
  return StartsWithNoCase(p, "http://") != nullptr || StartsWithNoCase(p, "https://") != nullptr ||
         StartsWithNoCase(p, "mailto:") != nullptr;
}

}  // namespace vxm
