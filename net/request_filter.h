// The request filter run on every queued load before it starts: refused
// schemes, script URLs aimed at clips, refused ports and the sandbox rules;
// and what the standalone player hands to the system browser.
#pragma once

#include <cstdint>

#include "net/url_string.h"

namespace vxm {

struct UrlFilterAnswer {
  bool allowed = false;
  bool warn = false;  // a local-security warning is due (naming the target host)
};

// url: the request's text as given; resolved: it resolved against the
// player. aimedAtWindow: no target object, no "_level" target, flags 0x20
// and 0x40 clear. flags: the request flags (0x80 variables, 0x800.. loads).
UrlFilterAnswer IsUrlRequestAllowed(const char* url, const UrlString& resolved, int32_t sandboxType, bool aimedAtWindow,
                                    uint32_t flags);

// A URL for the system browser: only http, https and mailto go there from
// the standalone player (script-like and unknown schemes would reach the
// desktop's launcher with the movie's text).
bool IsBrowserUrlAllowed(const char* url);

}  // namespace vxm
