// BitmapFilter: the base of the filters a display object or a bitmap runs
// over its pixels, linked into a FilterList; the filter types and their
// script class names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class PixelSurface;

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

  // The rectangle the output covers when the input covers `in`. `bounds`
  // holds the object's own pixels (inner effects stay inside it); `unit` is
  // the length of one pixel in the rectangles' coordinates; `scale` maps the
  // filter's own lengths to target pixels. The three rectangles may alias.
  virtual void GetFilterRect(const SRect* bounds, const SRect* in, SRect* out, int unit,
                             const double scale[2]) const = 0;
  // Filters sourceRect of source into target (pixel coordinates of each).
  // The output for source position (x, y) of F = GetFilterRect(sourceRect)
  // lands at (x - F.xmin + targetRect.xmin + gx, y - F.ymin + targetRect.ymin
  // + gy), (gx, gy) being the outset. Source pixels outside bounds count as
  // transparent; target may be source. False when the surfaces' formats do
  // not suit the filter.
  virtual bool Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target, const SRect* targetRect,
                     const SRect* bounds, const double scale[2]) = 0;

  // How far the output reaches left of and above its input (both >= 0).
  SPoint Outset(const double scale[2]) const;

  BitmapFilter* next = nullptr;
  BitmapFilter* prev = nullptr;
};

}  // namespace vxm
