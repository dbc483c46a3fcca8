// The `transform` property of a clip written by script: the placement of
// the clip a vexil.geom.Transform stands for is copied onto this clip.
#pragma once

#include "core/script/script_value.h"

namespace vxm {

class DisplayObject;
class Player;
class TimelineThread;
struct NativeCall;

// The display object of a Transform object's clip; null for any other value,
// a Transform without a clip, or a clip that is gone.
DisplayObject* TransformTarget(Player& player, ScriptValue value);

// The setter: with a Transform whose clip still exists, this clip takes that
// clip's matrix and colour transform and is redrawn; anything else does nothing.
void SetClipTransform(NativeCall* call, TimelineThread* clip);

}  // namespace vxm
