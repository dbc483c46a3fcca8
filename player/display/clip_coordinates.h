// Points and bounds of display objects carried between an object's own
// coordinates and the stage (twips) or the device (pixels): the matrices of
// the object and its ancestors below the stage root, then the device matrix.
#pragma once

#include "core/base/geometry.h"
#include "core/base/matrix.h"

namespace vxm {

class DisplayObject;

// The object's matrix then its ancestors' up to the stage root (excluded),
// then the device matrix when toDevice is set. withOwn false leaves the
// object's own matrix out.
void ClipToStageMatrix(const DisplayObject* object, bool toDevice, bool withOwn, SMatrix* out);
// A point of the object's coordinates into the stage's (or the device's).
void LocalToGlobal(const DisplayObject* object, SPoint* point, bool toDevice);
// The inverse of LocalToGlobal.
void GlobalToLocal(const DisplayObject* object, SPoint* point, bool toDevice);
// Bounds of the object and its children in stage twips (device pixels with
// toDevice).
void GetGlobalBounds(DisplayObject* object, SRect* out, bool toDevice);

}  // namespace vxm
