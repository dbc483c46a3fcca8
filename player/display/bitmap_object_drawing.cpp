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

int DrawDisplayObjectInto(PlayerCore& player, BitmapData* bitmap, DisplayObject* object, const SMatrix& matrix,
                          const SColorTransform& transform, uint8_t blendMode, const SRect& clip) {
  if (bitmap == nullptr || !bitmap->IsValid() || object == nullptr || object->displayList == nullptr ||
      object->displayList->stage == nullptr)
    return 0;
  if (CheckDrawAccess(player, player.currentContext, object) < 0) return -5;
  DisplayList& list = *object->displayList;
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
  // The objects' bounds are the stage's; the draw culls nothing, and the
  // stage's bounds come back afterwards.
  struct SavedBounds {
    DisplayObject* object;
    SRect bounds;
  };
  WalkStack<SavedBounds> saved;
  bool listed = true;
  {
    WalkStack<DisplayObject*> stack;
    DisplayObject** top = stack.Push();
    if (top != nullptr) *top = object;
    listed = top != nullptr;
    while (listed && !stack.empty()) {
      DisplayObject* o = stack.Top();
      stack.Pop();
      SavedBounds* entry = saved.Push();
      if (entry == nullptr) {
        listed = false;
        break;
      }
      *entry = {o, o->bounds};
      o->bounds.SetHuge();
      for (DisplayObject* child = o->firstChild; child != nullptr; child = child->next) {
        DisplayObject** next = stack.Push();
        if (next == nullptr) {
          listed = false;
          break;
        }
        *next = child;
      }
    }
  }
  if (listed && !bounds.IsEmpty()) {
    // Render data built for the stage does not fit this matrix: the
    // subtree is built again for the draw and once more for the stage.
    object->FreeRenderDataTree();
    // The fills of the subtree are made for the raster of the surface the
    // objects draw into, the stage's: it is bound to the bitmap for the
    // draw and to the stage's pixels again afterwards.
    RasterContext& raster = list.stage->raster;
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
      state.colorTransform = transform;
      state.colorTransform.Classify();
      object->Render(&raster, state, nullptr, false, nullptr);
      raster.Finish();
      object->FreeRenderDataTree();
      list.raster = savedRaster;
    }
    raster.targetHasAlpha = 0;
    raster.BeginFrame(stagePixels, stageClip.IsEmpty() ? nullptr : &stageClip, factor);
    raster.ResetBuckets();
    raster.backgroundFromTarget = stageBackground;
    SRect drawn;
    SMatrix::TransformRect(matrix, bounds, &drawn);
    SRect pixels;
    SRect::FromPoints(drawn.xmin / factor - 1, drawn.ymin / factor - 1, drawn.xmax / factor + 2,
                      drawn.ymax / factor + 2, &pixels);
    SRect::Intersect(pixels, clip, &pixels);
    bitmap->NotifyUsers(pixels);
  }
  for (size_t i = 0; i < saved.count(); ++i) saved.At(i).object->bounds = saved.At(i).bounds;
  object->matrix = savedMatrix;
  object->SetColorTransform(savedTransform);
  object->SetBlendMode(savedBlend);
  object->flags = (object->flags & ~uint32_t(kObjVisible)) | (savedFlags & kObjVisible);
  return 0;
}

}  // namespace vxm
