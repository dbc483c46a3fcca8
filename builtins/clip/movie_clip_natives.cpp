// Table 900, the MovieClip methods and accessors: the dispatcher and the
// pieces every family of them uses.
#include "builtins/clip/movie_clip_natives.h"

#include "builtins/bitmap/attached_bitmap.h"

#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "core/base/float_to_int.h"
#include "player/interpreter/action_interpreter.h"
#include "player/script_clips/clip_object.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/native_call.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

// Dispatches the MovieClip method table by index and supplies the lookups and conversions that its
// families share. MovieClipNatives sends indexes from 200 up to the accessors and the rest to the
// family that owns them. A clip is found in one of two ways: directly from the this value, or by
// turning a value into path text and resolving that. The lookups return null on failure, which
// callers take as a reason to stop without an error.
TimelineThread* ThisClip(NativeCall* call) {
  auto* clip = static_cast<TimelineThread*>(call->thisValue.GetDisplayObject(*call->player));
  return clip != nullptr && clip->displayObject != nullptr ? clip : nullptr;
}

// The path text belongs to this function and is freed once the search is done. A null base means
// the search does not start from any given clip.
TimelineThread* ClipFromPathText(NativeCall* call, ScriptValue value, TimelineThread* base) {
  char* path = ValueToCString(*call->player, value);
  if (path == nullptr) return nullptr;
  TimelineThread* clip = FindTargetClip(*call->player, base, path, 0);
  MemFree(path);
  return clip;
}

// Turns the this value into its own path text and resolves that again, starting from the clip. The
// clip found is the one now at that path, so it may be null even though the this value refers to a
// clip.
TimelineThread* ThisClipByPath(NativeCall* call) {
  TimelineThread* self = static_cast<TimelineThread*>(call->thisValue.GetDisplayObject(*call->player));
  if (self == nullptr) return nullptr;
  return ClipFromPathText(call, call->thisValue, self);
}

// Stricter than ClipFromPathText: numbers and other objects give null instead of being converted
// to text.
TimelineThread* ClipFromValue(NativeCall* call, ScriptValue value) {
  ScriptValue v = value.LookThrough();
  if (v.IsClipRef()) return static_cast<TimelineThread*>(v.GetDisplayObject(*call->player));
  if (v.IsStringOrName()) return ClipFromPathText(call, v, nullptr);
  return nullptr;
}

int64_t InternalDepthOf(NativeCall* call, ScriptValue value) {
  // The sum is widened first: 2147483647 gives 2147500031, which callers can still compare with
  // their limits. In 32 bits it would overflow.
  return int64_t{ValueToInt32(*call->player, value)} + kScriptDepthOffset;
}

// Tests for a display list before using it, as not every player core has one.
int RunningScriptVersion(PlayerCore& player) {
  if (!player.hasDisplayList()) return 0;
  const ScriptContext* running = player.displayList().contextTop;
  return running != nullptr ? running->version : 0;
}

int32_t PixelsToTwips(double pixels) { return TruncateToLow32(pixels * 20.0); }

void SetTimelineResult(NativeCall* call, DisplayObject* object) {
  TimelineThread* timeline = object != nullptr ? object->timeline : nullptr;
  // Objects with no timeline, or whose timeline has no script object, leave the result untouched.
  if (timeline == nullptr || timeline->scriptObject == nullptr) return;
  call->result.SetObject(*call->player, timeline->scriptObject);
}

namespace {

// Names only some of the indexes; the others appear as numbers in the switch and in the family
// files. The order matters for kPlay to kGotoAndStop, which are used as a range, and for
// kFirstAccessor, which splits methods from accessors.
enum MovieClipMethod : int {
  kAttachMovie = 0,
  kGetBytesTotal = 6,
  kGetBytesLoaded = 7,
  kAttachAudio = 8,
  kAttachVideo = 9,
  kPlay = 12,
  kGotoAndStop = 17,
  kGetVxmVersion = 24,
  kAttachBitmap = 25,
  kGetRect = 26,
  kFirstAccessor = 200,
};

}  // namespace

void MovieClipNatives(NativeCall* call) {
  const int index = call->methodIndex;
  // Must come before the switch, whose default would drop these indexes.
  if (index >= kFirstAccessor) {
    MovieClipAccessor(call, index);
    return;
  }
  switch (index) {
    case kAttachMovie:
      // These attach calls take the clip as an argument, so it is resolved here; the family
      // methods find their own.
      if (TimelineThread* clip = ThisClip(call)) AttachOrCreateClip(call, true, clip);
      return;
    case 18:  // duplicateMovieClip
    case 19:  // removeMovieClip
      MovieClipCopyMethod(call, index);
      return;
    case 1:   // swapDepths
    case 10:  // getDepth
    case 22:  // getNextHighestDepth
    case 23:  // getInstanceAtDepth
      MovieClipDepthMethod(call, index);
      return;
    case 2:  // localToGlobal
    case 3:  // globalToLocal
    case 4:  // hitTest
    case 5:  // getBounds
    case kGetRect:
      MovieClipGeometryMethod(call, index);
      return;
    case kGetBytesTotal:
    case kGetBytesLoaded:
    case kGetVxmVersion:
      MovieClipTimelineMethod(call, index);
      return;
    case 11:  // setMask
    case 20:  // startDrag
    case 21:  // stopDrag
      MovieClipMaskAndDragMethod(call, index);
      return;
    case kAttachAudio:
      if (TimelineThread* clip = ThisClip(call)) AttachAudioToClip(call, clip);
      return;
    case kAttachVideo:
      // Video is attached to Video objects, never to clips.
      return;
    case kAttachBitmap:
      if (TimelineThread* clip = ThisClip(call)) AttachBitmapToClip(call, clip);
      return;
    default:
      // Indexes 12 to 17 have no case of their own and arrive here together, so 13 (stop) goes to
      // the timeline family. Other unknown indexes are ignored.
      if (index >= kPlay && index <= kGotoAndStop) MovieClipTimelineMethod(call, index);
      return;
  }
}

}  // namespace vxm
