/*
 * Builds one matrix that carries a display object's coordinates to the stage or the device, and
 * applies it to points and bounds. ClipToStageMatrix gathers it by walking the parent chain. The
 * point conversions use the result directly or inverted, while the bounds query lends it to the
 * object for one call.
 */
#include "player/display/clip_coordinates.h"

#include "player/display/display_list.h"
#include "player/display/display_object.h"

namespace vxm {

namespace {

// The list's device matrix; one device pixel per stage pixel while there is
// no stage surface.
void DeviceMatrix(const DisplayList* list, SMatrix* out) {
  if (list != nullptr && list->stage != nullptr) {
    list->GetDeviceMatrix(out);
    return;
  }
  SMatrix::SetIdentity(out, true);
  SMatrix::SetFloatScale(1.0f / 20.0f, 1.0f / 20.0f, out);
}

}  // namespace

void ClipToStageMatrix(const DisplayObject* object, bool toDevice, bool withOwn, SMatrix* out) {
  const DisplayList* list = object->displayList;
  SMatrix::SetIdentity(out, object->Version8Rules());
  const DisplayObject* stageRoot = list != nullptr ? list->root : nullptr;
  // The walk also ends at an object without a parent, so the topmost matrix stays out even when
  // there is no list.
  for (const DisplayObject* o = withOwn ? object : object->parent; o != nullptr && o != stageRoot && o->parent != nullptr;
       o = o->parent) {
    SMatrix step = o->matrix, acc = *out;
    SMatrix::Concat(&acc, &step, out);
  }
  if (toDevice) {
    SMatrix device, acc = *out;
    DeviceMatrix(list, &device);
    SMatrix::Concat(&acc, &device, out);
  }
}

void LocalToGlobal(const DisplayObject* object, SPoint* point, bool toDevice) {
  SMatrix m;
  ClipToStageMatrix(object, toDevice, true, &m);
  SPoint p = *point;
  SMatrix::TransformPoint(m, p, point);
}

void GlobalToLocal(const DisplayObject* object, SPoint* point, bool toDevice) {
  SMatrix m, inverse;
  ClipToStageMatrix(object, toDevice, true, &m);
  SMatrix::Invert(m, &inverse, object->Version8Rules());
  SPoint p = *point;
  SMatrix::TransformPoint(inverse, p, point);
}

void GetGlobalBounds(DisplayObject* object, SRect* out, bool toDevice) {
  SMatrix m;
  ClipToStageMatrix(object, toDevice, true, &m);
  const SMatrix saved = object->matrix;
  // GetBounds without toStage applies just the object's own matrix above its children, so that
  // matrix holds the whole chain for the call and must be put back.
  object->matrix = m;
  object->GetBounds(out, false, false);
  object->matrix = saved;
}

}  // namespace vxm
