/*
 * Keeps an object's pixels in `content`, derives a filtered copy in `output`, and puts one of them
 * into a raster as a bitmap-filled rectangle (AddToRaster) or by a direct copy (BlitTo).
 * EnsureContent sizes the surface, RunFilters or RerunFilter updates the output, and DrawnPixels
 * picks the output whenever there is one. The content surface may be larger than asked for, so
 * contentWidth and contentHeight say how much of it counts. Fills and edges handed to a raster
 * stay owned here and must outlive its painting.
 */
#include "render/display/cached_bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "render/display/edge_builder.h"
#include "render/filters/filter_pixels.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/pixel_conversions.h"
#include "render/pixels/surface_blit.h"
#include "render/raster/color_transform.h"
#include "render/raster/fill_record.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_edge.h"

namespace vxm {


// The raster context inside wants its cache-line alignment, which the pools
// do not give: take one alignment more and keep the block's start in the
// word just below the object.
void* CachedBitmap::operator new(size_t size) noexcept {
  constexpr size_t kAlign = alignof(CachedBitmap);
  void* block = MemAlloc(size + kAlign + sizeof(void*));
  if (block == nullptr) return nullptr;
  // Adding the pointer's size before rounding leaves room for the word below even when the block
  // is already aligned. With 8-byte pointers, a block at 0x1008 and an alignment of 64, the object
  // lands at 0x1040 and the start is kept at 0x1038.
  const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + sizeof(void*) + kAlign - 1) & ~uintptr_t(kAlign - 1);
  reinterpret_cast<void**>(at)[-1] = block;
  return reinterpret_cast<void*>(at);
}

// Frees the start stored by operator new, so only pointers that came from there may be passed.
void CachedBitmap::operator delete(void* pointer) {
  if (pointer != nullptr) MemFree(static_cast<void**>(pointer)[-1]);
}

CachedBitmap::CachedBitmap(RasterTables* tables, void* owner, void* player) : DisplaySurface(tables, owner, player) {
  bounds.SetHuge();  // descendants' rectangles are kept as given
}

CachedBitmap::~CachedBitmap() {
  ReleaseContent();
  FreeAreaQuads();
  filters.Clear();
}

// The cache records the plain rectangle while the parent gets a grown copy, because a filter such
// as a blur carries a changed pixel beyond it and those parent pixels need repainting too.
void CachedBitmap::InvalidateRect(const SRect& rect, bool grow) {
  if (moving || rect.IsEmpty()) return;
  bounds.SetHuge();
  DisplaySurface::InvalidateRect(rect, grow);
  if (parentSurface == nullptr) return;
  SRect outer = rect;
  GrowByFilters(&outer, raster.factor);
  parentSurface->InvalidateRect(outer, grow);
}

void CachedBitmap::GrowByFilters(SRect* rect, int unit) const {
  for (const BitmapFilter* f = filters.head; f != nullptr && !rect->IsEmpty(); f = f->next) {
    SRect grown;
    f->GetFilterRect(nullptr, rect, &grown, unit, filterScale);
    *rect = grown;
  }
}

// The origin is rounded down, also below zero, where plain division would round up and cut off the
// left edge. With factor 4 and x from -5 to 10, the origin is -8 and the width (18 + 3) / 4 + 1 =
// 6 pixels. Sizes are capped at one past kMaxSide, so they fit 32 bits and still compare as too
// large.
void CachedBitmap::SnapContent(const SRect& b, int factor, SPoint* snapped, int32_t* width, int32_t* height) {
  const int64_t f = factor > 0 ? factor : 1;
  auto floorTo = [f](int64_t v) { return (v >= 0 ? v / f : -((-v + f - 1) / f)) * f; };
  const int64_t x0 = floorTo(b.xmin), y0 = floorTo(b.ymin);
  snapped->x = int32_t(x0);
  snapped->y = int32_t(y0);
  const int64_t w = (int64_t(b.xmax) - x0 + f - 1) / f + 1, h = (int64_t(b.ymax) - y0 + f - 1) / f + 1;
  *width = int32_t(w > kMaxSide + 1 ? kMaxSide + 1 : w);
  *height = int32_t(h > kMaxSide + 1 ? kMaxSide + 1 : h);
}

// A reused surface keeps its old pixels. Failure also returns true, so *failed has to be read as
// well; content is then null although contentWidth and contentHeight hold the requested size.
bool CachedBitmap::EnsureContent(int32_t width, int32_t height, int format, bool* failed) {
  *failed = false;
  // For a 100 x 100 request, a surface of 115 x 115 is kept (39675 <= 40000), while one of 116 x
  // 116 (40368) is replaced.
  const bool fits = content != nullptr && content->bits != nullptr && content->format == format &&
                    content->width >= width && content->height >= height &&
                    int64_t(content->width) * content->height * 3 <= int64_t(width) * height * 4;
  contentWidth = width;
  contentHeight = height;
  if (fits) return false;
  delete content;
  content = new (std::nothrow) PixelSurface(width, height, format);
  if (content == nullptr || content->bits == nullptr) {
    delete content;
    content = nullptr;
    *failed = true;
  }
  return true;
}

int CachedBitmap::OpaqueFormat(int targetFormat) {
  return targetFormat == kFormat555 || targetFormat == kFormat565 || targetFormat == kFormat32 ? targetFormat
                                                                                                : int(kFormat32);
}

void CachedBitmap::ClearContent(const SRect& part) {
  if (content == nullptr || content->bits == nullptr) return;
  SRect r;
  // Clipping goes by the surface's real size, so spare rows and columns can be cleared too. SRect
  // values are ordered xmin, xmax, ymin, ymax.
  SRect::Intersect(part, {0, content->width, 0, content->height}, &r);
  if (r.IsEmpty() || r.xmax <= r.xmin || r.ymax <= r.ymin) return;
  const size_t bytes = size_t(BytesPerPixel(*content));
  for (int32_t y = r.ymin; y < r.ymax; ++y)
    std::memset(PixelAddress(*content, r.xmin, y), 0, size_t(r.xmax - r.xmin) * bytes);
}

// Intermediate surfaces are freed once the next filter has succeeded, but content itself is never
// deleted here. A filter that fails is skipped and the following one reads the last good result,
// so false means that no output was produced.
bool CachedBitmap::RunFilters() {
  delete output;
  output = nullptr;
  outputOffset = {0, 0};
  if (filters.count == 0 || content == nullptr) return false;
  // Each filter reads the whole of what the previous one wrote.
  PixelSurface* current = content;
  SRect currentRect = {0, contentWidth, 0, contentHeight};
  SPoint offset{0, 0};
  for (BitmapFilter* f = filters.head; f != nullptr; f = f->next) {
    SRect out;
    f->GetFilterRect(&currentRect, &currentRect, &out, 1, filterScale);
    if (out.IsEmpty() || out.Width() > kMaxSide || out.Height() > kMaxSide || out.Width() <= 0 || out.Height() <= 0) {
      continue;  // grows past the limit: left out
    }
    auto* next = new (std::nothrow) PixelSurface(int32_t(out.Width()), int32_t(out.Height()), kFormat32Alpha);
    if (next == nullptr || next->bits == nullptr) {
      delete next;
      continue;
    }
    if (!f->Apply(current, &currentRect, next, &out, &currentRect, filterScale)) {
      delete next;
      continue;
    }
    const SPoint outset = f->Outset(filterScale);
    // Outsets add up along the chain: (4, 4) and then (2, 3) give an offset of (-6, -7), so the
    // output starts 6 pixels left of the content and 7 above it.
    offset.x -= outset.x;
    offset.y -= outset.y;
    if (current != content) delete current;
    current = next;
    currentRect = {0, next->width, 0, next->height};
  }
  if (current == content) return false;
  output = current;
  outputOffset = offset;
  filteredWidth = contentWidth;
  filteredHeight = contentHeight;
  filteredScale[0] = filterScale[0];
  filteredScale[1] = filterScale[1];
  return true;
}

// After a false return some parts may already be rewritten, so the caller has to follow with
// RunFilters, which replaces the output. Parts outside the content are skipped, and true is
// returned even if none remain.
bool CachedBitmap::RerunFilter(const SRect* parts, int count) {
  BitmapFilter* f = filters.head;
  // The shadow family's alpha plane is cut to what a run asks for; run over
  // a part, its blur meets the plane's edge inside the object. Those run
  // whole.
  const int32_t type = f != nullptr ? f->GetType() : -1;
  const bool partial = type == kFilterBlur || type == kFilterConvolution || type == kFilterColorMatrix;
  if (!partial || filters.count != 1 || output == nullptr || content == nullptr ||
      filteredWidth != contentWidth || filteredHeight != contentHeight || filteredScale[0] != filterScale[0] ||
      filteredScale[1] != filterScale[1]) {
    return false;
  }
  const SRect whole = {0, contentWidth, 0, contentHeight};
  for (int i = 0; i < count; ++i) {
    SRect part;
    SRect::Intersect(parts[i], whole, &part);
    if (part.IsEmpty() || part.Width() <= 0 || part.Height() <= 0) continue;
    // The output area the part reaches, in the content's coordinates as the
    // whole run placed it (output pixel = content pixel - outputOffset).
    SRect reached;
    f->GetFilterRect(&whole, &part, &reached, 1, filterScale);
    if (!f->Apply(content, &part, output, &reached, &whole, filterScale)) return false;
  }
  return true;
}

PixelSurface* CachedBitmap::DrawnPixels(SPoint* offset) const {
  if (output != nullptr) {
    *offset = outputOffset;
    return output;
  }
  *offset = {0, 0};
  return content;
}

// The raster is handed pointers to the quad, whose fill reads the pixels through view_, so both
// the quad and the surfaces must stay until it has painted. A failure on the way frees the quad
// and adds nothing.
void CachedBitmap::AddToRaster(RasterContext* r, EdgeOwner* owner, const SPoint& at, const SColorTransform& transform,
                               FillRecord* clip, LayerStack* layers) {
  FreeQuad();
  SPoint ignored;
  PixelSurface* pixels = DrawnPixels(&ignored);
  if (pixels == nullptr || pixels->bits == nullptr || r == nullptr || owner == nullptr) return;
  const int32_t width = output != nullptr ? output->width : contentWidth;
  const int32_t height = output != nullptr ? output->height : contentHeight;
  view_.InitView(pixels, width, height);
  quadFill_ = new (std::nothrow) FillRecord(r);
  if (quadFill_ == nullptr) return;
  BitmapFillRecord* record = AllocBitmapFillRecord(quadFill_);
  if (record == nullptr) {
    FreeQuad();
    return;
  }
  // Device pixels map 1:1 onto the bitmap, its top-left at `at`.
  record->modeFlags = BitmapFillRecord::kClamped | BitmapFillRecord::kNoSmoothing;
  record->bitmap = &view_;
  record->transform = transform;
  SMatrix::SetIdentity(&record->matrix, false);
  // The matrix leads from device pixels back to bitmap pixels in 16.16: at.x = 10 gives tx =
  // -655360, so device column 10 reads bitmap column 0.
  record->matrix.tx = int32_t(-int64_t(at.x) * 65536);
  record->matrix.ty = int32_t(-int64_t(at.y) * 65536);
  quadFill_->transparent = 1;
  if (r->surface != nullptr) quadFill_->Prepare();
  SRect units = {at.x, at.x + width, at.y, at.y + height};
  r->ScaleRect(&units);
  edgeOwner = owner;
  quadEdges_ = BuildRectSides(owner, quadFill_, units);
  if (quadEdges_ == nullptr) {
    FreeQuad();
    return;
  }
  r->AddObject(quadEdges_, quadFill_, clip, layers);
}

bool CachedBitmap::CanBlitDirect(const RasterContext* r, const SColorTransform& transform, const FillRecord* clip,
                                 const LayerStack* layers, bool opaque) {
  if (r == nullptr || r->surface == nullptr || r->surface->bits == nullptr || clip != nullptr ||
      (layers != nullptr && layers->count > 0)) {
    return false;
  }
  const int format = r->surface->format;
  const bool sixteen = format == kFormat555 || format == kFormat565;
  if (format != kFormat24 && format != kFormat32 && format != kFormat32Alpha && !(opaque && sixteen)) return false;
  // The flags are worked out afresh on a copy, so the caller's possibly stale flags do not decide
  // the path.
  SColorTransform t = transform;
  t.Classify();
  return t.flags == 0;
}

// Needs a raster with a target surface, which CanBlitDirect checks beforehand.
void CachedBitmap::BlitTo(RasterContext* r, const SPoint& at) {
  FreeQuad();
  SPoint ignored;
  PixelSurface* pixels = DrawnPixels(&ignored);
  if (pixels == nullptr || pixels->bits == nullptr || r->rasterClip.IsEmpty()) return;
  const int64_t f = r->factor > 0 ? r->factor : 1;
  const int32_t width = output != nullptr ? output->width : contentWidth;
  const int32_t height = output != nullptr ? output->height : contentHeight;
  // Converts the clip to whole pixels, widened to take in partly covered ones: with factor 4, 6 to
  // 13 becomes 1 to 4, the end excluded.
  const SRect clip = {int32_t(r->rasterClip.xmin / f), int32_t((r->rasterClip.xmax + f - 1) / f),
                      int32_t(r->rasterClip.ymin / f), int32_t((r->rasterClip.ymax + f - 1) / f)};
  SRect shown;
  SRect::Intersect({at.x, int32_t(int64_t(at.x) + width), at.y, int32_t(int64_t(at.y) + height)}, clip, &shown);
  if (HasOpaqueContent() && output == nullptr) SRect::Intersect(SRect(shown), opaqueArea, &shown);
  // Returning before Finish leaves the raster's pending objects unpainted when there is nothing to
  // copy.
  if (shown.IsEmpty() || shown.xmax <= shown.xmin || shown.ymax <= shown.ymin) return;
  // What lies under the pixels is painted first.
  r->Finish();
  r->backgroundFromTarget = 1;
  const SRect source = {shown.xmin - at.x, shown.xmax - at.x, shown.ymin - at.y, shown.ymax - at.y};
  BlitConvert(pixels, r->surface, source, {shown.xmin, shown.ymin}, nullptr, nullptr, false, nullptr);
}

// Edges are returned only while edgeOwner is set; after ForgetEdges the chain is just dropped.
// Both pointers end up null, so a second call does nothing.
void CachedBitmap::FreeQuad() {
  if (quadEdges_ != nullptr && edgeOwner != nullptr) FreeEdgeChain(edgeOwner, quadEdges_);
  quadEdges_ = nullptr;
  if (quadFill_ != nullptr) {
    quadFill_->Release();
    delete quadFill_;
  }
  quadFill_ = nullptr;
}

// Empties the quad first, so its previous fill and edges are not leaked, and leaves it empty on
// failure. A solid quad takes opaqueColor with full alpha: 0x00FF8000 becomes 255, 128, 0, 255.
bool CachedBitmap::MakeAreaQuad(AreaQuad* quad, RasterContext* r, EdgeOwner* owner, const SPoint corners[4],
                                int kind) {
  FreeAreaQuad(quad);
  if (r == nullptr || owner == nullptr) return false;
  quad->fill = new (std::nothrow) FillRecord(r);
  if (quad->fill == nullptr) return false;
  FillRecord* fill = quad->fill;
  if (kind == kFillSolid) {
    fill->AllocKindData(kFillSolid);
    fill->colour = LaneColor::Make(opaqueColor >> 16 & 0xFF, opaqueColor >> 8 & 0xFF, opaqueColor & 0xFF, 255);
  } else {
    fill->kind = uint8_t(kind);
    fill->transparent = 1;
  }
  if (r->surface != nullptr) fill->Prepare();
  quad->owner = owner;
  quad->edges = BuildQuadEdges(owner, fill, corners);
  if (quad->edges == nullptr) {
    FreeAreaQuad(quad);
    return false;
  }
  return true;
}

void CachedBitmap::FreeAreaQuad(AreaQuad* quad) {
  if (quad->edges != nullptr && quad->owner != nullptr) FreeEdgeChain(quad->owner, quad->edges);
  quad->edges = nullptr;
  if (quad->fill != nullptr) {
    quad->fill->Release();
    delete quad->fill;
  }
  quad->fill = nullptr;
}

void CachedBitmap::AddOpaqueQuad(RasterContext* r, EdgeOwner* owner, const SPoint corners[4], FillRecord* clip,
                                 LayerStack* layers) {
  if (MakeAreaQuad(&opaqueQuad_, r, owner, corners, kFillSolid)) r->AddObject(opaqueQuad_.edges, opaqueQuad_.fill, clip, layers);
}

// Objects to be clipped must be added with the returned fill as their clip. It belongs to
// clipQuad_ and lasts until the next AddScrollClip or FreeAreaQuads. An outer clip is chained
// behind it; without one, kClipMaskChainEnd ends the chain.
FillRecord* CachedBitmap::AddScrollClip(RasterContext* r, EdgeOwner* owner, const SPoint corners[4],
                                        FillRecord* clip) {
  if (!MakeAreaQuad(&clipQuad_, r, owner, corners, kFillClipMask)) return clip;
  r->AddObject(clipQuad_.edges, clipQuad_.fill, clip != nullptr ? clip : kClipMaskChainEnd, nullptr);
  return clipQuad_.fill;
}

void CachedBitmap::FreeAreaQuads() {
  FreeAreaQuad(&opaqueQuad_);
  FreeAreaQuad(&clipQuad_);
}

// With a width of 10 and dx = 3, columns 0 to 6 land on 3 to 9. The uncovered strip keeps its old
// pixels, so the caller has to draw it again.
bool CachedBitmap::ShiftContent(int32_t dx, int32_t dy) {
  const int32_t w = contentWidth, h = contentHeight;
  const int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  if (content == nullptr || content->bits == nullptr || ax >= w || ay >= h) return false;
  const size_t bytes = size_t(BytesPerPixel(*content));
  const size_t rowBytes = size_t(content->rowBytes), moved = size_t(w - ax) * bytes;
  const int32_t fromX = dx < 0 ? ax : 0, toX = dx > 0 ? ax : 0;
  // Rows in the order that never overwrites a row still to be read.
  for (int32_t i = 0; i < h - ay; ++i) {
    // With 5 rows and dy = 2, row 2 goes to 4, then 1 to 3, then 0 to 2; working top down would
    // overwrite row 2 before it is read. When dy is 0, memmove handles the overlap within a row.
    const int32_t to = dy > 0 ? h - 1 - i : i;
    const int32_t from = to - dy;
    std::memmove(content->bits + size_t(to) * rowBytes + size_t(toX) * bytes,
                 content->bits + size_t(from) * rowBytes + size_t(fromX) * bytes, moved);
  }
  return true;
}

// Counting starts at 1, which leaves 0 free to mean "not masked" in maskGeneration.
uint64_t CachedBitmap::NextGeneration() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

// Pixels are handled as 4-byte values, so the content needs a 32-bit format. The parts must not
// overlap, since a pixel lying in two of them would be scaled by the mask twice. A mask surface
// without alpha counts as no mask.
void CachedBitmap::ApplyMaskAlpha(const CachedBitmap* mask, const SPoint& maskAt, const SPoint& at,
                                  const SRect* parts, int count) {
  if (content == nullptr || content->bits == nullptr) return;
  SPoint ignored;
  const PixelSurface* maskPixels = mask != nullptr ? mask->DrawnPixels(&ignored) : nullptr;
  const bool usable = maskPixels != nullptr && maskPixels->bits != nullptr && maskPixels->format == kFormat32Alpha;
  const int64_t maskWidth = usable ? (mask->output != nullptr ? mask->output->width : mask->contentWidth) : 0;
  const int64_t maskHeight = usable ? (mask->output != nullptr ? mask->output->height : mask->contentHeight) : 0;
  const SRect whole = {0, contentWidth, 0, contentHeight};
  for (int i = 0; i < count; ++i) {
    SRect part;
    SRect::Intersect(parts[i], whole, &part);
    if (part.IsEmpty() || part.xmax <= part.xmin || part.ymax <= part.ymin) continue;
    // The part's columns over the mask's pixels, in content pixels.
    const int64_t dx = int64_t(at.x) - maskAt.x, dy = int64_t(at.y) - maskAt.y;
    // Content column x lies over mask column x + dx. With at.x = 100, maskAt.x = 110 and a mask 50
    // wide, dx is -10 and content columns 10 to 59 are covered; the rest of the part is cleared.
    const int64_t x0 = std::max<int64_t>(part.xmin, -dx), x1 = std::min<int64_t>(part.xmax, maskWidth - dx);
    for (int32_t y = part.ymin; y < part.ymax; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(content->bits + size_t(y) * size_t(content->rowBytes));
      const int64_t my = y + dy;
      if (!usable || my < 0 || my >= maskHeight || x0 >= x1) {
        std::memset(row + part.xmin, 0, size_t(part.xmax - part.xmin) * 4);
        continue;
      }
      const auto* maskRow = reinterpret_cast<const uint32_t*>(maskPixels->bits + size_t(my) * size_t(maskPixels->rowBytes));
      std::memset(row + part.xmin, 0, size_t(x0 - part.xmin) * 4);
      MultiplyByMaskAlpha(row + x0, maskRow + (x0 + dx), int(x1 - x0));
      std::memset(row + x1, 0, size_t(part.xmax - x1) * 4);
    }
  }
}

// The quad goes first because its fill refers to the surfaces through view_. The recorded filter
// size can stay, since a null output already makes RerunFilter refuse.
void CachedBitmap::ReleaseContent() {
  FreeQuad();
  delete content;
  delete output;
  content = output = nullptr;
  contentWidth = contentHeight = 0;
  contentValid = false;
  opaqueArea.SetEmpty();
  builtScroll.SetEmpty();
  maskGeneration = 0;
  outputBounds.SetEmpty();
  subtreeBounds.SetEmpty();
  updated = false;
  // From here on IsBuilt answers from the requests, even though no pixels exist.
  builtFlags = requestedFlags;
}

}  // namespace vxm
