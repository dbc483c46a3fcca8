#include "core/interpreter/clip_geometry.h"

#include "core/interpreter/clip_properties.h"
#include "player/display_object.h"
#include "player/player_core.h"

namespace vxm {

// The bounds and matrix rebuild of the display tree are not on main yet:
// these properties read undefined and ignore writes until they are.
bool GetClipExtentProperty(PlayerCore& player, DisplayObject* object, int index, ScriptValue* out) {
  (void)player;
  (void)object;
  (void)index;
  *out = ScriptValue::Undefined();
  return false;
}

void SetClipExtentProperty(PlayerCore& player, DisplayObject* object, int index, double value) {
  (void)player;
  (void)object;
  (void)index;
  (void)value;
}

}  // namespace vxm
