// StaticTextReader: walks the text records of a static text character (tag
// 11 with RGB colours, tag 33 with RGBA): the text matrix, the two bit
// widths, then per record its font, colour, offsets, height and glyphs.
// Reads stay inside the defining tag.
#pragma once

#include <cstdint>

#include "core/base/matrix.h"
#include "player/movie/movie_reader.h"

namespace vxm {

struct Character;

// The fields one text record sets (each valid when its flag is set).
struct TextRecordFields {
  enum Flags : uint8_t { kXOffset = 0x01, kYOffset = 0x02, kColour = 0x04, kFont = 0x08 };
  uint8_t flags = 0;
  uint16_t fontId = 0;
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  int16_t x = 0, y = 0;
  uint16_t height = 0;
  uint8_t glyphCount = 0;
};

class StaticTextReader {
 public:
  // Positioned at the first record; not valid() for a character that is no
  // static text or whose data is missing.
  explicit StaticTextReader(const Character* text);

  bool valid() const { return valid_; }
  bool rgba() const { return rgba_; }
  // The next record, false at the end of the records or of the data.
  bool NextRecord(TextRecordFields* record);
  // The next glyph of the current record; false when the data ran out.
  bool NextGlyph(uint32_t* index, int32_t* advance);

  SMatrix matrix;  // the text matrix
  int glyphBits = 0;
  int advanceBits = 0;

 private:
  MovieReader reader_;
  bool valid_ = false;
  bool rgba_ = false;
};

}  // namespace vxm
