// CachedBitmap: the bitmap cache of one display object, a display surface of
// its own into which the object and its descendants are drawn. Here: the
// request flags that placements and scripts set, and the filter list.
#pragma once

#include <cstdint>

#include "render/display/display_surface.h"
#include "render/filters/filter_list.h"

namespace vxm {

// Request and build flags.
enum CacheFlags : uint32_t {
  kCacheAsBitmap = 0x02,
  kCacheOpaqueBackground = 0x04,
  kCacheScrollRect = 0x08,
  kCacheFilters = 0x10,
  kCacheRequestMask = 0x1E,
};

// State flags.
enum CacheStateFlags : uint32_t {
  kCacheAllocFailed = 0x02,
  kCacheFiltersChanged = 0x08,
  kCacheHadFilters = 0x10,
  kCacheRedraw = 0x20,
};

class CachedBitmap : public DisplaySurface {
 public:
  static void* operator new(size_t size) noexcept;  // untraced (MemAlloc); null without memory
  static void operator delete(void* pointer);

  CachedBitmap(RasterTables* tables, void* owner, void* player) : DisplaySurface(tables, owner, player) {}
  ~CachedBitmap() override { filters.Clear(); }

  bool IsRequested() const { return (requestedFlags & kCacheRequestMask) != 0; }
  bool IsBuilt() const { return (builtFlags & kCacheRequestMask) != 0; }

  uint32_t requestedFlags = 0;
  uint32_t builtFlags = 0;
  uint32_t stateFlags = 0;
  uint32_t opaqueColor = 0xFFFFFFFF;  // never set; else 0x00RRGGBB
  // The scroll rectangle in twips (kCacheScrollRect set).
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  int32_t scrollWidth = 0;
  int32_t scrollHeight = 0;
  SPoint origin{0, 0};  // content's top-left in the parent surface (raster units)
  FilterList filters;
};

}  // namespace vxm
