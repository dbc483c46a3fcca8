// A URL of the tests' own text, parsed into its parts.
#pragma once

#include "net/url_string.h"

namespace vxm::test {

inline UrlString ParsedUrl(const char* text) {
  UrlString url;
  url.text.SetText(text);
  url.Parse();
  return url;
}

}  // namespace vxm::test
