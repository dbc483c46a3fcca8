// A block that passes for a distance field of a given size, for the tests of
// the caches and levels that hold fields.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "text/antialias/distance_field.h"

namespace vxm {

// Zeroed but for the field's tag and byte size; MemFree releases it.
inline void* FakeField(uint32_t size) {
  auto* block = static_cast<uint8_t*>(MemAlloc(size));
  std::memset(block, 0, size);
  WriteFieldWord(block, kFieldTagAt, kFieldTag);
  WriteFieldWord(block, kFieldSizeAt, size);
  return block;
}

}  // namespace vxm
