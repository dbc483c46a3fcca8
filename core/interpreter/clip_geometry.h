// The per-property side of the clip properties that the clip natives
// share: the geometric getters (twips shown as pixels, scales, rotation,
// alpha, visibility) and the setters by index with their conversions.
#pragma once

#include "core/script_value.h"

namespace vxm {

class DisplayObject;
class PlayerCore;
class TimelineThread;

// _x, _y, _xscale, _yscale, _alpha, _visible, _width, _height, _rotation,
// _xmouse, _ymouse; false for other indexes.
bool GetGeometricClipProperty(PlayerCore& player, DisplayObject* object, int index, ScriptValue* out);
// The properties measured through the display tree: _width, _height,
// _xmouse, _ymouse (read) and _xscale, _yscale, _rotation, _width, _height
// (write, rebuilding the matrix).
bool GetClipExtentProperty(PlayerCore& player, DisplayObject* object, int index, ScriptValue* out);
void SetClipExtentProperty(PlayerCore& player, DisplayObject* object, int index, double value);

// Indexes 0..18 with their per-property conversion of the number.
void SetClipPropertyByIndex(PlayerCore& player, TimelineThread* clip, int index, double number);

}  // namespace vxm
