// Variable-length code tables built from the source lists: multi-level
// 256-entry lookup tables for decoding, symbol-indexed entries for writing,
// and the process-wide, user-counted sets of both.
#pragma once

#include <cstdint>

namespace vxm {

struct BitBuffer;

struct VlcDecodeLevel {
  struct Entry {
    int32_t symbol;
    int32_t length;  // 0: no code ends here
    VlcDecodeLevel* next;
  } entries[256];
};

struct VlcDecodeTable {
  VlcDecodeLevel* root;

  // 0, or 1 when memory runs out (nothing left allocated).
  static int Build(const int16_t* source, VlcDecodeTable** out);
  static void Free(VlcDecodeTable* table);
  // True with the symbol; false after recording 12 (no code) or 4 (too few
  // bits) in the reader.
  bool Decode(BitBuffer* reader, int32_t* symbol) const;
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
