// _xmouse and _ymouse: the pointer position (device pixels) mapped into a
// display object's own coordinates.
#pragma once

#include "core/base/geometry.h"
#include "core/script/script_value.h"

namespace vxm {

class DisplayObject;
class PlayerCore;

// The device point in the object's coordinates (twips): the inverse of the
// object's and its ancestors' matrices (up to the stage) and the device matrix.
void PointToClipTwips(PlayerCore& player, const DisplayObject* object, SPoint devicePoint, SPoint* local);
// The pointer in the object's coordinates in pixels (index 20 x, 21 y);
// false (undefined) without a pointer position.
bool GetClipMouseProperty(PlayerCore& player, const DisplayObject* object, int index, ScriptValue* out);

}  // namespace vxm
