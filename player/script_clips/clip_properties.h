// The 22 standard clip properties by index (the property opcodes, "_x"-style
// variable names and text-field bindings all come here), and the target
// path text of a clip in slash or dot form.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class DisplayObject;
class PlayerCore;
class StringBuffer;
class TimelineThread;

enum ClipPropertyIndex : int {
  kClipX = 0,
  kClipY = 1,
  kClipXScale = 2,
  kClipYScale = 3,
  kClipCurrentFrame = 4,
  kClipTotalFrames = 5,
  kClipAlpha = 6,
  kClipVisible = 7,
  kClipWidth = 8,
  kClipHeight = 9,
  kClipRotation = 10,
  kClipTarget = 11,
  kClipFramesLoaded = 12,
  kClipName = 13,
  kClipDropTarget = 14,
  kClipUrl = 15,
  kClipHighQuality = 16,
  kClipFocusRect = 17,
  kClipSoundBufTime = 18,
  kClipQuality = 19,
  kClipXMouse = 20,
  kClipYMouse = 21,
};

// The value of a property. False (out undefined) for an unknown index or a
// clip without a movie or display object.
bool GetClipProperty(PlayerCore& player, TimelineThread* clip, int index, ScriptValue* out);
// A script's write: read-only properties and refused writes change nothing.
void SetClipPropertyFromValue(PlayerCore& player, TimelineThread* clip, int index, ScriptValue value);
// Sets a property by number; NaN and clips without a movie or display
// object change nothing.
void SetClipNumericProperty(PlayerCore& player, TimelineThread* clip, int index, double number);

// The clip's path ("/a/b", "_level0.a.b", "_level2/a"); separator '/' or '.'.
// True when the path is not empty. Without noCache the clip keeps the path
// and gives it again until it is renamed.
bool GetTargetPath(PlayerCore& player, StringBuffer* out, TimelineThread* clip, char separator,
                   bool noCache);
// Forgets the clip's kept target paths.
void DropCachedTargetPaths(TimelineThread* clip);
// After a rename, over the object and everything below it (children
// first): the clips' text-variable cells become plain values and leave the
// map of bound variables, and their kept target paths go.
void DropClipPathsAndBindings(PlayerCore& player, DisplayObject* object);

}  // namespace vxm
