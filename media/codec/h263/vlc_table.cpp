/*
 * Expands compact code lists into tables for reading and writing symbols. Each list holds a count,
 * the first symbol, then a length and code pair for each consecutive symbol. The decoding form
 * spreads a code over every index that begins with it, while the encoding form is indexed by
 * symbol. One set of each form is shared by its users under a lock and a count, and the table
 * getters take no lock, so a caller must hold an acquire for as long as it uses a table.
 */
#include "media/codec/h263/vlc_table.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "media/codec/bit_buffer.h"
#include "media/codec/codec_memory.h"
#include "media/codec/h263/h263_code_tables.h"

namespace vxm {

namespace {

// The order must match VlcTableId, whose values index both shared sets.
const int16_t* const kSources[kVlcTableCount] = {kIntraMcbpcSource, kInterMcbpcSource, kCbpySource,
                                                 kMvdSource, kTcoefSource};

}  // namespace

int VlcDecodeTable::Build(const int16_t* source, VlcDecodeTable** out) {
  *out = nullptr;
  const int count = source[0], first = source[1];
  int bits = 1;
  for (int i = 0; i < count; ++i) bits = std::max<int>(bits, source[2 + 2 * i]);
  auto* table = static_cast<VlcDecodeTable*>(CodecAlloc(sizeof(VlcDecodeTable)));
  if (!table) return 1;
  table->bits = bits;
  table->entries = static_cast<Entry*>(CodecAllocFilled(sizeof(Entry) << bits, 0));
  if (!table->entries) {
    CodecFree(table);
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    const int length = source[2 + 2 * i];
    // The cast to unsigned stops a code with its top bit set from being sign-extended, and the
    // mask keeps just the code's own bits.
    const uint32_t code = static_cast<uint16_t>(source[3 + 2 * i]) & ((1u << length) - 1);
    const uint32_t start = code << (bits - length);
    // Fills all completions of a short code: with 4-bit lookups, the 2-bit code 01 owns entries 4
    // to 7. Unfilled entries keep length 0, which Decode reports as no code.
    for (uint32_t j = 0; j < (1u << (bits - length)); ++j)
      table->entries[start + j] = {static_cast<int16_t>(first + i), static_cast<uint8_t>(length)};
  }
  *out = table;
  return 0;
}

void VlcDecodeTable::Free(VlcDecodeTable* table) {
  if (!table) return;
  CodecFree(table->entries);
  CodecFree(table);
}

int VlcEncodeTable::Build(const int16_t* source, VlcEncodeTable** out) {
  *out = nullptr;
  auto* table = static_cast<VlcEncodeTable*>(CodecAlloc(sizeof(VlcEncodeTable)));
  if (!table) return 1;
  table->count = source[0];
  table->firstSymbol = source[1];
  table->entries = static_cast<Entry*>(CodecAllocFilled(sizeof(Entry) * table->count, 0));
  if (!table->entries) {
    CodecFree(table);
    return 1;
  }
  for (int i = 0; i < table->count; ++i) {
    Entry& e = table->entries[i];
    e.symbol = static_cast<int16_t>(table->firstSymbol + i);
    e.length = source[2 + 2 * i];
    e.code = static_cast<uint16_t>(source[3 + 2 * i]) & ((1u << e.length) - 1);
  }
  *out = table;
  return 0;
}

void VlcEncodeTable::Free(VlcEncodeTable* table) {
  if (!table) return;
  CodecFree(table->entries);
  CodecFree(table);
}

void VlcEncodeTable::WriteSymbol(int symbol, BitBuffer* buffer) const {
  int i = symbol - firstSymbol;
  if (i < 0 || i >= count) {
    buffer->SetError(kBitsBadSymbol);
    return;
  }
  buffer->PutBits(entries[i].code, entries[i].length);
}

namespace {

// Works for both table types because their Build and Free have the same form.
template <typename Table>
struct SharedTables {
  std::mutex lock;
  int users = 0;
  Table* tables[kVlcTableCount] = {};

  void FreeAll() {
    for (auto*& t : tables) {
      Table::Free(t);
      t = nullptr;
    }
  }
  bool Acquire() {
    std::lock_guard<std::mutex> guard(lock);
    if (users == 0) {
      for (int i = 0; i < kVlcTableCount; ++i)
        if (Table::Build(kSources[i], &tables[i]) != 0) {
          // A failed Build leaves its slot null and Free accepts null, so a partly built set can
          // be freed whole. The count stays 0, and the next acquire tries again.
          FreeAll();
          return false;
        }
    }
    ++users;
    return true;
  }
  void Release() {
    std::lock_guard<std::mutex> guard(lock);
    // A surplus release is ignored, so the count cannot go negative and spoil the next acquire.
    if (users <= 0) return;
    if (--users == 0) FreeAll();
  }
};

SharedTables<VlcDecodeTable> decoderTables;
SharedTables<VlcEncodeTable> encoderTables;

}  // namespace

bool AcquireDecoderVlcTables() { return decoderTables.Acquire(); }
void ReleaseDecoderVlcTables() { decoderTables.Release(); }
const VlcDecodeTable* DecoderVlcTable(VlcTableId id) { return decoderTables.tables[id]; }

bool AcquireEncoderVlcTables() { return encoderTables.Acquire(); }
void ReleaseEncoderVlcTables() { encoderTables.Release(); }
const VlcEncodeTable* EncoderVlcTable(VlcTableId id) { return encoderTables.tables[id]; }

}  // namespace vxm
