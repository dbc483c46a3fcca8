// Comma-separated name lists of the binding natives: every item is a name,
// an empty item after a trailing comma included; spaces are kept.
#pragma once

#include <cstdint>

#include "core/script/prop_entry.h"

namespace vxm {

// The attribute that a leading "6", "7" or "8" gives (the digit is then
// dropped from *name); 0 for any other name.
inline uint32_t TakeVersionPrefix(const char** name) {
  uint32_t attributes = 0;
  switch (**name) {
    case '6': attributes = kAttrHiddenBelow6; break;
    case '7': attributes = kAttrHiddenBelow7; break;
    case '8': attributes = kAttrHiddenBelow8; break;
    default: return 0;
  }
  ++*name;
  return attributes;
}

// Calls visit(name, attributes) for each item of text, which is split in
// place (commas become zero bytes). With versionPrefixes a leading 6/7/8
// is taken off and turned into its attribute.
template <typename Visit>
void ForEachListName(char* text, bool versionPrefixes, Visit&& visit) {
  char* item = text;
  for (;;) {
    char* end = item;
    while (*end != '\0' && *end != ',') ++end;
    bool last = *end == '\0';
    *end = '\0';
    const char* name = item;
    uint32_t attributes = versionPrefixes ? TakeVersionPrefix(&name) : 0;
    visit(name, attributes);
    if (last) return;
    item = end + 1;
  }
}

}  // namespace vxm
