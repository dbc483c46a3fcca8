/*
 * Tracks which parts of a render target need repainting and decides who frees its pixels. Binding
 * pixels recomputes the bounds, and InvalidateRect clips every request to them, so the bounds must
 * be current before anything is invalidated.
 */
#include "render/display/display_surface.h"

namespace vxm {

DisplaySurface::DisplaySurface(RasterTables* tables, void* o, void* p) : owner(o), player(p), raster(tables) {
  UpdateBounds();
}

DisplaySurface::~DisplaySurface() {
  if (pixels && !surfaceBorrowed) delete pixels;
}

void DisplaySurface::BindPixels(PixelSurface* surface, bool borrowed) {
  // Binding the same surface again must not free it, since the pointer is stored again just below.
  if (pixels && pixels != surface && !surfaceBorrowed) delete pixels;
  pixels = surface;
  surfaceBorrowed = borrowed ? 1 : 0;
  format = surface ? uint32_t(surface->format) : uint32_t(kFormatNone);
  UpdateBounds();
}

void DisplaySurface::UpdateBounds() {
  const int f = raster.factor;
  const bool hasPixels = pixels && pixels->bits;
  const int w = hasPixels ? pixels->width : 2000, h = hasPixels ? pixels->height : 2000;
  bounds = SRect{0, w * f, 0, h * f};
}

void DisplaySurface::InvalidateRect(const SRect& rect, bool grow) {
  if (!valid || snapshot) return;
  SRect r = rect;
  if (grow) SRect::Inset(-2 * raster.factor, &r);
  if (r.IsEmpty()) return;
  // Touching counts: only a rectangle wholly apart is ignored.
  if (r.xmin > bounds.xmax || r.xmax < bounds.xmin || r.ymin > bounds.ymax || r.ymax < bounds.ymin) return;
  SRect clipped;
  SRect::Intersect(bounds, r, &clipped);
  if (clipped.IsEmpty()) return;
  dirtyRects[dirtyCount] = clipped;
  SRect::Union(dirtyUnion, clipped, &dirtyUnion);
  dirtyAreas[dirtyCount] = DirtyRects::Area(clipped);
  ++dirtyCount;
  // The fourth entry forces a merge, so a slot is free for the next write. With fewer entries a
  // pair is merged only if that saves area.
  DirtyRects::MergeCheapestPair(dirtyCount == DirtyRects::kMax, &dirtyCount, dirtyRects, dirtyAreas);
}

bool DisplaySurface::MergeDirty(bool force) {
  return DirtyRects::MergeCheapestPair(force, &dirtyCount, dirtyRects, dirtyAreas) != 0;
}

void DisplaySurface::ClearDirty() {
  dirtyUnion.SetEmpty();
  dirtyCount = 0;
}

}  // namespace vxm
