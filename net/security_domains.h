// Security domains of URLs (the short host text the sandbox compares) and
// the scheme, address and port tests of the request filter. Pure text work.
#pragma once

#include <cstdint>

#include "core/script/name_paths.h"  // SchemeList
#include "core/base/string_buffer.h"

namespace vxm {

// Rewrites text into its security domain: the host without port, with the
// first label dropped in superdomain form (exact false) when the host has a
// letter, no '%' and at least two inner dots more than trailing dots.
void GetSecurityDomainOfUrl(const SchemeList& schemes, StringBuffer* text, bool exact);
bool SameSecurityDomain(const SchemeList& schemes, const char* urlA, const char* urlB, bool exact);
// False unless text is a network URL of the list or a network-share file URL.
bool SameDomainUrls(const SchemeList& schemes, const char* text, const char* other, bool exact);

// A dotted quad in 10/8, 172.16/12 or 192.168/16.
bool IsPrivateIpv4(const char* host, const char* end = nullptr);
// javascript:, vbscript:, j-a-v-a-script:, data:, vxcommand: ...
bool IsScriptLikeScheme(const char* url);
// A scheme (text before the first ':') with a byte other than letters,
// digits and '-'; false when '=', ';', '/', '#', '?' or ' ' comes first.
bool HasInvalidScheme(const char* url);
// The refused ports of http and ftp URLs (20 and 21 allowed for ftp).
bool IsPortAllowed(int32_t port, int32_t kind);
inline bool IsAsciiAlnum(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace vxm
