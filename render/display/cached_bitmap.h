// CachedBitmap: the bitmap cache of one display object, a display surface of
// its own into which the object and its descendants are drawn (in device
// pixels, transparent around them), run through the object's filters and
// drawn into the parent surface as a bitmap. Descendants invalidate
// rectangles of the cache; the cache passes them on to its parent surface,
// grown by the filters.
#pragma once

#include <cstdint>

#include "render/display/display_surface.h"
#include "render/filters/filter_list.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm {

struct EdgeOwner;
struct FillRecord;
struct LayerStack;
struct RasterEdge;
struct SColorTransform;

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
  // Largest side of a cache or of its filter output, in device pixels.
  static constexpr int32_t kMaxSide = 2880;

  static void* operator new(size_t size) noexcept;  // untraced (MemAlloc); null without memory
  static void operator delete(void* pointer);

  CachedBitmap(RasterTables* tables, void* owner, void* player);
  ~CachedBitmap() override;

  bool IsRequested() const { return (requestedFlags & kCacheRequestMask) != 0; }
  bool IsBuilt() const { return (builtFlags & kCacheRequestMask) != 0; }
  // Drawn through its pixels: cacheAsBitmap or filters asked for, and no
  // failed allocation.
  bool DrawsThroughPixels() const {
    return (requestedFlags & (kCacheAsBitmap | kCacheFilters)) != 0 && (stateFlags & kCacheAllocFailed) == 0 &&
           !oversize;
  }
  bool IsCache() const override { return true; }

  // Records the rectangle (parent-surface raster units) as dirty content and
  // passes it on to the parent surface grown by the filters; ignored while
  // the object itself is being moved (its whole output is repainted then).
  void InvalidateRect(const SRect& rect, bool grow) override;

  // rect grown by every filter (rect in units of `unit` per device pixel).
  void GrowByFilters(SRect* rect, int unit) const;
  // Content size wanted (device pixels) for content bounds in raster units
  // with factor f; the snapped origin (raster units) goes to *snapped.
  static void SnapContent(const SRect& bounds, int factor, SPoint* snapped, int32_t* width, int32_t* height);

  // Makes the content surface width x height in `format`, keeping one of
  // that format that is large enough and not more than a third too large in
  // area; true when it was (re)made, false on success without a change.
  // Sets *failed when memory ran out.
  bool EnsureContent(int32_t width, int32_t height, int format, bool* failed);
  // The format of an opaque cache copied 1:1 into a surface of
  // `targetFormat`: the target's own 16- or 32-bit format, else 32-bit
  // opaque.
  static int OpaqueFormat(int targetFormat);
  // The content is kept in an opaque format: only opaqueArea is shown.
  bool HasOpaqueContent() const { return content != nullptr && content->format != kFormat32Alpha; }
  // Clears the part (content pixels) to 0.
  void ClearContent(const SRect& part);
  // Runs the filter list over the content into the output surface; false
  // when the filters cannot run (then the content is drawn unfiltered).
  bool RunFilters();
  // With one filter whose last run covered the content at its present size
  // and scale: runs it again over the changed parts only (content pixels),
  // each writing the output area it reaches. False when the whole chain
  // must run instead.
  bool RerunFilter(const SRect* parts, int count);
  // The surface drawn into the parent (the output, else the content), its
  // size and where its top-left lies relative to the content's (pixels).
  PixelSurface* DrawnPixels(SPoint* offset) const;

  // Adds the drawn pixels to `raster` as a bitmap fill of a rectangle at
  // device pixel `at`, with the colour transform applied by the fill.
  void AddToRaster(RasterContext* raster, EdgeOwner* owner, const SPoint& at, const SColorTransform& transform,
                   FillRecord* clip, LayerStack* layers);
  // The drawn pixels can be composited 1:1 into the raster's target instead
  // of going through it as a bitmap fill: a target of 24 or 32 bits (of 16
  // bits too for opaque pixels), no clip, blend layer or colour transform to
  // apply.
  static bool CanBlitDirect(const RasterContext* raster, const SColorTransform& transform, const FillRecord* clip,
                            const LayerStack* layers, bool opaque = false);
  // Paints what the raster holds so far, then composites the drawn pixels
  // with their top-left at device pixel `at` into its target, within its
  // clip (and within opaqueArea for opaque content); what is added later
  // paints over them.
  void BlitTo(RasterContext* raster, const SPoint& at);
  // Frees the quad of the last AddToRaster (after the raster has painted).
  void FreeQuad();

  // The opaque background as a solid quad (corners in raster units of
  // `raster`), inside `clip`.
  void AddOpaqueQuad(RasterContext* raster, EdgeOwner* owner, const SPoint corners[4], FillRecord* clip,
                     LayerStack* layers);
  // The scroll rectangle's quad as a clip inside `clip`; the new clip level,
  // or `clip` when none could be made.
  FillRecord* AddScrollClip(RasterContext* raster, EdgeOwner* owner, const SPoint corners[4], FillRecord* clip);
  // Frees the quads of AddOpaqueQuad and AddScrollClip.
  void FreeAreaQuads();
  // The edges' allocator went away with its display list: the edges are
  // dropped without being returned.
  void ForgetEdges() {
    edgeOwner = nullptr;
    opaqueQuad_.owner = clipQuad_.owner = nullptr;
  }
  bool HasOpaqueBackground() const { return (requestedFlags & kCacheOpaqueBackground) != 0; }
  bool HasScrollRect() const { return (requestedFlags & kCacheScrollRect) != 0; }

  // Moves the content's pixels by (dx, dy) whole pixels in place; false
  // (nothing moved) when the shift is not smaller than the content.
  bool ShiftContent(int32_t dx, int32_t dy);
  // Scales the content's pixels in `parts` (content pixels) by the alpha of
  // the mask cache's drawn pixels over them: the content's top-left lies at
  // device pixel `at`, the mask's at `maskAt`; content outside the mask's
  // pixels is cleared. Without mask pixels everything in the parts clears.
  void ApplyMaskAlpha(const CachedBitmap* mask, const SPoint& maskAt, const SPoint& at, const SRect* parts, int count);
  // A new stamp for pixels drawn anew: never the same twice in a process.
  static uint64_t NextGeneration();
  // Frees the surfaces and the quad; the requests stay.
  void ReleaseContent();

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

  // --- drawing state ---
  PixelSurface* content = nullptr;  // format 8 (or opaque), at least contentWidth x contentHeight
  PixelSurface* output = nullptr;   // the filters' result, or null
  int32_t contentWidth = 0;
  int32_t contentHeight = 0;
  SPoint outputOffset{0, 0};  // output pixel (0, 0) stands for this content pixel
  int32_t filteredWidth = 0;  // the content size and filter scale of the output's last whole run
  int32_t filteredHeight = 0;
  double filteredScale[2] = {0.0, 0.0};
  SRect outputBounds;         // the output in the parent surface (raster units), as last invalidated
  SRect subtreeBounds;        // the object's and its descendants' bounds at the last update, less its translation
  SMatrix updateMatrix;       // the object's concatenated matrix at the last update
  bool updated = false;       // updateMatrix and subtreeBounds hold
  DisplaySurface* parentSurface = nullptr;
  EdgeOwner* edgeOwner = nullptr;
  double filterScale[2] = {1.0, 1.0};  // filter lengths to device pixels
  int32_t builtFactor = 0;
  int32_t builtMatrix[5] = {};  // a, b, c, d and mode the content was drawn with
  SPoint builtFraction{0, 0};   // translation minus origin the content was drawn with
  SRect builtScroll;            // the scroll rectangle (twips) the content was drawn with; empty for none
  uint64_t generation = 0;      // stamp of the drawn pixels' last change
  uint64_t maskGeneration = 0;  // the alpha mask's stamp and place the content was masked with; 0 when not masked
  SPoint maskPlace{0, 0};
  bool moving = false;          // the object itself is being updated: ignore its descendants' rectangles
  bool oversize = false;        // the output exceeds kMaxSide: drawn directly
  bool contentValid = false;
  SRect areaBounds;  // the background and scroll clip's area in the parent surface, as last invalidated
  // Opaque content: the background's area in device pixels of the parent
  // surface. The content reaches a pixel past it, which never shows.
  SRect opaqueArea;

 private:
  BitmapSurface view_;
  FillRecord* quadFill_ = nullptr;
  RasterEdge* quadEdges_ = nullptr;
  // One quad of the object's own area: a fill and its edges.
  struct AreaQuad {
    FillRecord* fill = nullptr;
    RasterEdge* edges = nullptr;
    EdgeOwner* owner = nullptr;
  };
  // A fresh quad of `kind` over the corners; false without memory.
  bool MakeAreaQuad(AreaQuad* quad, RasterContext* raster, EdgeOwner* owner, const SPoint corners[4], int kind);
  static void FreeAreaQuad(AreaQuad* quad);
  AreaQuad opaqueQuad_;
  AreaQuad clipQuad_;
};

}  // namespace vxm
