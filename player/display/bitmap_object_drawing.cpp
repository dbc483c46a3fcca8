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
  if (bitmap == nullptr || !bitmap->IsValid() || object == nullptr || object->displayList == nullptr) return 0;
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
  if (!bounds.IsEmpty()) {
    // Render data built for the stage does not fit this matrix: the
    // subtree is built again for the draw and once more for the stage.
    object->FreeRenderDataTree();
    RasterContext raster;
    raster.BeginFrame(bitmap->surface(), &clip, factor);
    raster.ResetBuckets();
    if (!raster.rasterClip.IsEmpty()) {
      raster.backgroundFromTarget = 1;  // drawn over the bitmap's pixels
      if (list.raster != nullptr) raster.bitmapFlags = list.raster->bitmapFlags;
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
