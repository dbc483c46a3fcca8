// The font of the text fuzz targets: id 1 with layout, glyphs ' ', 'a' and
// 'b' of empty shapes and distinct advances.
#pragma once

#include <cstdint>

#include "tools/lib/text_tags.h"

namespace vxm::fuzz {

inline tools::FontWithLayout BoxFont() {
  tools::FontWithLayout font;
  font.id = 1;
  font.flags = 0x80;
  font.name = "Box";
  font.ascent = 800;
  font.descent = 200;
  for (uint16_t c : {uint16_t(' '), uint16_t('a'), uint16_t('b')}) {
    tools::FontGlyph g;
    g.shape = {0x10, 0x00};
    g.code = c;
    g.advance = static_cast<int16_t>(300 + c);
    font.glyphs.push_back(g);
  }
  return font;
}

}  // namespace vxm::fuzz
