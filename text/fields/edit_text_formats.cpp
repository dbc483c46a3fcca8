/*
 * Holds the run and paragraph formats that text cells refer to by index, and derives a field's
 * default format and font language from the movie's own records. The two intern methods look for
 * an equal entry before they append one, so equal formats share an index. Entries are added but
 * not removed here, which keeps the indices in existing cells valid, while a growing table moves
 * and makes old pointers useless. The default format and the language both come from reading the
 * field's definition again and following its font id to the font character.
 */
#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/movie/movie_reader.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "text/fields/edit_text.h"
#include "text/layout/embedded_font.h"

namespace vxm {

namespace {

// Grows a table of records (capacity 1, then doubled), copying the entries
// across; false without memory.
template <class Record>
bool GrowTable(Record** table, int32_t count, int32_t* capacity) {
  if (count < *capacity) return true;
  const int64_t wanted = *capacity == 0 ? 1 : int64_t{*capacity} * 2;
  // The largest table has 65536 entries, indices 0 to 0xFFFF; the next doubling is refused.
  if (wanted > 0xFFFF + 1) return false;  // cells hold 16-bit indices
  auto* grown = static_cast<Record*>(MemAlloc(sizeof(Record) * size_t(wanted)));
  if (grown == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) {
    // MemAlloc returns raw memory, so entries are copy-constructed in place and the old ones
    // destroyed; MemFree then only has storage to release.
    new (&grown[i]) Record((*table)[i]);
    (*table)[i].~Record();
  }
  MemFree(*table);
  *table = grown;
  *capacity = static_cast<int32_t>(wanted);
  return true;
}

}  // namespace

// Returns the index of an equal run or of a newly added one, and -1 when the table cannot grow.
// Callers must check for -1 before narrowing the index to 16 bits.
int32_t EditText::InternRun(const TextFormatRecord& record) {
  for (int32_t i = 0; i < runCount; ++i) {
    if (runs[i].Equals(record)) return i;
  }
  if (!GrowTable(&runs, runCount, &runCapacity)) return -1;
  new (&runs[runCount]) RunFormatRecord(record);
  return runCount++;
}

int32_t EditText::InternParagraph(const ParagraphFormat& record) {
  for (int32_t i = 0; i < paragraphCount; ++i) {
    if (paragraphs[i].Equals(record)) return i;
  }
  if (!GrowTable(&paragraphs, paragraphCount, &paragraphCapacity)) return -1;
  new (&paragraphs[paragraphCount]) ParagraphFormat(record);
  return paragraphCount++;
}

// The pointer leads into the table itself and dies when InternRun next grows it, so keep the index
// rather than the pointer.
RunFormatRecord* EditText::GetRun(int32_t index) const {
  return index >= 0 && index < runCount ? &runs[index] : nullptr;
}

ParagraphFormat* EditText::GetParagraph(int32_t index) const {
  return index >= 0 && index < paragraphCount ? &paragraphs[index] : nullptr;
}

// Colours the runs in place, so no cell changes. Two runs that differed only in colour now hold
// the same values but keep separate indices.
void EditText::SetTextColor(uint32_t color) {
  currentFormat.color = color;
  for (int32_t i = 0; i < runCount; ++i) runs[i].color = color;
}

// Measurements are cached at three levels: in the formats, in the lines and in the field's totals.
// All three are dropped together, since each later one is built on the earlier.
void EditText::InvalidateMetrics() {
  for (int32_t i = 0; i < runCount; ++i) runs[i].InvalidateMetrics();
  currentFormat.InvalidateMetrics();
  for (int32_t i = 0; i < lineCount; ++i) lines[i]->DropCache();
  autoSizeValid = 0;
  maxLineWidth = -1;
  maxLineHeight = -1;
}

void EditText::SetAutoSize(uint32_t mode) {
  autoSize = mode;
  InvalidateMetrics();
}

void EditText::ResetAllLineExtras() {
  for (int32_t i = 0; i < paragraphCount; ++i) paragraphs[i].ResetLineExtras();
}

// Reads the definition strictly in stream order: flags, font, colour, maximum length, layout. A
// part whose flag is clear takes no bytes, so a read that is left out or moved shifts everything
// after it. The paragraph may be null; layout is then not read.
void EditText::BuildDefaultFormat(TextFormatRecord* record, ParagraphFormat* paragraph) {
  const int version = GetMovieVersion();
  record->SetUrl("", false);
  record->SetTarget("");
  uint32_t color = 0xFF000000;
  uint16_t fontId = 0;
  const Character* c = displayObject != nullptr ? displayObject->character : nullptr;
  if (c != nullptr && c->definition != nullptr) {
    MovieReader reader;
    const int64_t size = c->dataEnd != nullptr && c->dataEnd >= c->definition ? c->dataEnd - c->definition : 0;
    reader.SetBuffer(c->definition, static_cast<int32_t>(size), 0, version, MovieReader::kDefaultEndLimit);
    const uint16_t recordFlags = reader.ReadU16();
    if (recordFlags & kEditHasFont) {
      fontId = reader.ReadU16();
      // The height is stored negated, with the same sign as the -240 used for the default font.
      record->size = -int32_t{reader.ReadU16()};
      record->InvalidateMetrics();
    }
    if (recordFlags & kEditHasColor) {
      const uint32_t r = reader.ReadU8();
      const uint32_t g = reader.ReadU8();
      const uint32_t b = reader.ReadU8();
      const uint32_t a = reader.ReadU8();
      // Red is the lowest byte and alpha the highest: 0x11, 0x22, 0x33, 0xFF give 0xFF332211.
      color = r | g << 8 | b << 16 | a << 24;
    }
    if (version >= 8) {
      // The maximum length is not used here, but its two bytes must be passed to reach the layout.
      if (recordFlags & kEditHasMaxLength) reader.Skip(2);
      if ((recordFlags & kEditHasLayout) && paragraph != nullptr) {
        paragraph->align = reader.ReadU8();
        paragraph->leftMargin = reader.ReadU16();
        paragraph->rightMargin = reader.ReadU16();
        // Indent and leading are signed: 0xFFEC is read as -20.
        paragraph->indent = static_cast<int16_t>(reader.ReadU16());
        paragraph->leading = static_cast<int16_t>(reader.ReadU16());
      }
    }
  }
  // Set before the returns below, so the colour holds even when no font can be found.
  record->color = color;
  if (c == nullptr || c->movie == nullptr) return;
  if (fontId == 0) {
    record->Set("Times New Roman", -240, 0, color, version);
    return;
  }
  const Character* font = c->movie->Movie::FindCharacter(fontId);
  if (font == nullptr || font->kind != kCharFont) return;
  const bool html = (flags & kEditHtml) != 0;
  uint32_t style = 0;
  if (font->tagCode == kTagFontDef) {
    if (font->fontInfo == nullptr || font->fontInfoEnd == nullptr || font->fontInfoEnd <= font->fontInfo) return;
    const uint8_t* p = font->fontInfo;
    const int64_t room = font->fontInfoEnd - p;
    const int nameLength = p[0];
    // The record needs a length byte, the name and a flags byte. A name of 5 takes 7 bytes, with
    // the flags at p[6].
    if (int64_t{nameLength} + 2 > room) return;
    char name[256];
    std::memcpy(name, p + 1, size_t(nameLength));
    name[nameLength] = 0;
    record->SetFontName(name, version);
    const uint8_t infoFlags = p[1 + nameLength];
    // An HTML field does not take bold and italic from the font; the double-byte style is taken
    // either way.
    if (!html) {
      if (infoFlags & 0x02) style |= kTextBold;
      if (infoFlags & 0x04) style |= kTextItalic;
    }
    // All four high bits are compared, so 0x20 matches but 0x60 does not.
    if ((infoFlags & 0xF0) == 0x20) style |= kTextDoubleByte;
  } else {
    char name[256];
    if (!StoredFontName(font, name)) return;
    record->SetFontName(name, version);
    if (!html) {
      if (font->fontFlags & 0x01) style |= kTextBold;
      if (font->fontFlags & 0x02) style |= kTextItalic;
    }
    if (font->fontFlags & 0x40) style |= kTextDoubleByte;
  }
  record->styleFlags = style;
  record->InvalidateMetrics();
}

// Follows the same path from definition to font as BuildDefaultFormat. Wherever the path breaks
// off, the answer is 1.
int EditText::GetFontLanguage() {
  const Character* c = displayObject != nullptr ? displayObject->character : nullptr;
  if (c == nullptr || c->definition == nullptr || c->movie == nullptr) return 1;
  MovieReader reader;
  const int64_t size = c->dataEnd != nullptr && c->dataEnd >= c->definition ? c->dataEnd - c->definition : 0;
  reader.SetBuffer(c->definition, static_cast<int32_t>(size), 0, GetMovieVersion(), MovieReader::kDefaultEndLimit);
  const uint16_t recordFlags = reader.ReadU16();
  if ((recordFlags & kEditHasFont) == 0) return 1;
  const uint16_t fontId = reader.ReadU16();
  if (fontId == 0) return 1;
  const Character* font = c->movie->Movie::FindCharacter(fontId);
  if (font == nullptr || font->kind != kCharFont) return 1;
  if (font->tagCode == kTagFontDef) {
    if (font->fontInfo == nullptr || font->fontInfoEnd == nullptr) return 1;
    const uint8_t* p = font->fontInfo;
    const int64_t room = font->fontInfoEnd - p;
    if (room < 1) return 1;
    const int nameLength = p[0];
    if (int64_t{nameLength} + 2 > room) return 1;
    const uint8_t infoFlags = p[1 + nameLength];
    if (font->fontInfoCode == kTagFontInfoDef2) {
      // In this tag the language byte follows the flags: with a name of 5 it is p[7] and needs 8
      // bytes. If the data ends earlier the result is 1.
      return int64_t{nameLength} + 3 <= room ? p[2 + nameLength] : 1;
    }
    return (infoFlags & 0x40) ? 2 : 1;
  }
  // Tag 48 or 75: the flags byte and the language byte precede the name.
  if (GetMovieVersion() >= 6 && font->glyphOffsets != nullptr && font->fontNameBytes >= 1) {
    // The name data ends where the glyph offsets begin, so stepping back fontNameBytes finds its
    // start, and the byte before that is the language.
    const uint8_t* nameStart = font->glyphOffsets - font->fontNameBytes;
    return nameStart[-1];
  }
  return (font->fontFlags & 0x40) ? 2 : 1;
}

}  // namespace vxm
