#include "core/geometry.h"
#include "core/interpreter/clip_geometry.h"
#include "core/interpreter/clip_mouse.h"
#include "core/interpreter/clip_properties.h"
#include "player/display_object.h"
#include "player/player_core.h"

namespace vxm {

namespace {

constexpr double kTwipsPerPixel = 20.0;

}  // namespace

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
  double extent = 0;
  if (!bounds.IsEmpty()) {
    extent = static_cast<double>(index == kClipWidth ? bounds.Width() : bounds.Height()) / kTwipsPerPixel;
  }
  out->SetNumber(player, extent);
  return true;
}

void SetClipExtentProperty(PlayerCore& player, DisplayObject* object, int index, double value) {
  (void)player;
  object->SetGeometryProperty(index, value);
  object->flags |= kObjMovedByScript;
  object->Invalidate();
}

}  // namespace vxm
