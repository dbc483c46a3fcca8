// Coordinates, hits and bounds of clips from script: localToGlobal,
// globalToLocal, hitTest, getBounds and getRect.
#include "builtins/clip/movie_clip_natives.h"

#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/display/clip_coordinates.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/display/render_state.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

// Converts points between clips and tests hits and bounds, working in twips inside and in pixels
// towards the script. Two clips are compared by way of global coordinates: a point goes from the
// first clip to global with LocalToGlobal and, where needed, on into the second with
// GlobalToLocal. MovieClipGeometryMethod selects the operation by index, and each operation finds
// its clip by path and returns quietly when there is none.
bool IsNumber(ScriptValue v) {
  v = v.LookThrough();
  return v.IsInt() || v.IsDouble();
}

// localToGlobal (to global) and globalToLocal: the point object's x and y
// are rewritten in place.
void ConvertClipPoint(NativeCall* call, bool toGlobal) {
  // Exactly one argument is accepted; extra ones make the call do nothing.
  if (call->argc != 1) return;
  PlayerCore& player = *call->player;
  TimelineThread* clip = ThisClipByPath(call);
  if (clip == nullptr || clip->displayObject == nullptr) return;
  ScriptObject* point = ToObject(player, call->argv[0]);
  if (point == nullptr) return;
  PropEntry* x = point->GetPropertyByName(player, "x");
  PropEntry* y = point->GetPropertyByName(player, "y");
  // Both members must exist and already be numbers, as a numeric string is not converted. The test
  // comes before any write, so a refused point is left as it was.
  if (x == nullptr || y == nullptr || !IsNumber(x->value) || !IsNumber(y->value)) return;
  // Twips are whole numbers, so the point snaps to twentieths of a pixel: 10.07 becomes 201 twips,
  // which reads back as 10.05 even if the clips do not move it.
  SPoint p{PixelsToTwips(ValueToNumber(player, x->value)), PixelsToTwips(ValueToNumber(player, y->value))};
  if (toGlobal) {
    LocalToGlobal(clip->displayObject, &p, false);
  } else {
    GlobalToLocal(clip->displayObject, &p, false);
  }
  ScriptValue vx, vy;
  vx.SetNumber(player, TwipsToPixels(p.x));
  vy.SetNumber(player, TwipsToPixels(p.y));
  point->StoreEntryValue(player, x, vx);
  point->StoreEntryValue(player, y, vy);
}

// The point form with a shape test: the filled areas of the clip and its
// descendants, masks honoured, hidden objects included.
bool ShapeHit(PlayerCore& player, DisplayObject* object, SPoint stagePoint) {
  DisplayList& list = player.displayList();
  SPoint raster;
  // The content test below is given the point after the stage matrix, not in the global twips that
  // the box tests use.
  SMatrix::TransformPoint(list.stageMatrix, stagePoint, &raster);
  RenderState parentState;
  // An object without a parent never counts as hit.
  if (object->parent == nullptr) return false;
  object->GetConcatenatedState(&parentState, nullptr);
  DisplayObject* hit = nullptr;
  object->HitTestContent(&hit, parentState, raster, true, false);
  return hit != nullptr;
}

// Two or more arguments are a point with an optional shape flag; a single one names another clip.
// The result is set to false first, so each early return reports no hit.
void HitTest(NativeCall* call) {
  PlayerCore& player = *call->player;
  call->result.SetBool(false);
  if (call->argc < 1) return;
  TimelineThread* clip = ThisClipByPath(call);
  if (clip == nullptr || clip->displayObject == nullptr) return;
  DisplayObject* object = clip->displayObject;
  if (call->argc >= 2) {
    SPoint p{PixelsToTwips(ValueToNumber(player, call->argv[0])), PixelsToTwips(ValueToNumber(player, call->argv[1]))};
    const bool shape = call->argc >= 3 && ToBoolean(player, call->argv[2]);
    // The point is given in level 0's coordinates.
    Sprite* level0 = player.levelZero();
    if (level0 != nullptr && level0->displayObject != nullptr) LocalToGlobal(level0->displayObject, &p, false);
    if (shape) {
      call->result.SetBool(ShapeHit(player, object, p));
      return;
    }
    // Without the shape flag the clip's global bounding box decides, so a point in an empty corner
    // of a round clip still hits.
    SRect bounds;
    GetGlobalBounds(object, &bounds, false);
    call->result.SetBool(SRect::ContainsPoint(bounds, p));
    return;
  }
  // The path is resolved relative to the clip. This form compares the two global boxes only, never
  // the shapes.
  TimelineThread* target = ClipFromPathText(call, call->argv[0], clip);
  if (target == nullptr || target->displayObject == nullptr) return;
  SRect a, b;
  GetGlobalBounds(object, &a, false);
  GetGlobalBounds(target->displayObject, &b, false);
  call->result.SetBool(SRect::Overlaps(a, b));
}

void StoreBound(PlayerCore& player, ScriptObject* out, const char* name, int32_t twips) {
  out->PutNumberByName(player, name, TwipsToPixels(twips));
}

// getBounds (strokes included) and getRect (edges only).
void GetClipBounds(NativeCall* call, bool edges) {
  PlayerCore& player = *call->player;
  TimelineThread* clip = ThisClipByPath(call);
  if (clip == nullptr || clip->displayObject == nullptr) return;
  TimelineThread* target = clip;
  // An argument that names no clip ends the call without a result; it does not fall back to the
  // clip itself.
  if (call->argc >= 1) target = ClipFromPathText(call, call->argv[0], clip);
  if (target == nullptr || target->displayObject == nullptr) return;
  DisplayObject* object = clip->displayObject;
  SRect r;
  // The matrix is replaced by the identity for the measurement, so the bounds come out in the
  // clip's own coordinates. It must be put back before the mapping below, which needs the real
  // placement.
  const SMatrix saved = object->matrix;
  SMatrix::SetIdentity(&object->matrix, object->Version8Rules());
  object->GetBounds(&r, false, edges);
  object->matrix = saved;
  // For the clip itself the bounds are already in the right space, and an empty rectangle has no
  // corners worth mapping.
  if (target != clip && !r.IsEmpty()) {
    // All four corners are mapped because rotation can move any of them to an edge. A box 100 wide
    // and 40 high, turned by 90 degrees, becomes 40 wide and 100 high, which two opposite corners
    // would not show for every angle.
    SPoint corners[4] = {{r.xmin, r.ymin}, {r.xmax, r.ymin}, {r.xmin, r.ymax}, {r.xmax, r.ymax}};
    SRect mapped;
    for (SPoint& c : corners) {
      LocalToGlobal(object, &c, false);
      GlobalToLocal(target->displayObject, &c, false);
      SRect::IncludePoint(c, &mapped);
    }
    r = mapped;
  }
  ScriptValue result;
  if (!result.SetNewObject(player)) return;
  ScriptObject* out = result.Object();
  StoreBound(player, out, "xMin", r.xmin);
  StoreBound(player, out, "xMax", r.xmax);
  StoreBound(player, out, "yMin", r.ymin);
  StoreBound(player, out, "yMax", r.ymax);
  // Assigned only after the object is filled; if it cannot be created, the result stays untouched.
  call->result = result;
}

}  // namespace

void MovieClipGeometryMethod(NativeCall* call, int index) {
  switch (index) {
    case 2:
    case 3:
      ConvertClipPoint(call, index == 2);
      return;
    case 4:
      HitTest(call);
      return;
    case 5:
    case 26:
      GetClipBounds(call, index == 26);
      return;
    default:
      return;
  }
}

}  // namespace vxm
