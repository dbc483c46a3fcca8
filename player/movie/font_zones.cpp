/*
 * Builds the zone table by moving two readers in step, one over the font's code table and one over
 * the zone records. Only glyph order ties a record to its code, so both must advance once per
 * glyph. Records are allocated one by one and pass to the table when inserted; Dispose frees them.
 */
#include "player/movie/font_zones.h"

#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/movie/movie_reader.h"

namespace vxm {

namespace {

// A byte inside the tag, or 0 and the error flag past its end.
uint8_t ReadByteChecked(MovieReader* r) {
  // A negative end limit means there is none, and the check is skipped.
  if (r->endLimit() >= 0 && r->position() >= r->endLimit()) {
    r->SetError();
    return 0;
  }
  return r->ReadU8();
}

}  // namespace

void AlignZoneTable::Dispose(uintptr_t, uintptr_t value) { MemFree(reinterpret_cast<void*>(value)); }

AlignZoneTable* ReadAlignZones(const Character& font, MovieReader* zones, const uint8_t* movieData,
                               int32_t movieSize, int version) {
  if (font.glyphCount == 0 || font.glyphOffsets == nullptr || movieData == nullptr) return nullptr;
  int64_t tableStart = font.glyphOffsets - movieData;
  if (tableStart < 0 || tableStart >= movieSize) return nullptr;
  bool wideOffsets = (font.fontFlags & 0x08) != 0;
  bool wideCodes = (font.fontFlags & 0x04) != 0;
  // The entry after the last glyph offset gives the code table's offset.
  MovieReader codes;
  codes.SetBuffer(movieData, movieSize, static_cast<int32_t>(tableStart), version, MovieReader::kNoEndLimit);
  codes.Skip(int32_t{font.glyphCount} * (wideOffsets ? 4 : 2));
  uint32_t codeOffset = wideOffsets ? codes.ReadU32Checked() : codes.ReadU16Checked();
  codes.SetPosition(static_cast<int32_t>(tableStart));
  codes.Skip(static_cast<int32_t>(codeOffset & 0x7FFFFFF));

  auto* table = new AlignZoneTable(font.glyphCount);
  if (table == nullptr) return nullptr;
  if (table->BucketCount() == 0) {
    delete table;
    return nullptr;
  }
  for (uint32_t glyph = 0; glyph < font.glyphCount; ++glyph) {
    uint32_t code = wideCodes ? codes.ReadU16Checked() : codes.ReadU8();
    AlignZoneRecord record;
    int count = ReadByteChecked(zones);
    if (count >= 2) {
      record.first = zones->ReadU32Checked();
      record.second = zones->ReadU32Checked();
      // Values after the first two are skipped to reach the mask byte: a count of 4 skips 8 bytes.
      zones->Skip(4 * (count - 2));
    }
    record.mask = ReadByteChecked(zones);
    auto* stored = static_cast<AlignZoneRecord*>(MemAlloc(sizeof(AlignZoneRecord)));
    // Running out of memory here ends the loop, and the table is returned with the records stored
    // so far.
    if (stored == nullptr) break;
    *stored = record;
    // A result of 0 means the table did not take the record, so it is freed here.
    if (table->Insert(code, reinterpret_cast<uintptr_t>(stored)) == 0) MemFree(stored);
  }
  return table;
}

}  // namespace vxm
