/*
 * Starts and stops the dragging of a clip. OpBeginDragHandler pops the path and two flags, pops
 * four bounds only when the constrain flag is set, and lets DragClip find the clip to hand to the
 * player.
 */
#include "player/actions/drag_actions.h"

#include "core/script/conversions.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/popped_value.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// The clip a drag names: the target for an empty path, else the clip the
// path (or clip reference) stands for.
TimelineThread* DragClip(ActionContext& cx, ScriptValue path) {
  if (void* clip = path.GetDisplayObject(cx.player)) return static_cast<TimelineThread*>(clip);
  char* text = ValueToCString(cx.player, path);
  TimelineThread* clip = nullptr;
  // A null text counts as an empty path, whereas a path that does not resolve leaves clip null.
  if (text == nullptr || text[0] == '\0') {
    clip = cx.target;
  } else if (ScriptObject* object = cx.player.ResolveClipPath(text)) {
    clip = static_cast<TimelineThread*>(object->GetDisplayObject());
  }
  MemFree(text);
  return clip;
}

}  // namespace

void OpBeginDragHandler(ActionContext& cx) {
  PoppedValue path(cx.stack);
  PoppedValue lock(cx.stack);
  PoppedValue constrain(cx.stack);
  // Only the value 1 sets a flag; 2 leaves it off.
  const bool lockCenter = ValueToInt32(cx.player, *lock) == 1;
  const bool constrained = ValueToInt32(cx.player, *constrain) == 1;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (constrained) {
    // Declarators are initialized left to right, so this order is the pop order, from y2 on top
    // down to x1.
    PoppedValue b(cx.stack), r(cx.stack), t(cx.stack), l(cx.stack);
    y2 = ValueToInt32(cx.player, *b);
    x2 = ValueToInt32(cx.player, *r);
    y1 = ValueToInt32(cx.player, *t);
    x1 = ValueToInt32(cx.player, *l);
  }
  TimelineThread* clip = DragClip(cx, *path);
  if (clip != nullptr) cx.player.StartDrag(clip, lockCenter, constrained, x1, y1, x2, y2);
}

void OpStopDragHandler(ActionContext& cx) { cx.player.StopDrag(); }

}  // namespace vxm
