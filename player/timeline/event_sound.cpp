// Event sounds that a timeline's SoundStart tags and Sound objects start: a
// channel for the sound character with the tag's sync flags, points, loops
// and envelope (or the object's offset and loops), owned by the timeline and
// shaped by its clip chain's transform.
#include "media/sound/sound_mixer.h"
#include "player/movie/character.h"
#include "player/player_core.h"
#include "player/movie/sound_info.h"
#include "player/timeline/sound_service.h"
#include "player/timeline/timeline_sound.h"
#include "player/timeline/timeline_thread.h"
#include "platform/system/process_lock.h"

namespace vxm {

namespace {

// A channel for the sound character, owned by the timeline and shaped by
// its transform; null without a mixer, a sound or memory.
SoundChannel* NewEventChannel(PlayerCore* player, TimelineThread* timeline, Character* sound) {
  if (ProcessMixer() == nullptr || sound == nullptr || sound->kind != kCharSound) return nullptr;
  auto* c = new SoundChannel(player);
  if (c == nullptr) return nullptr;
  c->format = &sound->sound;
  c->exportName = sound->exportName;
  c->movieSound = true;
  c->ownerTag = timeline;
  if (timeline != nullptr) {
    if (TimelineSound* owner = timeline->GetSound()) {
      timeline->RefreshStreamFeed();
      c->transformOwner = owner;
    }
  }
  return c;
}

}  // namespace

void PlayerCore::StartTimelineSound(TimelineThread* timeline, Character* sound, const SoundInfo& info) {
  ++soundStarts;
  SoundChannel* c = NewEventChannel(this, timeline, sound);
  if (c == nullptr) return;
  c->syncFlags = info.SyncFlags();
  if (info.flags & SoundInfo::kHasInPoint) c->inPoint = int32_t(info.inPoint & 0x7FFFFFFF);
  if (info.flags & SoundInfo::kHasOutPoint) c->outPoint = int32_t(info.outPoint & 0x7FFFFFFF);
  c->loops = info.loops;
  c->envelope.count = info.envelopeCount;
  for (int i = 0; i < info.envelopeCount && i < SoundEnvelope::kMaxPoints; ++i)
    c->envelope.points[i] = {info.envelope[i].position, info.envelope[i].left, info.envelope[i].right};
  ProcessMixer()->StartChannel(c, GetCurrentVersion());
  c->Release();
}

void PlayerCore::StartScriptSound(TimelineThread* owner, Character* sound, SoundObjectLink* object,
                                  double offsetSeconds, int32_t loops) {
  ++soundStarts;
  SoundChannel* c = NewEventChannel(this, owner, sound);
  if (c == nullptr) return;
  // The offset in 44 kHz samples; NaN, negative and huge offsets clamp.
  const double samples = offsetSeconds * 44100.0;
  c->inPoint = samples > 0 && samples < 2147483647.0 ? int32_t(samples) : samples >= 2147483647.0 ? 0x7FFFFFFF : 0;
  c->loops = loops;
  if (object != nullptr) {
    object->SetSoundPosition(uint32_t(c->inPoint));
    c->soundObject = object;
    c->completionList = &soundCompletions;
    object->Hold(true);
  }
  ProcessMixer()->StartChannel(c, GetCurrentVersion());
  c->Release();
}

}  // namespace vxm
