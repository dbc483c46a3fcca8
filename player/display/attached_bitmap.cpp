/*
 * Shows a BitmapData as a display object and draws bitmaps into other bitmaps. A character made
 * here holds a source with the data, and its object is shown in one of two ways: copied pixel for
 * pixel when the matrix allows it, or built as a rectangle outline with a bitmap fill. Both empty
 * the source's dirty area, which the notifier fills again when pixels change. Drawing into a
 * bitmap uses the same fill and outline, but with a raster context, edge owner and allocator that
 * live only for the call.
 */
#include "player/display/attached_bitmap.h"

#include <cmath>

#include "core/memory/fixed_allocator.h"
#include "core/memory/page_heap.h"
#include "render/raster/raster_edge.h"

#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/rect_outline.h"
#include "player/display/shape_render_build.h"
#include "player/display/render_state.h"
#include "player/movie/character.h"
#include "player/movie/shape_parser.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/display/cached_bitmap.h"
#include "render/display/edge_builder.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/bitmap_surface.h"
#include "render/pixels/surface_blit.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

// A change of a bitmap's pixels: the handles of attached bitmaps collect the
// area, and the object is drawn again from the pixels as they are then.
void NotifyBitmapUser(void* user, const SRect& changed) {
  auto* object = static_cast<DisplayObject*>(user);
  Character* c = object->character;
  if (c != nullptr && c->kind == kCharAttachedBitmap && c->attachedSource != nullptr)
    c->attachedSource->AddDirtyRect(changed);
  // BuildAttachedBitmap returns at once while renderRecords is set, so the old records must go
  // before the object can be built from the new pixels.
  object->FreeRenderData();
  object->Invalidate();
}

// The comma expression runs the installer during static initialisation; the true only gives the
// constant a value.
const bool kNotifierInstalled = (SetBitmapUserNotifier(&NotifyBitmapUser), true);

SRect TwipsOf(const BitmapSurface& view) {
  SRect r;
  // 20 twips to a pixel: a view of 100 by 50 gives 2000 by 1000.
  SRect::FromPoints(0, 0, view.width * 20, view.height * 20, &r);
  return r;
}

// Fills fill with view under matrix (twips of the bitmap to raster units).
bool SetUpBitmapFill(FillRecord* fill, BitmapSurface* view, const SMatrix& matrix, const SColorTransform& transform,
                     bool smoothing, int factor) {
  BitmapFillRecord* record = AllocBitmapFillRecord(fill);
  if (record == nullptr) return false;
  record->modeFlags = BitmapFillRecord::kClamped | (smoothing ? 0 : BitmapFillRecord::kNoSmoothing);
  record->bitmap = view;
  record->transform = transform;
  SMatrix toTwips;
  // Maps the view's pixels onto its twips, a scale of 20. The matrix leads on from twips to raster
  // units, and the fill needs the way back, from raster units to bitmap pixels.
  SMatrix::MapRectToRect(SRect{0, view->width, 0, view->height}, TwipsOf(*view), &toTwips, false);
  BitmapFillInverse(matrix, toTwips, factor, &record->matrix, true);
  // Transparent as soon as alpha can fall below opaque. The multiplier 256 means unchanged, so 255
  // already counts, while a positive alphaAdd cannot lower alpha and does not.
  fill->transparent = view->hasAlpha || transform.alphaMul < 256 || transform.alphaAdd < 0;
  return true;
}

// The matrix draws one bitmap pixel on one device pixel of factor f.
bool IsUnitScale(const SMatrix& m, int f) {
  if (!m.IsSimpleScale()) return false;
  // At factor 4 the unit is 0.2, as 20 twips times 0.2 make the 4 raster units of one device
  // pixel. A mirrored scale of -0.2 fails the test.
  const double unit = f * 0.05, tolerance = 10.0 / 65536.0;
  return std::fabs(m.GetA() - unit) <= tolerance && std::fabs(m.GetD() - unit) <= tolerance;
}

}  // namespace

Character* NewAttachedBitmapCharacter(Sprite* movie, BitmapData* data, int32_t pixelSnapping, bool smoothing) {
  (void)kNotifierInstalled;
  if (data == nullptr || !data->IsValid()) return nullptr;
  auto* c = new Character(movie, kAttachedBitmapId, kCharAttachedBitmap, 255);
  if (c == nullptr) return nullptr;
  c->flags |= kCharOwnedByObject;
  SRect::FromPoints(0, 0, data->width() * 20, data->height() * 20, &c->bounds);
  c->edgeBounds = c->bounds;
  c->attachedSource = new BitmapDataSource(data, nullptr);
  if (c->attachedSource == nullptr) {
    delete c;
    return nullptr;
  }
  c->attachedSource->pixelSnapping = pixelSnapping;
  c->attachedSource->smoothing = smoothing;
  return c;
}

BitmapData* AttachedBitmapOf(const Character* c) {
  if (c == nullptr || c->kind != kCharAttachedBitmap || c->attachedSource == nullptr) return nullptr;
  return c->attachedSource->data();
}

void DisplayObject::BuildAttachedBitmap(const RenderState& state) {
  Character* c = character;
  // Existing records are kept; FreeRenderData has to run before a rebuild.
  if (renderRecords != nullptr || c == nullptr || c->attachedSource == nullptr) return;
  BitmapSurface* view = c->attachedSource->View();
  c->attachedSource->dirty.SetEmpty();  // drawn whole from here
  if (view == nullptr) return;          // disposed: nothing to show
  RasterContext* raster = GetRasterContext();
  const bool mask = extras().clipDepth != 0;
  FillRecord* fill = NewObjectFill(raster, &renderRecords, mask);
  if (fill == nullptr) return;
  // A mask counts only by its outline, so it gets no bitmap fill.
  if (!mask && !SetUpBitmapFill(fill, view, state.matrix, state.colorTransform, c->attachedSource->smoothing,
                                raster != nullptr ? raster->factor : 1)) {
    return;
  }
  if (raster != nullptr && raster->surface != nullptr) fill->Prepare();
  BuildRectOutline(TwipsOf(*view), state.matrix, fill, &displayList->edgeOwner, &edgeList, nullptr);
}

// Returns 1 when the object is dealt with, even if nothing of it is visible, and 0 when it was not
// drawn here. The matrix in state may have been snapped even when the result is 0.
int DrawBitmapObjectDirect(DisplayObject* object, RasterContext* raster, RenderState* state, bool forced) {
  Character* c = object != nullptr ? object->character : nullptr;
  if (raster == nullptr || state == nullptr || c == nullptr || c->kind != kCharAttachedBitmap ||
      c->attachedSource == nullptr)
    return 0;
  const int f = raster->factor > 0 ? raster->factor : 1;
  const bool unit = IsUnitScale(state->matrix, f);
  if (f > 1) {
    const int32_t snapping = c->attachedSource->pixelSnapping;
    if (snapping == 1 || (snapping == 2 && unit)) {
      // Rounds to the nearest whole pixel by clearing the low bits, which needs a factor that is a
      // power of two. At factor 4, a tx of 9 becomes 8 and 10 becomes 12.
      const int32_t whole = ~int32_t(f - 1);
      state->matrix.tx = int32_t((int64_t(state->matrix.tx) + f / 2) & whole);
      state->matrix.ty = int32_t((int64_t(state->matrix.ty) + f / 2) & whole);
    } else if (snapping == 2) {
      // Snapping 2 holds only at unit scale; at any other scale the matrix stays as it was.
      return 0;
    }
  }
  // Only an origin on a pixel boundary can be copied. At factor 1 the mask is 0 and each position
  // passes.
  const bool wholePixels = (state->matrix.tx & (f - 1)) == 0 && (state->matrix.ty & (f - 1)) == 0;
  if (!unit || !wholePixels || forced || (object->flags & kObjScriptMask) != 0 || object->extras().clipDepth != 0 ||
      !CachedBitmap::CanBlitDirect(raster, state->colorTransform, nullptr, &state->layers))
    return 0;
  BitmapData* data = c->attachedSource->data();
  c->attachedSource->dirty.SetEmpty();  // shown whole from here
  if (data == nullptr || !data->IsValid()) return 1;
  const int64_t x = state->matrix.tx / f, y = state->matrix.ty / f;
  const SRect& units = raster->rasterClip;
  // Raster units to device pixels, with the upper edges rounded up so that a partly covered pixel
  // stays in: at factor 4, an xmax of 10 gives 3.
  const SRect clip = {int32_t(units.xmin / f), int32_t((int64_t(units.xmax) + f - 1) / f), int32_t(units.ymin / f),
                      int32_t((int64_t(units.ymax) + f - 1) / f)};
  SRect shown;
  SRect::Intersect({int32_t(x), int32_t(x + data->width()), int32_t(y), int32_t(y + data->height())}, clip, &shown);
  if (shown.IsEmpty() || shown.xmax <= shown.xmin || shown.ymax <= shown.ymin) return 1;
  // What lies under the bitmap is painted first.
  raster->Finish();
  raster->backgroundFromTarget = 1;
  // The visible part in the bitmap's own pixels: with x at -3 and shown starting at 0, copying
  // starts at column 3.
  const SRect source = {int32_t(shown.xmin - x), int32_t(shown.xmax - x), int32_t(shown.ymin - y),
                        int32_t(shown.ymax - y)};
  BlitConvert(data->surface(), raster->surface, source, {shown.xmin, shown.ymin}, nullptr, nullptr, false, nullptr);
  return 1;
}

void DrawBitmapInto(PixelSurface* target, BitmapSurface* view, const SMatrix& matrix, const SColorTransform& transform,
                    const SRect& clip, bool smoothing, int factor, uint32_t bitmapFlags) {
  if (target == nullptr || view == nullptr || view->width <= 0 || view->height <= 0) return;
  RasterContext raster;
  raster.BeginFrame(target, &clip, factor);
  raster.ResetBuckets();
  // Leaves before a fill or an edge has been allocated, so there is nothing to free.
  if (raster.rasterClip.IsEmpty()) return;
  raster.backgroundFromTarget = 1;  // over the pixels the bitmap holds
  raster.bitmapFlags = bitmapFlags;
  FillRecord* fill = NewFillRecord(&raster);
  if (fill == nullptr) return;
  EdgeOwner owner;
  owner.rasterFactor = raster.factor;
  FixedAllocator edges(ProcessPageHeap(), sizeof(RasterEdge));
  // The allocator is local, so the chain built from it must be freed before this function returns.
  owner.edgeAllocator = &edges;
  RasterEdge* chain = nullptr;
  if (SetUpBitmapFill(fill, view, matrix, transform, smoothing, raster.factor)) {
    fill->Prepare();
    BuildRectOutline(TwipsOf(*view), matrix, fill, &owner, &chain, nullptr);
    if (chain != nullptr) {
      // Adding the object only queues it; Finish paints it, and must do so before the chain and
      // the fill are freed below.
      raster.AddObject(chain, fill, nullptr, nullptr);
      raster.Finish();
    }
  }
  if (chain != nullptr) FreeEdgeChain(&owner, chain);
  FreeFillChain(fill);
}

void DrawBitmapData(BitmapData* bitmap, BitmapData* source, const SMatrix& matrix, const SColorTransform& transform,
                    const SRect& clip, bool smoothing, int factor, uint32_t bitmapFlags) {
  if (bitmap == nullptr || source == nullptr || !bitmap->IsValid() || !source->IsValid()) return;
  BitmapSurface view;
  view.InitView(source->surface(), source->width(), source->height());
  // The drawn area in pixels: the source's corners through the matrix.
  SRect area;
  SMatrix::TransformRect(matrix, TwipsOf(view), &area);
  const int f = factor > 0 ? factor : 1;
  SRect pixels;
  // The margin makes up for division that cuts toward zero: at factor 4, -5 gives -1 although the
  // area reaches into pixel -2, and 41 gives 10 although pixel 10 is touched.
  SRect::FromPoints(area.xmin / f - 1, area.ymin / f - 1, area.xmax / f + 2, area.ymax / f + 2, &pixels);
  SRect::Intersect(pixels, clip, &pixels);
  // A bitmap drawn into itself reads a copy of its pixels.
  BitmapData* copy = source == bitmap ? BitmapData::Clone(nullptr, *source) : nullptr;
  // Without the copy, pixels already drawn would be read again as source.
  if (copy != nullptr && copy->IsValid()) view.InitView(copy->surface(), copy->width(), copy->height());
  DrawBitmapInto(bitmap->surface(), &view, matrix, transform, clip, smoothing, factor, bitmapFlags);
  if (copy != nullptr) copy->Release(nullptr);
  // Comes last because users redraw from the pixels as they are then; it reports the padded area
  // within the clip, which may be larger than what changed.
  bitmap->NotifyUsers(pixels);
}

}  // namespace vxm
