// The per-property side of the clip properties that the clip natives
// share: the geometric getters (twips shown as pixels, scales, rotation,
// alpha, visibility) and the setters by index with their conversions.
#pragma once

#include "core/script/script_value.h"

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

// The running script came from a movie below version 5: scales and
// rotation follow the object's 16.16 matrix instead of the stored doubles.
bool RunningOldRules(PlayerCore& player);
// Those rules (clip_fixed_geometry.cpp): the scale of the x or y column in
// percent, the rotation in degrees, and a write of _xscale, _yscale or
// _rotation into the matrix.
double FixedScaleOf(PlayerCore& player, DisplayObject* object, bool xColumn);
double FixedRotationOf(PlayerCore& player, DisplayObject* object);
void SetFixedGeometry(PlayerCore& player, DisplayObject* object, int index, double value);

// The indexes that belong to a clip (0-16 and 18).
bool IsClipPropertyIndex(int index);
// The focus events that run with the other object as their argument.
bool IsFocusEventCode(int code);
// After a geometry change: the focus rectangle of an object at or inside
// `object` is recomputed from its stage bounds.
void RefreshFocusRect(PlayerCore& player, DisplayObject* object);
// Hiding: a keyboard focus or tab focus at or inside `object` goes.
void DropFocusInside(PlayerCore& player, DisplayObject* object);

}  // namespace vxm
