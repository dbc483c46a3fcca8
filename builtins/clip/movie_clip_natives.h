// What the MovieClip natives (table 900) and the drawing natives (table
// 901) share: the clip of a call, depths, units, clip results, and the
// placement of new clips by script.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/script/script_value.h"

namespace vxm {

struct NativeCall;
class DisplayObject;
class PlayerCore;
class ScriptObject;
class TimelineThread;

// Script depth + this = depth in the display list.
constexpr int32_t kScriptDepthOffset = 16384;
// Depths from here up are refused.
constexpr int64_t kClipDepthLimit = 2130706430;

// The clip of the call's this value, null when it is no clip or has no
// display object.
TimelineThread* ThisClip(NativeCall* call);
// The clip looked up again through the this value's target path (with the
// access test of the running script); null when none is found.
TimelineThread* ThisClipByPath(NativeCall* call);
// The clip a value names: a clip reference, or a string or name taken as a
// target path; null for anything else.
TimelineThread* ClipFromValue(NativeCall* call, ScriptValue value);
// The clip a value names as a target path text (any value kind), or null.
TimelineThread* ClipFromPathText(NativeCall* call, ScriptValue value, TimelineThread* base);

// ToInt32(value) + 16384, in 64 bits (no overflow near 2^31).
int64_t InternalDepthOf(NativeCall* call, ScriptValue value);
// The version of the running script's movie, 0 when no script runs.
int RunningScriptVersion(PlayerCore& player);

// Script pixels to twips: x 20, truncated toward zero to 64 bits, low 32
// bits kept (NaN and infinities 0).
int32_t PixelsToTwips(double pixels);
// Twips to script pixels (x 0.05, not a division).
inline double TwipsToPixels(int32_t twips) { return twips * 0.05; }

// The clip reference of a display object's timeline record (the object's
// own timeline, or the clip that contains it) into the call's result, when
// the running script may reach it.
void SetTimelineResult(NativeCall* call, DisplayObject* object);

// attachMovie (attach) and createEmptyMovieClip (create) on clip.
void AttachOrCreateClip(NativeCall* call, bool attach, TimelineThread* clip);
// A copy of the clip at an internal depth; null when refused.
DisplayObject* DuplicateClipAtDepth(TimelineThread* clip, ScriptValue name, int64_t depth, ScriptObject* initObject);

// The families of table 900, each given the methods and accessors it owns.
void MovieClipCopyMethod(NativeCall* call, int index);
void MovieClipDepthMethod(NativeCall* call, int index);
void MovieClipTimelineMethod(NativeCall* call, int index);
// What getBytesLoaded and getBytesTotal report of a clip (a loaded image's
// received and announced bytes, a movie's tag data and length).
double ClipBytesLoaded(TimelineThread* clip);
double ClipBytesTotal(TimelineThread* clip);
void MovieClipGeometryMethod(NativeCall* call, int index);
void MovieClipMaskAndDragMethod(NativeCall* call, int index);
// attachAudio: a microphone to play back, or anything else to stop.
void AttachAudioToClip(NativeCall* call, TimelineThread* clip);
void MovieClipAccessor(NativeCall* call, int index);
void MovieClipCacheAccessor(NativeCall* call, int index);

}  // namespace vxm
