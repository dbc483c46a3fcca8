// Stopping the clips' sounds on reset and when the host lets its window go.
#include "media/sound/sound_mixer.h"
#include "player/player.h"
#include "player/timeline/sound_service.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

void Player::StopClipSounds() {
  if (playing) {
    StopFrameTimer();
    playing = false;
  }
  // The sounds stop also when the timer was already stopped: a reset of a
  // stopped player leaves nothing playing.
  SoundMixer* mixer = ProcessMixer();
  PtrVector& timelines = displayList().timelines;
  for (int32_t i = 0; i < timelines.Count(); ++i) {
    auto* t = static_cast<TimelineThread*>(timelines.At(i));
    t->StopStreamSound();
    if (mixer != nullptr) mixer->StopOwnerSounds(t, nullptr);
  }
}

}  // namespace vxm
