// Dragging a clip with the pointer (startDrag): its position follows the
// pointer through the transform from its parent to device pixels, inside
// an optional constraint rectangle, and its drop target is the named clip
// under the pointer.
#include "core/base/fixed_math.h"
#include "player/script_clips/clip_properties.h"
#include "core/memory/mem_alloc.h"
#include "core/base/cstring_utils.h"
#include "core/base/string_buffer.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// Moves one dragged object at a time, held in input.dragTarget. StartDrag records the pointer, the
// centre lock and the constraint. UpdateDrag turns each new pointer position into a translation in
// the parent's space, clamps it there and refreshes the drop target, and StopDrag takes a last
// drop target before it lets go. Positions and the constraint are in twips of the parent's space,
// while the pointer is in device pixels.
constexpr uint32_t kObjLockCenter = 0x100;

// Parent space of the object to device pixels.
void ParentToDevice(const DisplayObject* o, SMatrix* out) {
  SMatrix acc;
  // Starts at the parent, because the object's own matrix is what a drag changes, and leaves out
  // the matrix of the topmost ancestor. The copies keep Concat's output apart from its inputs.
  for (const DisplayObject* a = o->parent; a != nullptr && a->parent != nullptr; a = a->parent) {
    SMatrix inner = acc, outer = a->matrix;
    SMatrix::Concat(&inner, &outer, &acc);
  }
  SMatrix device;
  o->displayList->GetDeviceMatrix(&device);
  SMatrix::Concat(&acc, &device, out);
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

void Player::StartDrag(TimelineThread* clip, bool lockCenter, bool constrained, int32_t left, int32_t top,
                       int32_t right, int32_t bottom) {
  if (clip == nullptr || clip->displayObject == nullptr) return;
  DisplayObject* o = clip->displayObject;
  input.dragTarget = o;
  dragStarted = true;
  o->flags |= kObjMovedByScript;
  input.dragPoint = input.pointer;
  if (lockCenter) {
    o->flags |= kObjLockCenter;
  } else {
    o->flags &= ~kObjLockCenter;
  }
  // An empty rectangle means no constraint, so this also drops the limits of an earlier drag.
  input.dragConstraint = SRect();
  if (constrained) {
    // Pixels to twips, saturated: script values may be anything.
    const SPoint a{SaturateInt32(int64_t(left) * 20), SaturateInt32(int64_t(top) * 20)};
    // The product is formed in 64 bits before it is narrowed: 10 pixels give 200 twips, while
    // 200000000 would give 4000000000 and is held at the 32-bit limit.
    const SPoint b{SaturateInt32(int64_t(right) * 20), SaturateInt32(int64_t(bottom) * 20)};
    SRect::FromTwoPoints(a, b, &input.dragConstraint);
  }
}

void Player::UpdateDrag(SPoint* point) {
  DisplayObject* o = input.dragTarget;
  if (o == nullptr || o->displayList == nullptr) return;
  SMatrix toDevice, toParent;
  ParentToDevice(o, &toDevice);
  SMatrix::Invert(toDevice, &toParent, Version8RulesApply());
  const SPoint old{o->matrix.tx, o->matrix.ty};
  const bool lock = (o->flags & kObjLockCenter) != 0;
  SPoint position;
  if (lock) {
    SMatrix::TransformPoint(toParent, *point, &position);
  } else {
    // Without the lock only the pointer's movement since the last update counts, so the clip keeps
    // its offset from the pointer.
    const SPoint moved{point->x - input.dragPoint.x, point->y - input.dragPoint.y};
    SPoint local;
    SMatrix::DeltaTransformPoint(toParent, moved, &local);
    position = SPoint{old.x + local.x, old.y + local.y};
  }
  const SRect& c = input.dragConstraint;
  if (!c.IsEmpty()) {
    const SPoint clamped{Clamp(position.x, c.xmin, c.xmax), Clamp(position.y, c.ymin, c.ymax)};
    // After a clamp the point is moved back to match the position really reached. At 20 twips per
    // pixel, a 10 pixel move that may cover only 100 twips is recorded as 5 pixels. Otherwise the
    // next movement would be measured from a place the clip never got to.
    if (clamped.x != position.x || clamped.y != position.y) {
      position = clamped;
      if (lock) {
        SMatrix::TransformPoint(toDevice, position, point);
      } else {
        const SPoint local{position.x - old.x, position.y - old.y};
        SPoint moved;
        SMatrix::DeltaTransformPoint(toDevice, local, &moved);
        *point = SPoint{input.dragPoint.x + moved.x, input.dragPoint.y + moved.y};
      }
    }
  }
  o->matrix.tx = position.x;
  o->matrix.ty = position.y;
  o->Invalidate();
  input.dragPoint = *point;
  UpdateDropTarget();
}

void Player::UpdateDropTarget() {
  DisplayObject* o = input.dragTarget;
  if (o == nullptr || o->displayList == nullptr) return;
  const uint32_t visible = o->flags & kObjVisible;
  // The dragged object lies under the pointer itself, so it is hidden for the hit test. Afterwards
  // only the bit it had is restored, and an object that was invisible stays so.
  o->flags &= ~kObjVisible;
  DisplayObject* hit = o->displayList->ObjectAtPoint(input.pointer);
  o->flags |= visible;
  MemFree(o->extras().dropTargetPath);
  o->SetDropTargetPath(nullptr);
  TimelineThread* clip = nullptr;
  // The hit may be a shape inside a clip, so the nearest enclosing clip is taken.
  for (DisplayObject* a = hit; a != nullptr && clip == nullptr; a = a->parent) {
    if (a->timeline != nullptr && a->timeline->displayObject == a &&
        (a->kind() == kCharSprite || a->kind() == kCharLoadedMovie))
      clip = a->timeline;
  }
  // A target without a name leaves the path cleared above.
  if (clip == nullptr || clip->displayObject->name.IsUndefined()) return;
  StringBuffer path(nullptr);
  if (GetTargetPath(*this, &path, clip, '/', false)) o->SetDropTargetPath(StrDup(path.Data()));
}

void Player::StopDrag() {
  // This has to come first, since it does nothing once dragTarget is null.
  UpdateDropTarget();
  input.dragTarget = nullptr;
  dragStarted = false;
}

}  // namespace vxm
