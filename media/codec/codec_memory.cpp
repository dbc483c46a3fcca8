#include "media/codec/codec_memory.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

void* CodecAlloc(size_t size) { return MemAlloc(size); }

void* CodecAllocFilled(size_t size, uint8_t value) {
  void* block = MemAlloc(size);
  if (block) std::memset(block, value, size);
  return block;
}

void CodecFree(void* block) { MemFree(block); }

void* CodecAlignedAlloc(size_t size, size_t alignment) {
  if (alignment == 0 || alignment % 4 != 0 || size > SIZE_MAX - alignment - 4) return nullptr;
  // MemAlloc gives at least 4-byte alignment, so a gap of 4..alignment always
  // leaves room for the distance word; 4 extra bytes cover alignment 4.
  uint8_t* base = static_cast<uint8_t*>(MemAlloc(size + alignment + 4));
  if (!base) return nullptr;
  uintptr_t first = reinterpret_cast<uintptr_t>(base) + 4;
  uintptr_t aligned = (first + alignment - 1) / alignment * alignment;
  uint8_t* block = reinterpret_cast<uint8_t*>(aligned);
  uint32_t distance = static_cast<uint32_t>(block - base - 4);
  std::memcpy(block - 4, &distance, 4);
  return block;
}

void CodecAlignedFree(void* block) {
  if (!block) return;
  uint8_t* bytes = static_cast<uint8_t*>(block);
  uint32_t distance;
  std::memcpy(&distance, bytes - 4, 4);
  MemFree(bytes - 4 - distance);
}

}  // namespace vxm
