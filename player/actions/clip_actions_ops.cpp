#include "player/actions/clip_actions_ops.h"

#include "core/script/conversions.h"
#include "player/interpreter/action_context.h"
#include "player/interpreter/popped_value.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

// Clips made by script live at depths 16384 to 0x103FFF.
constexpr int32_t kScriptDepthFirst = 16384;
constexpr int32_t kScriptDepthEnd = 0x104000;

// The clip an operand names: the target for an empty path, else the clip
// the path names from the target.
TimelineThread* ClipOfPath(ActionContext& cx, ScriptValue path) {
  char* text = ValueToCString(cx.player, path);
  if (text == nullptr) return nullptr;
  TimelineThread* clip = text[0] == 0 ? cx.target : FindTargetClip(cx.player, cx.target, text, 0);
  MemFree(text);
  return clip;
}

// Removes a clip below a level through its parent's timeline.
void RemoveClip(TimelineThread* clip) {
  DisplayObject* object = clip->displayObject;
  DisplayObject* parent = object != nullptr ? object->parent : nullptr;
  if (parent == nullptr || parent->timeline == nullptr || parent->parent == nullptr) return;
  Sprite::ReplaceWithEmptyClip(parent->timeline, clip, false);
}

}  // namespace

void OpDuplicateClipHandler(ActionContext& cx) {
  PoppedValue depthValue(cx.stack);
  PoppedValue nameValue(cx.stack);
  PoppedValue pathValue(cx.stack);
  int32_t depth = ValueToInt32(cx.player, *depthValue);
  ScriptValue name = ValueToName(cx.player, *nameValue);
  if (depth < 0) return;
  TimelineThread* source = ClipOfPath(cx, *pathValue);
  if (source != nullptr) cx.player.DuplicateClip(source, name, depth, nullptr);
}

void OpRemoveClipHandler(ActionContext& cx) {
  PoppedValue pathValue(cx.stack);
  TimelineThread* clip = ClipOfPath(cx, *pathValue);
  if (clip == nullptr || clip->displayObject == nullptr) return;
  int32_t depth = clip->displayObject->depth;
  if (depth < kScriptDepthFirst || depth >= kScriptDepthEnd) return;
  RemoveClip(clip);
}

}  // namespace vxm
