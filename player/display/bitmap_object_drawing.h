// BitmapData.draw of a display object: the object and its descendants are
// rendered into the bitmap under the given matrix only (their own matrix,
// colour transform and blend mode set aside), when the calling movie may
// read every movie of the subtree.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "render/raster/color_transform.h"

namespace vxm {

class BitmapData;
class DisplayObject;
class PlayerCore;
struct SecurityContext;

// -1 when caller may not read a movie of the subtree, else the number of
// objects in it.
int64_t CheckDrawAccess(PlayerCore& player, const SecurityContext* caller, DisplayObject* object);
// 0, or -5 when the caller may not read the content (nothing is drawn).
int DrawDisplayObjectInto(PlayerCore& player, BitmapData* bitmap, DisplayObject* object, const SMatrix& matrix,
                          const SColorTransform& transform, uint8_t blendMode, const SRect& clip);

}  // namespace vxm
