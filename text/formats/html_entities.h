// The named entities of the field HTML dialect, shared by the import and
// the export: &amp; &quot; &apos; &lt; &gt; and &nbsp;.
#pragma once

#include <cstdint>

namespace vxm {

struct HtmlEntity {
  uint16_t character;
  const char* name;
};

inline constexpr HtmlEntity kHtmlEntities[] = {
    {'&', "amp"}, {'"', "quot"}, {'\'', "apos"}, {'<', "lt"}, {'>', "gt"}, {0xA0, "nbsp"},
};

// The entity the export writes for a character, or null (U+00A0 is written
// as itself).
inline const char* HtmlExportEntity(uint32_t c) {
  for (const HtmlEntity& e : kHtmlEntities) {
    if (e.character == c && c != 0xA0) return e.name;
  }
  return nullptr;
}

}  // namespace vxm
