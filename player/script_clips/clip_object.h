// ClipObject: the script face of a clip timeline. Its properties are the
// clip's variables; values refer to it through its ObjectRef (clip
// references), never directly, so that references outlive the clip.
#pragma once

#include "core/script/script_object.h"

namespace vxm {

class PlayerCore;
class TimelineThread;

class ClipObject : public ScriptObject {
 public:
  explicit ClipObject(TimelineThread* clip);
  // The clip forgets its script object; then the object is destroyed.
  ~ClipObject() override;

  void* GetDisplayObject() const override { return clip_; }
  TimelineThread* clip() const { return clip_; }

 private:
  TimelineThread* clip_;
};

// A clip object of capacity 4 on the player's heap, without security
// contexts (the placing code gives them); null when memory runs out.
ClipObject* NewClipObject(PlayerCore& player, TimelineThread* clip);

// The clip a script object stands for, or null.
inline TimelineThread* ClipOf(const ScriptObject* object) {
  return object != nullptr ? static_cast<TimelineThread*>(object->GetDisplayObject()) : nullptr;
}

// The script object of a clip's root as `_root` answers it: parents up to
// the stage, stopping at a _lockroot clip of version 7 (or whose parent is),
// unless the player's lock-root override is set. Null when none.
ScriptObject* ClipRootObject(PlayerCore& player, TimelineThread* clip);

// Deletes a clip's script object as the clip goes (references to it turn
// into path references). Safe inside a sweep.
void DestroyClipObject(TimelineThread* clip);

}  // namespace vxm
