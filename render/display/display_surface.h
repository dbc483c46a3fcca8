// DisplaySurface: a render target (a raster context bound to a pixel
// surface) with its bounds and the dirty rectangles still to be repainted.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "render/display/dirty_rects.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/raster_context.h"

namespace vxm {

class DisplaySurface {
 public:
  // owner and player are the display list and player drawing here (opaque
  // to the renderer).
  DisplaySurface(RasterTables* tables, void* owner, void* player);
  virtual ~DisplaySurface();
  DisplaySurface(const DisplaySurface&) = delete;
  DisplaySurface& operator=(const DisplaySurface&) = delete;

  // Binds a pixel surface (or none); a borrowed one is never freed here.
  void BindPixels(PixelSurface* surface, bool borrowed);
  // {0, w * f, 0, h * f} of the bound pixels, else 2000 x 2000 scaled by f.
  void UpdateBounds();
  // Records a dirty rectangle (raster units); grow widens it by 2 f.
  virtual void InvalidateRect(const SRect& rect, bool grow);
  // A display object's bitmap cache (drawn into another surface).
  virtual bool IsCache() const { return false; }
  // One merge step over the dirty list; true when a pair was merged.
  bool MergeDirty(bool force);
  // Forgets the dirty list.
  void ClearDirty();

  void* owner;
  void* player;
  RasterContext raster;
  uint8_t surfaceBorrowed = 0;
  uint8_t valid = 1;
  PixelSurface* pixels = nullptr;
  uint32_t format = kFormatNone;
  SRect bounds;
  SRect dirtyUnion;
  int32_t dirtyCount = 0;
  int32_t dirtyAreas[DirtyRects::kMax] = {};
  SRect dirtyRects[DirtyRects::kMax];
  uint8_t rebuild = 1;
  uint8_t snapshot = 0;
};

}  // namespace vxm
