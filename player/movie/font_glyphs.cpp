/*
 * Reads glyph offsets, character codes and metrics straight from the movie's buffer, without
 * copying the tables. The constructor fixes the table's start, end, entry width and glyph limit,
 * and sets valid_ last; the table lookups rely on these. Offsets count from the start of the
 * offset table and become buffer positions before use. Codes come from the font's own code table
 * or, for kTagFontDef fonts, from the font information. The object keeps plain pointers to the
 * character and the buffer, so both must outlive it.
 */
#include "player/movie/font_glyphs.h"

#include <algorithm>
#include <cstring>

#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"

namespace vxm {
namespace {

// Position of a pointer into the buffer, or -1 outside [0, size].
int32_t PositionIn(const uint8_t* buffer, int32_t size, const uint8_t* p) {
  // A pointer exactly at size is accepted, because exclusive end pointers are converted here too.
  if (buffer == nullptr || p == nullptr || p < buffer || p - buffer > size) return -1;
  return static_cast<int32_t>(p - buffer);
}

uint32_t ReadLittle(const uint8_t* p, int width) {
  return width == 4 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                    : uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

}  // namespace

FontGlyphs::FontGlyphs(const Character* font) : font_(font) {
  if (font == nullptr || font->kind != kCharFont || font->movie == nullptr) return;
  const Sprite* movie = font->movie;
  buffer_ = movie->buffer;
  const int32_t size = movie->bytesLoaded;
  table_ = PositionIn(buffer_, size, font->glyphOffsets);
  if (table_ < 0) return;
  const int32_t tagEnd = PositionIn(buffer_, size, font->dataEnd);
  // Without a usable end pointer, or with one before the table, the loaded size becomes the bound.
  end_ = tagEnd >= table_ ? tagEnd : size;
  entryWidth_ = (font->tagCode != kTagFontDef && (font->fontFlags & 0x08) != 0) ? 4 : 2;
  const uint32_t room = uint32_t(end_ - table_) / uint32_t(entryWidth_);
  if (font->glyphCount != 0) {
    limit_ = std::min<uint32_t>(font->glyphCount, room);
  } else if (room > 0) {
    // The first shape follows the table, so the first offset is also the table's size: an offset
    // of 20 with 2-byte entries means 10 glyphs. The room caps a larger result.
    limit_ = std::min(ReadLittle(buffer_ + table_, entryWidth_) / uint32_t(entryWidth_), room);
  }
  valid_ = true;
}

uint32_t FontGlyphs::OffsetEntry(uint32_t index, bool* ok) const {
  // 64-bit arithmetic keeps a large index from wrapping round to a position inside the table.
  const int64_t at = int64_t{table_} + int64_t{index} * entryWidth_;
  *ok = valid_ && at + entryWidth_ <= end_;
  return *ok ? ReadLittle(buffer_ + at, entryWidth_) : 0;
}

int32_t FontGlyphs::ShapePosition(uint32_t index) const {
  if (index >= limit_) return -1;
  bool ok = false;
  const uint32_t offset = OffsetEntry(index, &ok);
  const int64_t position = int64_t{table_} + offset;
  // A shape needs at least one byte, so a position equal to end_ is refused, unlike in
  // CodeTablePosition.
  return ok && position < end_ ? static_cast<int32_t>(position) : -1;
}

int32_t FontGlyphs::EmSquare() const { return font_ != nullptr && font_->tagCode == kTagFontDef3 ? 20480 : 1024; }

bool FontGlyphs::WideCodes() const {
  if (!valid_) return false;
  if (font_->tagCode != kTagFontDef) return (font_->fontFlags & 0x04) != 0;
  int32_t end = 0;
  bool wide = false;
  return InfoCodesPosition(&end, &wide) >= 0 && wide;
}

int32_t FontGlyphs::CodeTablePosition() const {
  if (!valid_ || font_->tagCode == kTagFontDef || font_->glyphCount == 0) return -1;
  bool ok = false;
  // The entry after the last glyph's holds the code table's offset: with 3 glyphs and 2-byte
  // entries it lies 6 bytes into the table.
  const uint32_t offset = OffsetEntry(font_->glyphCount, &ok);
  const int64_t position = int64_t{table_} + (offset & 0x7FFFFFFF);
  return ok && position <= end_ ? static_cast<int32_t>(position) : -1;
}

// The code table of a font information tag follows its name, its flags and,
// for tag 62, its language byte.
int32_t FontGlyphs::InfoCodesPosition(int32_t* end, bool* wide) const {
  if (!valid_ || font_->fontInfo == nullptr) return -1;
  const int32_t size = font_->movie->bytesLoaded;
  const int32_t start = PositionIn(buffer_, size, font_->fontInfo);
  const int32_t infoEnd = PositionIn(buffer_, size, font_->fontInfoEnd);
  if (start < 0 || infoEnd < start) return -1;
  int64_t p = start;
  if (p >= infoEnd) return -1;
  // With the tag data at 100 and a 5-byte name, the flags are at 106 and the codes at 107, or at
  // 108 for kTagFontInfoDef2. Each step is checked against infoEnd before the next read.
  p += 1 + int64_t{buffer_[p]};  // name
  if (p >= infoEnd) return -1;
  *wide = (buffer_[p] & 0x01) != 0;
  p += font_->fontInfoCode == kTagFontInfoDef2 ? 2 : 1;
  if (p > infoEnd) return -1;
  *end = infoEnd;
  return static_cast<int32_t>(p);
}

int32_t FontGlyphs::ReadCode(int32_t position, int32_t end, bool wide, uint32_t index, uint16_t* code) const {
  const int width = wide ? 2 : 1;
  const int64_t at = int64_t{position} + int64_t{index} * width;
  // A position of -1 from a failed table lookup is turned down here, so CodeAt can pass it on
  // unchecked.
  if (position < 0 || at + width > end) return -1;
  *code = static_cast<uint16_t>(wide ? ReadLittle(buffer_ + at, 2) : buffer_[at]);
  return 0;
}

bool FontGlyphs::CodeAt(uint32_t index, uint16_t* code) const {
  if (!valid_) return false;
  if (font_->tagCode == kTagFontDef) {
    int32_t end = 0;
    bool wide = false;
    const int32_t position = InfoCodesPosition(&end, &wide);
    return ReadCode(position, end, wide, index, code) == 0;
  }
  if (index >= font_->glyphCount) return false;
  return ReadCode(CodeTablePosition(), end_, (font_->fontFlags & 0x04) != 0, index, code) == 0;
}

bool FontGlyphs::LayoutMetrics(uint32_t index, uint16_t* ascent, uint16_t* descent, uint16_t* advance) const {
  if (!valid_ || font_->tagCode == kTagFontDef || (font_->fontFlags & 0x80) == 0 || index >= font_->glyphCount)
    return false;
  const int32_t codes = CodeTablePosition();
  if (codes < 0) return false;
  // The layout block starts right after the codes, and the advances start 6 bytes into it. With 10
  // wide codes at 200, the block is at 220 and the advance of glyph 3 at 232.
  const int64_t layout = int64_t{codes} + int64_t{font_->glyphCount} * ((font_->fontFlags & 0x04) ? 2 : 1);
  const int64_t at = layout + 6 + int64_t{index} * 2;
  // The advance lies beyond ascent and descent, so this one check covers all three reads.
  if (at + 2 > end_) return false;
  *ascent = static_cast<uint16_t>(ReadLittle(buffer_ + layout, 2));
  *descent = static_cast<uint16_t>(ReadLittle(buffer_ + layout + 2, 2));
  *advance = static_cast<uint16_t>(ReadLittle(buffer_ + at, 2));
  return true;
}

bool FontGlyphs::InfoName(char name[256], uint8_t* flags) const {
  int32_t end = 0;
  bool wide = false;
  // Success means the name and the flags byte lie inside the tag, which the unchecked reads below
  // depend on.
  if (InfoCodesPosition(&end, &wide) < 0) return false;
  const int32_t start = static_cast<int32_t>(font_->fontInfo - buffer_);
  const int length = buffer_[start];
  std::memcpy(name, buffer_ + start + 1, size_t(length));
  name[length] = 0;
  *flags = buffer_[start + 1 + length];
  return true;
}

}  // namespace vxm
