// Kind of every 4 KB page that a collector owns, over the whole 48-bit address
// space: a radix map of one byte per page, leaves made for 4 GB spans in use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

enum GcPageKind : uint8_t {
  kGcPageNone = 0,         // not an object page of this collector (bitmap pages too)
  kGcPageSmall = 1,        // small-object block
  kGcPageLargeRest = 2,    // continuation page of a large object
  kGcPageLargeFirst = 3,   // first page of a large object
};

class GcPageMap {
 public:
  GcPageMap();
  ~GcPageMap();
  GcPageMap(const GcPageMap&) = delete;
  GcPageMap& operator=(const GcPageMap&) = delete;
  bool valid() const { return top_ != nullptr; }

  uint8_t Kind(uintptr_t address) const {
    if (address >> kAddressBits) return kGcPageNone;
    const uint8_t* leaf = top_[address >> kLeafShift];
    return leaf ? leaf[(address >> 12) & (kLeafPages - 1)] : uint8_t(kGcPageNone);
  }
  // Sets n pages from first; false when a leaf cannot be made.
  bool Set(uintptr_t first, size_t n, uint8_t kind);

 private:
  static constexpr unsigned kAddressBits = 48;
  static constexpr unsigned kLeafShift = 32;
  static constexpr size_t kLeafPages = size_t(1) << (kLeafShift - 12);
  static constexpr size_t kTopEntries = size_t(1) << (kAddressBits - kLeafShift);
  uint8_t** top_;
};

}  // namespace vxm
