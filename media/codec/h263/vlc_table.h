// Variable-length code tables built from the source lists: single lookup
// tables for decoding, symbol-indexed entries for writing, and the
// process-wide, user-counted sets of both.
#pragma once

#include <cstdint>

#include "media/codec/bit_buffer.h"

namespace vxm {

// A decoding table: one entry for every value of the next `bits` bits (the
// longest code's length), read with one lookup.
struct VlcDecodeTable {
  struct Entry {
    int16_t symbol;
    uint8_t length;  // 0: no code starts with these bits
  };
  Entry* entries;
  int32_t bits;

  // 0, or 1 when memory runs out (nothing left allocated).
  static int Build(const int16_t* source, VlcDecodeTable** out);
  static void Free(VlcDecodeTable* table);
  // True with the symbol; false after recording 12 (no code) or 4 (too few
  // bits) in the reader.
  bool Decode(BitBuffer* reader, int32_t* symbol) const {
    const Entry& entry = entries[reader->PeekBits24() >> (24 - bits)];
    if (entry.length == 0) {
      reader->SetError(kBitsNoCode);
      return false;
    }
    if (entry.length > reader->BitsLeft()) {
      reader->SetError(kBitsPastEnd);
      return false;
    }
    reader->Skip(entry.length);
    *symbol = entry.symbol;
    return true;
  }
};

struct VlcEncodeTable {
  struct Entry {
    int16_t symbol;
    uint32_t code;
    int16_t length;
  };
  int16_t firstSymbol;
  int16_t count;
  Entry* entries;

  static int Build(const int16_t* source, VlcEncodeTable** out);
  static void Free(VlcEncodeTable* table);
  // Outside the table: error 13 in the buffer and nothing written.
  void WriteSymbol(int symbol, BitBuffer* buffer) const;
};

enum VlcTableId { kVlcIntraMcbpc, kVlcInterMcbpc, kVlcCbpy, kVlcMvd, kVlcTcoef, kVlcTableCount };

// The decoders' shared set: built by the first acquire, freed by the last
// release. Acquire returns false when memory runs out (nothing counted).
bool AcquireDecoderVlcTables();
void ReleaseDecoderVlcTables();
const VlcDecodeTable* DecoderVlcTable(VlcTableId id);

// The encoders' shared set, counted separately.
bool AcquireEncoderVlcTables();
void ReleaseEncoderVlcTables();
const VlcEncodeTable* EncoderVlcTable(VlcTableId id);

}  // namespace vxm
