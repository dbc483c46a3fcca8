/*
 * Connects script Sound objects with the mixer's channels and calls onSoundComplete when their
 * sounds end. LinkFor gives an object its one link, and Hold keeps the object alive while it
 * plays. Ended sounds wait in soundCompletions, guarded by the process lock, until
 * DispatchSoundComplete takes them, calls the handlers and then has UpdateHolds release the
 * objects that no longer play.
 */
#include "player/timeline/sound_object_link.h"

#include "core/memory/gc_root.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "core/memory/mem_alloc.h"
#include "core/script/rare_fields.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "media/sound/sound_mixer.h"
#include "platform/system/process_lock.h"
#include "player/player.h"
#include "player/timeline/sound_service.h"

namespace vxm {

SoundObjectLink::SoundObjectLink(GarbageCollector* gc, ScriptObject* sound)
    : weak_(new GcWeakRef(gc, sound)), gc_(gc) {}

// The player's heap goes with the player: a held object is not released.
SoundObjectLink::~SoundObjectLink() {
  delete holdRoot_;
  delete weak_;
}

// holdRoot_ tells whether the object is held, so repeated calls with the same value take or drop
// no second reference.
void SoundObjectLink::Hold(bool playing) {
  if (playing && holdRoot_ == nullptr) {
    // A root for the collector's tracing and a counted reference for the
    // reap of objects whose count fell to zero.
    held_ = object();
    if (held_ == nullptr) return;
    holdRoot_ = new GcRoot(gc_, &held_, sizeof held_);
    if (holdRoot_ == nullptr) {
      held_ = nullptr;
      return;
    }
    held_->AddRef();
  } else if (!playing && holdRoot_ != nullptr) {
    delete holdRoot_;
    holdRoot_ = nullptr;
    // The member is cleared before the release, which may drop the object's last reference.
    ScriptObject* released = held_;
    held_ = nullptr;
    released->Release();
  }
}

void SoundObjectLinks::UpdateHolds(SoundMixer* mixer) {
  for (int32_t i = 0; i < links_.Count(); ++i) {
    auto* link = static_cast<SoundObjectLink*>(links_.At(i));
    // With a mixer, only links already held are asked about, so this ends holds but starts none.
    // Without one, every hold ends.
    if (link->held() || mixer == nullptr) link->Hold(mixer != nullptr && mixer->IsObjectPlaying(link));
  }
}

// Being noexcept, it makes a new expression yield null without running the constructor when memory
// is short; LinkFor tests for that.
void* SoundObjectLink::operator new(size_t size) noexcept { return MemAlloc(size); }
void SoundObjectLink::operator delete(void* pointer) { MemFree(pointer); }

ScriptObject* SoundObjectLink::object() const {
  return weak_ != nullptr ? static_cast<ScriptObject*>(weak_->target()) : nullptr;
}

SoundObjectLinks::~SoundObjectLinks() {
  for (int32_t i = 0; i < links_.Count(); ++i) delete static_cast<SoundObjectLink*>(links_.At(i));
  links_.Free();
}

SoundObjectLink* SoundObjectLinks::LinkFor(GarbageCollector* gc, ScriptObject* sound) {
  if (sound == nullptr || sound->classCode() != kClassSound) return nullptr;
  if (void* kept = sound->rare().sound) return static_cast<SoundObjectLink*>(kept);
  auto* link = new SoundObjectLink(gc, sound);
  if (link == nullptr) return nullptr;
  if (links_.Append(link) < 0) {
    delete link;
    return nullptr;
  }
  sound->SetSoundRef(link);
  // The link is not deleted here: it is already in links_, and the destructor frees it.
  if (sound->rare().sound != link) return nullptr;  // no memory for the object's own record
  return link;
}

void Player::AddSoundComplete(SoundObjectRef* sound) {
  if (sound == nullptr) return;
  // DispatchSoundComplete empties the list under the same lock.
  ProcessLockGuard lock;
  soundCompletions.Append(sound);
}

void Player::DispatchSoundComplete() {
  SoundMixer* mixer = ProcessMixer();
  if (mixer != nullptr) mixer->Reap();
  SoundObjectRef** taken = nullptr;
  int count = 0;
  {
    // The lock covers only the taking of the list and is released before any script runs.
    ProcessLockGuard lock;
    int pending = soundCompletions.count();
    // If this allocation fails nothing is taken, and the entries stay queued for a later call.
    if (pending != 0) taken = static_cast<SoundObjectRef**>(MemAlloc(sizeof(SoundObjectRef*) * size_t(pending)));
    if (taken != nullptr) count = soundCompletions.Take(taken, pending);
  }
  InterpreterState* state = GetInterpreterState(*this);
  for (int i = 0; i < count && state != nullptr && !abortFlag; ++i) {
    ScriptObject* object = static_cast<SoundObjectLink*>(taken[i])->object();
    if (object == nullptr) continue;  // collected before its sound ended
    uint32_t depth = state->stack()->count();
    CallFunctionAndRun(*this, object, nullptr, InternCString("onSoundComplete"), 0, nullptr);
    // Removes the handler's result, so the stack is as deep as before the call.
    state->stack()->Truncate(depth);
  }
  MemFree(taken);
  // The objects are let go only after they heard of their sounds' end.
  soundLinks.UpdateHolds(mixer);
}

}  // namespace vxm
