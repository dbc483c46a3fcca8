#include "core/base/geometry.h"
#include "player/script_clips/clip_geometry.h"
#include "player/script_clips/clip_mouse.h"
#include "player/script_clips/clip_properties.h"
#include "player/display/display_object.h"
#include "player/player_core.h"

namespace vxm {

// _width and _height measure the object's bounds with its children in its
// parent's coordinates; _xmouse and _ymouse map the pointer into the object.
bool GetClipExtentProperty(PlayerCore& player, DisplayObject* object, int index, ScriptValue* out) {
  if (index == kClipXMouse || index == kClipYMouse) return GetClipMouseProperty(player, object, index, out);
  if (index != kClipWidth && index != kClipHeight) {
    *out = ScriptValue::Undefined();
    return false;
  }
  SRect bounds;
  object->GetBounds(&bounds, false, false);
  const int64_t extent = index == kClipWidth ? bounds.Width() : bounds.Height();
  out->SetNumber(player, static_cast<double>(extent) * 0.05);
  return true;
}

// Scales, rotation and the extents: the stored doubles from version 5, the
// 16.16 matrix rules for older scripts. Negative extents are ignored.
void SetClipExtentProperty(PlayerCore& player, DisplayObject* object, int index, double value) {
  if ((index == kClipWidth || index == kClipHeight) && !(value >= 0)) return;
  if (index != kClipWidth && index != kClipHeight && RunningOldRules(player)) {
    SetFixedGeometry(player, object, index, value);
  } else {
    object->SetGeometryProperty(index, value);
    object->Invalidate();
  }
  object->flags |= kObjMovedByScript;
  RefreshFocusRect(player, object);
}

}  // namespace vxm
