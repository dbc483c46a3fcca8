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

SoundObjectLink::SoundObjectLink(GarbageCollector* gc, ScriptObject* sound) : weak_(new GcWeakRef(gc, sound)) {}

SoundObjectLink::~SoundObjectLink() { delete weak_; }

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
  if (sound->rare().sound != link) return nullptr;  // no memory for the object's own record
  return link;
}

void Player::AddSoundComplete(SoundObjectRef* sound) {
  if (sound == nullptr) return;
  ProcessLockGuard lock;
  soundCompletions.Append(sound);
}

void Player::DispatchSoundComplete() {
  if (SoundMixer* mixer = ProcessMixer()) mixer->Reap();
  SoundObjectRef** taken = nullptr;
  int count = 0;
  {
    ProcessLockGuard lock;
    int pending = soundCompletions.count();
    if (pending == 0) return;
    taken = static_cast<SoundObjectRef**>(MemAlloc(sizeof(SoundObjectRef*) * size_t(pending)));
    if (taken == nullptr) return;
    count = soundCompletions.Take(taken, pending);
  }
  InterpreterState* state = GetInterpreterState(*this);
  for (int i = 0; i < count && state != nullptr && !abortFlag; ++i) {
    ScriptObject* object = static_cast<SoundObjectLink*>(taken[i])->object();
    if (object == nullptr) continue;  // collected before its sound ended
    uint32_t depth = state->stack()->count();
    CallFunctionAndRun(*this, object, nullptr, InternCString("onSoundComplete"), 0, nullptr);
    state->stack()->Truncate(depth);
  }
  MemFree(taken);
}

}  // namespace vxm
