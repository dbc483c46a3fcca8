#include "media/codec/h263/vlc_table.h"

#include <cstring>
#include <mutex>

#include "media/codec/bit_buffer.h"
#include "media/codec/codec_memory.h"
#include "media/codec/h263/h263_code_tables.h"

namespace vxm {

namespace {

void FreeLevel(VlcDecodeLevel* level) {
  if (!level) return;
  for (auto& entry : level->entries) FreeLevel(entry.next);
  CodecFree(level);
}

VlcDecodeLevel* NewLevel() {
  return static_cast<VlcDecodeLevel*>(CodecAllocFilled(sizeof(VlcDecodeLevel), 0));
}

const int16_t* const kSources[kVlcTableCount] = {kIntraMcbpcSource, kInterMcbpcSource, kCbpySource,
                                                 kMvdSource, kTcoefSource};

}  // namespace

int VlcDecodeTable::Build(const int16_t* source, VlcDecodeTable** out) {
  *out = nullptr;
  auto* table = static_cast<VlcDecodeTable*>(CodecAlloc(sizeof(VlcDecodeTable)));
  if (!table) return 1;
  table->root = NewLevel();
  if (!table->root) {
    CodecFree(table);
    return 1;
  }
  int count = source[0], first = source[1];
  for (int i = 0; i < count; ++i) {
    int length = source[2 + 2 * i];
    uint32_t code = static_cast<uint16_t>(source[3 + 2 * i]) & ((1u << length) - 1);
    int prefixBytes = (length + 7) / 8 - 1;
    int lastBits = length - 8 * prefixBytes;
    VlcDecodeLevel* level = table->root;
    for (int k = 0; k < prefixBytes; ++k) {
      uint32_t index = (code >> (length - 8 * (k + 1))) & 0xFF;
      VlcDecodeLevel*& next = level->entries[index].next;
      if (!next) {
        next = NewLevel();
        if (!next) {
          Free(table);
          return 1;
        }
      }
      level = next;
    }
    uint32_t tail = code & ((1u << lastBits) - 1);
    uint32_t start = tail << (8 - lastBits);
    for (uint32_t j = 0; j < (1u << (8 - lastBits)); ++j) {
      auto& entry = level->entries[start + j];
      entry.symbol = first + i;
      entry.length = length;
    }
  }
  *out = table;
  return 0;
}

void VlcDecodeTable::Free(VlcDecodeTable* table) {
  if (!table) return;
  FreeLevel(table->root);
  CodecFree(table);
}

bool VlcDecodeTable::Decode(BitBuffer* reader, int32_t* symbol) const {
  uint32_t bits = reader->PeekBits24();
  const VlcDecodeLevel::Entry* entry = &root->entries[bits >> 16];
  int shift = 8;
  while (entry->next && shift >= 0) {
    entry = &entry->next->entries[(bits >> shift) & 0xFF];
    shift -= 8;
  }
  if (entry->length == 0 || entry->next) {
    reader->SetError(kBitsNoCode);
    return false;
  }
  if (static_cast<uint32_t>(entry->length) > reader->BitsLeft()) {
    reader->SetError(kBitsPastEnd);
    return false;
  }
  reader->Skip(entry->length);
  *symbol = entry->symbol;
  return true;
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
          FreeAll();
          return false;
        }
    }
    ++users;
    return true;
  }
  void Release() {
    std::lock_guard<std::mutex> guard(lock);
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
