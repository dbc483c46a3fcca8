/*
 * Decodes a static text character in place, from the bytes of the movie that defines it. The
 * constructor reads the matrix and bit widths; after that a caller takes a record with NextRecord
 * and calls NextGlyph glyphCount times before asking for the next one, since skipped glyph bits
 * would be read as a record. The movie has to keep its buffer for as long as the reader is used.
 */
#include "player/movie/static_text_records.h"

#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"

namespace vxm {

StaticTextReader::StaticTextReader(const Character* text) {
  if (text == nullptr || text->kind != kCharStaticText || text->movie == nullptr) return;
  const Sprite* movie = text->movie;
  const uint8_t* buffer = movie->buffer;
  if (buffer == nullptr || text->definition == nullptr) return;
  const int32_t size = movie->bytesLoaded;
  if (text->definition < buffer || text->definition - buffer > size) return;
  int32_t end = size;
  // A dataEnd outside the loaded bytes is ignored, and the reader then stops at the end of those
  // bytes.
  if (text->dataEnd != nullptr && text->dataEnd >= text->definition && text->dataEnd - buffer <= size)
    end = static_cast<int32_t>(text->dataEnd - buffer);
  reader_.SetBuffer(buffer, end, static_cast<int32_t>(text->definition - buffer), movie->CachedVersion(),
                    MovieReader::kNoEndLimit);
  rgba_ = text->tagCode == kTagTextDef2;
  reader_.ReadMatrix(&matrix);
  glyphBits = reader_.ReadU8();
  advanceBits = reader_.ReadU8();
  valid_ = !reader_.pastData();
}

bool StaticTextReader::NextRecord(TextRecordFields* record) {
  if (!valid_) return false;
  reader_.AlignBits();  // gives back the whole bytes the glyph bits read ahead
  const uint8_t flags = reader_.ReadU8();
  if (flags == 0 || reader_.pastData()) return false;
  record->flags = flags;
  if (flags & TextRecordFields::kFont) record->fontId = reader_.ReadU16();
  // Fields without their flag are left untouched, so a caller that reuses one record carries the
  // last font and colour forward.
  if (flags & TextRecordFields::kColour) {
    record->red = reader_.ReadU8();
    record->green = reader_.ReadU8();
    record->blue = reader_.ReadU8();
    record->alpha = rgba_ ? reader_.ReadU8() : 255;
  }
  if (flags & TextRecordFields::kXOffset) record->x = static_cast<int16_t>(reader_.ReadU16());
  if (flags & TextRecordFields::kYOffset) record->y = static_cast<int16_t>(reader_.ReadU16());
  if (flags & TextRecordFields::kFont) record->height = reader_.ReadU16();
  record->glyphCount = reader_.ReadU8();
  reader_.InitBits();
  return !reader_.pastData();
}

bool StaticTextReader::NextGlyph(uint32_t* index, int32_t* advance) {
  *index = reader_.ReadBits(glyphBits);
  *advance = reader_.ReadSignedBits(advanceBits);
  return !reader_.pastData();
}

}  // namespace vxm
