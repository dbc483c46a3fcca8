// An img tag as the HTML import read it: the attributes that were given,
// from which the placeholder's markup is rebuilt.
#pragma once

#include <cstdint>

namespace vxm {

struct HtmlImageTag {
  const char* src = "";          // never null
  const char* alt = nullptr;     // null when not given
  const char* id = nullptr;      // instance name, null when not given
  int32_t width = 0, height = 0, vspace = 0, hspace = 0;  // pixels
  bool hasWidth = false, hasHeight = false, hasVspace = false, hasHspace = false;
  bool hasAlign = false;
  bool alignRight = false;       // align is exactly "right"
};

// The markup kept in the placeholder's format: "<IMG SRC=..." with the
// given attributes in a fixed order (MemAlloc text; null without memory).
char* BuildImageMarkup(const HtmlImageTag& tag);

}  // namespace vxm
