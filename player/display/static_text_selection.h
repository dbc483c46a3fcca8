// StaticTextSelection: the glyphs of one static text object that scripts
// have selected, with the colour of the highlight drawn behind them.
#pragma once

#include <cstdint>

namespace vxm {

struct StaticTextSelection {
  // A zeroed selection of `count` glyphs (the colour of `previous` when
  // given, else opaque yellow); null without memory. Freed with Free.
  static StaticTextSelection* Create(uint32_t count, const StaticTextSelection* previous);
  static void Free(StaticTextSelection* selection);

  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  bool IsSelected(uint32_t glyph) const { return glyph < glyphCount && bytes()[glyph] != 0; }
  void Recount();

  uint8_t red = 255, green = 255, blue = 0, alpha = 255;
  uint32_t glyphCount = 0;
  uint32_t selectedCount = 0;
};

}  // namespace vxm
