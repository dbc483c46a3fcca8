// FontGlyphs: reads the tables of a font character on demand — the glyph
// offset table (shapes by index), the character code of a glyph, the layout
// block (ascent, descent, advances) and the font-information name and flags.
// Every read is bounded by the tag that holds the table.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

struct Character;

class FontGlyphs {
 public:
  // Any character; not valid() unless it is a font whose data lies in its movie's buffer.
  explicit FontGlyphs(const Character* font);

  bool valid() const { return valid_; }
  const Character* font() const { return font_; }
  // Indexes below the limit name a glyph: the stored glyph count, or for a
  // font that stores none, the entries its offset table has room for (its
  // first offset over the entry width).
  uint32_t GlyphLimit() const { return limit_; }
  // Position of the glyph's shape in the font's movie buffer, or -1.
  int32_t ShapePosition(uint32_t index) const;
  // End (exclusive) of the bytes the shapes may be read from.
  int32_t DataEnd() const { return end_; }
  // 1024, or 20480 for fonts of tag 75.
  int32_t EmSquare() const;
  // The character code of a glyph from the font's code table (the font's
  // own table for fonts with layout, else its font information); false
  // when the glyph or the table is missing.
  bool CodeAt(uint32_t index, uint16_t* code) const;
  bool WideCodes() const;
  // The layout block of a font with layout: ascent, descent and the glyph's
  // advance; false without layout or past the data.
  bool LayoutMetrics(uint32_t index, uint16_t* ascent, uint16_t* descent, uint16_t* advance) const;
  // The font information's name (at most 255 bytes, zero-terminated) and
  // flags byte; false without font information.
  bool InfoName(char name[256], uint8_t* flags) const;

 private:
  uint32_t OffsetEntry(uint32_t index, bool* ok) const;
  int32_t CodeTablePosition() const;
  int32_t InfoCodesPosition(int32_t* end, bool* wide) const;
  int32_t ReadCode(int32_t position, int32_t end, bool wide, uint32_t index, uint16_t* code) const;

  const Character* font_;
  const uint8_t* buffer_ = nullptr;
  int32_t table_ = 0;  // offset table position
  int32_t end_ = 0;
  int entryWidth_ = 2;
  uint32_t limit_ = 0;
  bool valid_ = false;
};

}  // namespace vxm
