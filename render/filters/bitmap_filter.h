// BitmapFilter: the base of the filters a display object or a bitmap runs
// over its pixels, linked into a FilterList; the filter types and their
// script class names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

enum FilterType : int32_t {
  kFilterDropShadow = 0,
  kFilterBlur = 1,
  kFilterGlow = 2,
  kFilterBevel = 3,
  kFilterGradientGlow = 4,
  kFilterConvolution = 5,
  kFilterColorMatrix = 6,
  kFilterGradientBevel = 7,
  kFilterDisplacementMap = 8,
  kFilterTypeCount = 9,
};

// Script class name of a type ("" for an unknown type).
const char* FilterClassName(int32_t type);

class BitmapFilter {
 public:
  virtual ~BitmapFilter() = default;

  static void* operator new(size_t size) noexcept;  // MemAlloc; null when out of memory
  static void operator delete(void* pointer);

  virtual int32_t GetType() const = 0;
  const char* GetClassName() const { return FilterClassName(GetType()); }
  // A new filter with every field copied and no links; null without memory.
  virtual BitmapFilter* Clone() const = 0;
  // Same type and every defining field equal.
  virtual bool Equals(const BitmapFilter& other) const = 0;

  BitmapFilter* next = nullptr;
  BitmapFilter* prev = nullptr;
};

}  // namespace vxm
