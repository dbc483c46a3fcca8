/*
 * Finds the pointer in an object's own coordinates by building the object-to-device matrix,
 * inverting it and transforming the device point. The result is in twips, which the property
 * getter divides by 20.
 */
#include "core/interpreter/clip_mouse.h"

#include "core/interpreter/clip_properties.h"
#include "core/matrix.h"
#include "player/display_list.h"
#include "player/display_object.h"
#include "player/player_core.h"

namespace vxm {

namespace {

constexpr double kTwipsPerPixel = 20.0;

}  // namespace

void PointToClipTwips(PlayerCore& player, const DisplayObject* object, SPoint devicePoint, SPoint* local) {
  const bool v8 = player.Version8RulesApply();
  DisplayList& list = player.displayList();
  SMatrix total;
  SMatrix::SetIdentity(&total, v8);
  // Runs from the object outwards, so each parent's matrix applies after its child's. The root's
  // own matrix is left out.
  for (const DisplayObject* o = object; o != nullptr && o != list.root; o = o->parent) {
    SMatrix step = o->matrix;
    SMatrix::Concat(&total, &step, &total);
  }
  SMatrix device;
  if (list.stage != nullptr) {
    list.GetDeviceMatrix(&device);
  } else {
    // No surface yet: one device pixel per stage pixel.
    SMatrix::SetIdentity(&device, true);
    // The scale turns twips into pixels: 200 twips become 10.
    SMatrix::SetFloatScale(1.0f / 20.0f, 1.0f / 20.0f, &device);
  }
  SMatrix::Concat(&total, &device, &total);
  SMatrix inverse;
  SMatrix::Invert(total, &inverse, v8);
  SMatrix::TransformPoint(inverse, devicePoint, local);
}

bool GetClipMouseProperty(PlayerCore& player, const DisplayObject* object, int index, ScriptValue* out) {
  SPoint pointer;
  // Without a pointer position the property is undefined and the call returns false.
  if ((index != kClipXMouse && index != kClipYMouse) || !player.GetPointerPosition(&pointer)) {
    *out = ScriptValue::Undefined();
    return false;
  }
  SPoint local;
  PointToClipTwips(player, object, pointer, &local);
  out->SetNumber(player, (index == kClipXMouse ? local.x : local.y) / kTwipsPerPixel);
  return true;
}

}  // namespace vxm
