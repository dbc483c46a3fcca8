// The alignment-zone table of a font: one record per glyph, keyed by the
// glyph's character code, read from a FontZonesDef tag.
#pragma once

#include <cstdint>

#include "core/base/hash_table.h"

namespace vxm {

class MovieReader;
struct Character;

struct AlignZoneRecord {
  uint32_t first = 0;   // two 16-bit floats: coordinate, then range
  uint32_t second = 0;
  uint8_t mask = 0;
};

// Owns its records (MemAlloc).
class AlignZoneTable : public HashTable {
 public:
  explicit AlignZoneTable(uint32_t buckets) : HashTable(buckets, 0) {}
  ~AlignZoneTable() override { Clear(); }
  void Dispose(uintptr_t key, uintptr_t value) override;

  const AlignZoneRecord* Find(uint32_t code) const {
    return reinterpret_cast<const AlignZoneRecord*>(Lookup(code));
  }
};

// Reads one zone record per glyph of the font from `zones` (at the first
// record) into a new table; null when the font has no glyphs or memory runs
// out. The codes come from the font's code table inside `fontData`.
AlignZoneTable* ReadAlignZones(const Character& font, MovieReader* zones, const uint8_t* movieData,
                               int32_t movieSize, int version);

}  // namespace vxm
