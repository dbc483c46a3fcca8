/*
 * Takes the matrix and colour transform from the display object that TransformTarget finds, writes
 * both to the clip's own display object and requests a redraw.
 */
#include "builtins/clip/movie_clip_transform.h"

#include "player/interpreter/native_call.h"
#include "core/base/matrix.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "render/raster/color_transform.h"

namespace vxm {

void SetClipTransform(NativeCall* call, TimelineThread* clip) {
  if (call->argc < 1 || clip == nullptr || clip->displayObject == nullptr) return;
  const DisplayObject* source = TransformTarget(*call->player, call->argv[0]);
  if (source == nullptr) return;
  // Copied out first: the source may be this clip.
  const SMatrix matrix = source->matrix;
  const SColorTransform colours = source->extras().colorTransform;
  DisplayObject* object = clip->displayObject;
  object->matrix = matrix;
  // Derived from the matrix just stored, so it must follow that assignment; otherwise scale and
  // rotation would describe the old placement.
  object->DeriveScaleAndRotation();
  object->SetColorTransform(colours);
  object->Invalidate();
}

}  // namespace vxm
