/*
 * Fills and frees the two-level page map; a leaf is made on the first Set in its 4 GB span and
 * kept until destruction.
 */
#include "core/memory/gc_page_map.h"

#include <cstdlib>

#include "platform/system/virtual_memory.h"

namespace vxm {

GcPageMap::GcPageMap() : top_(static_cast<uint8_t**>(std::calloc(kTopEntries, sizeof(uint8_t*)))) {}

GcPageMap::~GcPageMap() {
  if (!top_) return;
  for (size_t i = 0; i < kTopEntries; ++i) {
    if (top_[i]) VmRelease(top_[i], kLeafPages);
  }
  std::free(top_);
}

// Page 0x123456000 uses top entry 1 and leaf byte 0x23456. On false, the pages before the failing
// one keep their new kind.
bool GcPageMap::Set(uintptr_t first, size_t n, uint8_t kind) {
  for (size_t i = 0; i < n; ++i) {
    uintptr_t page = first + i * 4096;
    if (page >> kAddressBits) return false;
    uint8_t*& leaf = top_[page >> kLeafShift];
    if (!leaf) {
      // Untouched pages of the leaf cost nothing until written.
      void* fresh = VmReserve(nullptr, kLeafPages);
      if (!fresh || !VmCommit(fresh, kLeafPages)) {
        VmRelease(fresh, kLeafPages);
        return false;
      }
      leaf = static_cast<uint8_t*>(fresh);
    }
    leaf[(page >> 12) & (kLeafPages - 1)] = kind;
  }
  return true;
}

}  // namespace vxm
