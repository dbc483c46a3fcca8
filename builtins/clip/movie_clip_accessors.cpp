// The accessors of MovieClip.prototype in table 900: tabIndex, _lockroot,
// transform and blendMode (the bitmap-cache ones are in
// movie_clip_cache_accessors.cpp).
#include "builtins/clip/movie_clip_natives.h"
#include "builtins/language/geometry_makers.h"

#include "builtins/clip/movie_clip_transform.h"
#include "core/script/conversions.h"
#include "player/script_clips/clip_properties.h"
#include "player/interpreter/native_call.h"
#include "core/script/script_object.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// Reads and writes clip properties, with a separate index for each getter and setter.
// MovieClipAccessor hands the bitmap-cache range on before it looks up the clip, then works on the
// clip's display object for the rest. Getters with nothing to report leave the call's result
// untouched, and the setters handled here without an argument change nothing. Changing the root
// lock also drops the kept target paths below the clip.
enum Accessor : int {
  kTabIndexGet = 200,
  kTabIndexSet = 201,
  kLockRootGet = 300,
  kLockRootSet = 301,
  kFirstCacheAccessor = 401,
  kLastCacheAccessor = 418,
  kTransformGet = 419,
  kTransformSet = 420,
  kBlendModeGet = 500,
  kBlendModeSet = 501,
};

// Every read makes a new vexil.geom.Transform bound to the clip.
void GetTransform(NativeCall* call, TimelineThread* clip) {
  // Without a script object there is nothing to bind the Transform to, so the result stays unset.
  if (clip->scriptObject == nullptr) return;
  ScriptValue argument;
  argument.SetObject(*call->player, clip->scriptObject);
  ConstructScriptClassWithValues(call, "vexil.geom.Transform", &argument, 1);
}

// Drops the kept target paths of every clip inside object (or object).
void DropTargetPathsInside(PlayerCore& player, DisplayObject* object) {
  PtrVector& timelines = player.displayList().timelines;
  for (int32_t i = 0; i < timelines.Count(); ++i) {
    auto* t = static_cast<TimelineThread*>(timelines.At(i));
    // Entries in the timeline list can be null or lack a display object, so both are tested before
    // the ancestry check.
    if (t != nullptr && t->displayObject != nullptr && t->displayObject->IsDescendantOf(object)) {
      DropCachedTargetPaths(t);
    }
  }
}

}  // namespace

void MovieClipAccessor(NativeCall* call, int index) {
  // The range ends at 418, right before kTransformGet at 419; a new cache accessor can't be added
  // behind it without moving the transform indices.
  if (index >= kFirstCacheAccessor && index <= kLastCacheAccessor) {
    MovieClipCacheAccessor(call, index);
    return;
  }
  Player& player = *call->player;
  TimelineThread* clip = ThisClip(call);
  if (clip == nullptr) return;
  DisplayObject* object = clip->displayObject;
  const bool hasArgument = call->argc >= 1;
  ScriptValue arg = hasArgument ? call->argv[0].LookThrough() : ScriptValue::Undefined();
  switch (index) {
    case kTabIndexGet:
      // -1 stands for no tab index and gives no result instead of the number.
      if (object->extras().tabIndex != -1) call->result.SetInt(player, object->extras().tabIndex);
      return;
    case kTabIndexSet:
      if (!hasArgument) return;
      // Undefined and null remove the index by storing -1, which the getter then reports as
      // nothing. Without this case they would go through the number conversion.
      object->SetTabIndex(arg.IsUndefined() || arg.IsNull() ? -1 : ValueToInt32(player, arg));
      return;
    case kLockRootGet:
      call->result.SetBool((object->flags & kObjLockRoot) != 0);
      return;
    case kLockRootSet:
      if (!hasArgument) return;
      if (ToBoolean(player, arg)) {
        object->flags |= kObjLockRoot;
      } else {
        // The mask is widened to 32 bits before it is inverted, so that only the lock bit is
        // cleared.
        object->flags &= ~uint32_t{kObjLockRoot};
      }
      // Done after the flag is changed, and even when it already had the requested value, so that
      // paths kept under the old root are not used again.
      DropTargetPathsInside(player, object);
      return;
    case kTransformGet:
      GetTransform(call, clip);
      return;
    case kTransformSet:
      SetClipTransform(call, clip);
      return;
    case kBlendModeGet:
      // A null name leaves the result unset; otherwise the string is made for the current script
      // version.
      if (const char* name = object->GetBlendModeName()) call->result.SetStringForVersion(player, name, player.GetCurrentVersion());
      return;
    case kBlendModeSet:
      if (hasArgument) object->SetBlendModeFromValue(arg);
      return;
    default:
      return;
  }
}

}  // namespace vxm
