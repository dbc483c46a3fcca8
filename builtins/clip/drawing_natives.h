// Pieces of the drawing natives (table 901) shared between their files and
// with the bitmap natives.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

struct NativeCall;
class DrawingCommands;
class PlayerCore;
struct SMatrix;

// A matrix object ("a".."d", "tx", "ty") scaled to units per pixel: a-d x
// units x 0.05, tx and ty as twips x units / 20. False when a member is
// missing.
bool ReadMatrixScaled(PlayerCore& player, ScriptValue value, SMatrix* out, int unitsPerPixel);

// beginGradientFill (line false) and lineGradientStyle (line true) on a
// command list.
void DrawGradientFromArguments(NativeCall* call, DrawingCommands* commands, bool line);
// The scale9Grid accessor of clips and buttons: a new vexil.geom.Rectangle
// of the grid in whole pixels (nothing without a grid); the setter's
// result says whether the grid is usable.
class DisplayObject;
void GetScale9Grid(NativeCall* call, DisplayObject* object);
void SetScale9Grid(NativeCall* call, DisplayObject* object);

}  // namespace vxm
