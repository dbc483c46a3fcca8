// Depth queries and the depth swap of clips: getDepth, swapDepths,
// getNextHighestDepth and getInstanceAtDepth.
#include "builtins/clip/movie_clip_natives.h"

#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// Answers depth queries and swaps two depths within one parent. The display list holds script
// depths shifted up by kScriptDepthOffset, so script depth 0 is 16384 there; arguments are shifted
// on the way in and results shifted back on the way out. Queries walk the clip's direct children,
// while the swap works on the clip's siblings. This constant is the highest internal depth a swap
// accepts, one below kClipDepthLimit.
constexpr int32_t kSwapDepthLast = 2130706429;

void SwapDepths(NativeCall* call) {
  if (call->argc < 1) return;
  TimelineThread* clip = ThisClipByPath(call);
  if (clip == nullptr || clip->displayObject == nullptr) return;
  DisplayObject* object = clip->displayObject;
  DisplayObject* parent = object->parent;
  if (parent == nullptr) return;
  const int64_t mine = object->depth;
  int64_t target;
  ScriptValue arg = call->argv[0].LookThrough();
  // A number is a script depth, which need not be occupied. Anything else is read as the path of
  // another clip, which must share this clip's parent because the swap happens inside one child
  // list.
  if (arg.IsInt() || arg.IsDouble()) {
    target = InternalDepthOf(call, arg);
  } else {
    TimelineThread* other = ClipFromPathText(call, arg, clip);
    if (other == nullptr || other->displayObject == nullptr || other->displayObject->parent != parent) return;
    target = other->displayObject->depth;
  }
  // Checked in 64 bits before the casts below narrow the values. Script depth -16384 maps to 0 and
  // passes, -16385 maps to -1 and is refused.
  if (mine < 0 || mine > kSwapDepthLast || target < 0 || target > kSwapDepthLast) return;
  call->player->displayList().SwapDepths(parent, static_cast<int32_t>(mine), parent, static_cast<int32_t>(target));
}

// Scans all children without relying on their order and skips those at or above kClipDepthLimit.
void GetNextHighestDepth(NativeCall* call, DisplayObject* object) {
  int64_t highest = -1;
  bool found = false;
  for (DisplayObject* child = object->firstChild; child != nullptr; child = child->next) {
    if (child->depth < kClipDepthLimit && (!found || child->depth > highest)) {
      highest = child->depth;
      found = true;
    }
  }
  // With a highest internal depth of 16389 the answer is 16389 - 16384 + 1 = 6. A clip whose
  // children all lie far below script depth 0 gives a negative number, which becomes 0 on the next
  // line.
  int64_t next = found ? highest - kScriptDepthOffset + 1 : 0;
  if (next < 0) next = 0;
  call->result.SetNumber(*call->player, static_cast<double>(next));
}

// The result stays untouched when the argument is missing or undefined, the depth is too high, or
// no child sits there.
void GetInstanceAtDepth(NativeCall* call, DisplayObject* object) {
  if (call->argc < 1 || call->argv[0].LookThrough().IsUndefined()) return;
  const int64_t depth = InternalDepthOf(call, call->argv[0]);
  if (depth >= kClipDepthLimit) return;
  for (DisplayObject* child = object->firstChild; child != nullptr; child = child->next) {
    if (child->depth == depth) {
      SetTimelineResult(call, child);
      return;
    }
  }
}

}  // namespace

void MovieClipDepthMethod(NativeCall* call, int index) {
  // Handled before the clip lookup below because SwapDepths finds its clip by path instead.
  if (index == 1) {
    SwapDepths(call);
    return;
  }
  TimelineThread* clip = ThisClip(call);
  if (clip == nullptr) return;
  DisplayObject* object = clip->displayObject;
  switch (index) {
    case 10:
      // Subtracted in 64 bits so that a very low internal depth cannot overflow; 16384 is reported
      // as 0.
      call->result.SetInt(*call->player, static_cast<int32_t>(int64_t{object->depth} - kScriptDepthOffset));
      return;
    case 22:
      GetNextHighestDepth(call, object);
      return;
    case 23:
      GetInstanceAtDepth(call, object);
      return;
    default:
      return;
  }
}

}  // namespace vxm
