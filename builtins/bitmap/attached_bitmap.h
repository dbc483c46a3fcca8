// MovieClip.attachBitmap and the clips that show an attached bitmap as
// bitmap arguments.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class BitmapData;
class TimelineThread;
struct NativeCall;

// attachBitmap(bitmapData, depth [, pixelSnapping [, smoothing]]) on clip.
void AttachBitmapToClip(NativeCall* call, TimelineThread* clip);
// The bitmap shown by the object a clip reference stands for (resolved
// with the running script's access check), else null.
BitmapData* AttachedBitmapOfClipValue(NativeCall* call, ScriptValue value);

}  // namespace vxm
