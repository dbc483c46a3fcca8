/*
 * Links a script object to its clip and undoes the link from whichever side goes first.
 */
#include "player/script_clips/clip_object.h"

#include "core/script/object_ref.h"
#include "player/player_core.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

ClipObject::ClipObject(TimelineThread* clip) : clip_(clip) {
  GcBarrier(GcOf(this), this, reinterpret_cast<uintptr_t>(clip));
}

ClipObject::~ClipObject() {
  // SurvivesSweep is asked before the clip is read, because a clip dying in the same sweep may
  // already be gone.
  if (clip_ != nullptr && SurvivesSweep(clip_) && clip_->scriptObject == this) {
    clip_->scriptObject = nullptr;
  }
  clip_ = nullptr;
}

ClipObject* NewClipObject(PlayerCore& player, TimelineThread* clip) {
  auto* object = new (player.collector()) ClipObject(clip);
  if (object == nullptr) return nullptr;
  if (!object->InitStorage(player.collector(), 4)) {
    delete object;
    return nullptr;
  }
  return object;
}

void DestroyClipObject(TimelineThread* clip) {
  ScriptObject* object = clip->scriptObject;
  if (object == nullptr) return;
  // Cleared before the delete, so the destructor finds another value here and leaves the clip
  // alone.
  clip->scriptObject = nullptr;
  // An object that dies in the running sweep is destroyed by it.
  if (SurvivesSweep(object)) delete object;
}

}  // namespace vxm
