/*
 * Takes the pointer in device space, maps it into an object's twips and hands one axis to scripts
 * in pixels.
 */
#include "player/script_clips/clip_mouse.h"

#include "player/script_clips/clip_properties.h"
#include "core/base/matrix.h"
#include "player/display/clip_coordinates.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"

namespace vxm {

void PointToClipTwips(PlayerCore& player, const DisplayObject* object, SPoint devicePoint, SPoint* local) {
  (void)player;
  *local = devicePoint;
  GlobalToLocal(object, local, true);
}

bool GetClipMouseProperty(PlayerCore& player, const DisplayObject* object, int index, ScriptValue* out) {
  SPoint pointer;
  // The index is tested first, so a wrong one fails without the pointer being asked for.
  if ((index != kClipXMouse && index != kClipYMouse) || !player.GetPointerPosition(&pointer)) {
    *out = ScriptValue::Undefined();
    return false;
  }
  SPoint local;
  PointToClipTwips(player, object, pointer, &local);
  // Twenty twips make a pixel: a local.x of 250 gives 12.5.
  out->SetNumber(player, (index == kClipXMouse ? local.x : local.y) * 0.05);
  return true;
}

}  // namespace vxm
