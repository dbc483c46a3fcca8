#include "player/display/bitmap_object_drawing.h"

#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/display/render_state.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/security/movie_security.h"
#include "player/timeline/timeline_thread.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/display/cached_bitmap.h"
#include "render/display/display_surface.h"
#include "render/raster/raster_context.h"

namespace vxm {

int64_t CheckDrawAccess(PlayerCore& player, const SecurityContext* caller, DisplayObject* object) {
  int64_t count = 0;
  WalkStack<DisplayObject*> stack;
  DisplayObject** first = stack.Push();
  if (first == nullptr) return -1;
  *first = object;
  while (!stack.empty()) {
    DisplayObject* o = stack.Top();
    stack.Pop();
    if (o->timeline != nullptr && o->timeline->movie != nullptr && caller != nullptr &&
        !CanAccessContext(static_cast<Player&>(player), caller, &o->timeline->movie->security, false))
      return -1;
    ++count;
    for (DisplayObject* child = o->firstChild; child != nullptr; child = child->next) {
      DisplayObject** next = stack.Push();
      if (next == nullptr) return -1;  // refused rather than drawn unchecked
      *next = child;
    }
  }
  return count;
}

namespace {

// What the draw's own update walk changes of one object of the drawn
// subtree, kept to be put back for the stage.
struct CacheStateRecord {
  DisplayObject* object;
  SRect bounds;
  uint32_t flags;
  DisplaySurface* surface;
  // The cache's placement in the surface it is drawn into.
  bool cached;
  DisplaySurface* parentSurface;
  SPoint origin;
  SRect outputBounds, subtreeBounds, areaBounds;
  SMatrix updateMatrix;
  bool updated, oversize;
};

// One record per object of the subtree, the object first; false without
// memory (records already taken stay listed).
bool SaveCacheState(DisplayObject* object, WalkStack<CacheStateRecord>* records) {
  WalkStack<DisplayObject*> stack;
  DisplayObject** top = stack.Push();
  if (top == nullptr) return false;
  *top = object;
  while (!stack.empty()) {
    DisplayObject* o = stack.Top();
    stack.Pop();
    CacheStateRecord* r = records->Push();
    if (r == nullptr) return false;
    const CachedBitmap* cache = o->extras().cacheSurface;
    *r = {o, o->bounds, o->flags, o->surface, cache != nullptr, nullptr, {0, 0}, {}, {}, {}, {}, false, false};
    if (cache != nullptr) {
      r->parentSurface = cache->parentSurface;
      r->origin = cache->origin;
      r->outputBounds = cache->outputBounds;
      r->subtreeBounds = cache->subtreeBounds;
      r->areaBounds = cache->areaBounds;
      r->updateMatrix = cache->updateMatrix;
      r->updated = cache->updated;
      r->oversize = cache->oversize;
    }
    for (DisplayObject* child = o->firstChild; child != nullptr; child = child->next) {
      DisplayObject** next = stack.Push();
      if (next == nullptr) return false;
      *next = child;
    }
  }
  return true;
}

// Puts the records back; every cache of the subtree holds the draw's
// pixels now and is drawn again for the stage.
void RestoreCacheState(WalkStack<CacheStateRecord>& records) {
  for (size_t i = 0; i < records.count(); ++i) {
    const CacheStateRecord& r = records.At(i);
    DisplayObject* o = r.object;
    o->bounds = r.bounds;
    o->flags = r.flags;
    o->surface = r.surface;
    CachedBitmap* cache = o->extras().cacheSurface;
    if (cache == nullptr || !r.cached) continue;
    cache->parentSurface = r.parentSurface;
    cache->origin = r.origin;
    cache->outputBounds = r.outputBounds;
    cache->subtreeBounds = r.subtreeBounds;
    cache->areaBounds = r.areaBounds;
    cache->updateMatrix = r.updateMatrix;
    cache->updated = r.updated;
    if (cache->oversize != r.oversize) cache->ReleaseContent();
    cache->oversize = r.oversize;
    cache->ClearDirty();
    cache->stateFlags |= kCacheRedraw;
    o->Invalidate();
  }
}

}  // namespace

int DrawDisplayObjectInto(PlayerCore& player, BitmapData* bitmap, DisplayObject* object, const SMatrix& matrix,
                          const SColorTransform& transform, uint8_t blendMode, const SRect& clip) {
  if (bitmap == nullptr || !bitmap->IsValid() || object == nullptr || object->displayList == nullptr ||
      object->displayList->stage == nullptr)
    return 0;
  if (CheckDrawAccess(player, player.currentContext, object) < 0) return -5;
  DisplayList& list = *object->displayList;
  DisplaySurface& stage = *list.stage;
  // The object's own placement is set aside: only the given matrix counts.
  const SMatrix savedMatrix = object->matrix;
  const SColorTransform savedTransform = object->extras().colorTransform;
  const uint8_t savedBlend = object->extras().blendMode;
  const uint32_t savedFlags = object->flags;
  SMatrix::SetIdentity(&object->matrix, object->Version8Rules());
  SColorTransform identity;
  identity.SetIdentity();
  object->SetColorTransform(identity);
  object->SetBlendMode(blendMode);
  object->flags |= kObjVisible;

  SRect bounds;
  SMatrix none;
  SMatrix::SetIdentity(&none, true);
  object->GetBoundsRecursive(none, &bounds, true, false);
  const int factor = list.raster != nullptr && RasterContext::IsSupportedFactor(list.raster->factor) ? list.raster->factor : 1;
  WalkStack<CacheStateRecord> records;
  const bool saved = SaveCacheState(object, &records);
  if (saved && !bounds.IsEmpty()) {
    // Render data built for the stage does not fit this matrix: the
    // subtree is built again for the draw and once more for the stage.
    object->FreeRenderDataTree();
    // The stage holds still: nothing the draw does repaints it, and its
    // device scale counts as one.
    stage.snapshot = 1;
    // The object stands alone on a stage whose view is the draw's matrix,
    // in the bitmap's format.
    DisplayObject* const parent = object->parent;
    const SMatrix savedView = list.view.view, savedStageMatrix = list.stageMatrix;
    const uint32_t savedFormat = stage.format;
    object->parent = nullptr;
    object->surface = &stage;
    list.view.view = matrix;
    list.stageMatrix = matrix;
    stage.format = uint32_t(bitmap->format());
    // The fills of the subtree are made for the raster of the surface the
    // objects draw into, the stage's: it is bound to the bitmap for the
    // draw and to the stage's pixels again afterwards.
    RasterContext& raster = stage.raster;
    PixelSurface* const stagePixels = raster.surface;
    const SRect stageClip = raster.deviceClip;
    const uint8_t stageBackground = raster.backgroundFromTarget;
    raster.BeginFrame(bitmap->surface(), &clip, factor);
    raster.ResetBuckets();
    if (!raster.rasterClip.IsEmpty()) {
      raster.backgroundFromTarget = 1;  // drawn over the bitmap's pixels
      raster.targetHasAlpha = bitmap->transparent() ? 1 : 0;
      RasterContext* savedRaster = list.raster;
      list.raster = &raster;
      RenderState state;
      state.matrix = matrix;
      // Bounds and caches of the subtree under the draw's matrix.
      object->UpdateTree(state, kObjDirty);
      state.colorTransform = transform;
      state.colorTransform.Classify();
      object->Render(&raster, state, nullptr, true, nullptr);
      raster.Finish();
      object->FreeRenderDataTree();
      list.raster = savedRaster;
    }
    raster.targetHasAlpha = 0;
    raster.BeginFrame(stagePixels, stageClip.IsEmpty() ? nullptr : &stageClip, factor);
    raster.ResetBuckets();
    raster.backgroundFromTarget = stageBackground;
    stage.format = savedFormat;
    list.view.view = savedView;
    list.stageMatrix = savedStageMatrix;
    object->parent = parent;
    stage.snapshot = 0;
    RestoreCacheState(records);
    SRect drawn;
    SMatrix::TransformRect(matrix, bounds, &drawn);
    SRect pixels;
    SRect::FromPoints(drawn.xmin / factor - 1, drawn.ymin / factor - 1, drawn.xmax / factor + 2,
                      drawn.ymax / factor + 2, &pixels);
    SRect::Intersect(pixels, clip, &pixels);
    bitmap->NotifyUsers(pixels);
  }
  object->matrix = savedMatrix;
  object->SetColorTransform(savedTransform);
  object->SetBlendMode(savedBlend);
  object->flags = (object->flags & ~uint32_t(kObjVisible)) | (savedFlags & kObjVisible);
  return 0;
}

}  // namespace vxm
