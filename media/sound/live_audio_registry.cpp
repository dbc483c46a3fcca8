#include "media/sound/live_audio_registry.h"

#include "media/sound/stream_sound_player.h"

namespace vxm {

void LiveAudioRegistry::Add(StreamSoundPlayer* player) {
  std::lock_guard<std::mutex> hold(lock_);
  player->next = players_;
  players_ = player;
}

void LiveAudioRegistry::Remove(StreamSoundPlayer* player) {
  std::lock_guard<std::mutex> hold(lock_);
  for (StreamSoundPlayer** link = &players_; *link != nullptr; link = &(*link)->next)
    if (*link == player) {
      *link = player->next;
      player->next = nullptr;
      return;
    }
}

bool LiveAudioRegistry::AllPlayersEnded() {
  std::lock_guard<std::mutex> hold(lock_);
  for (StreamSoundPlayer* p = players_; p != nullptr; p = p->next)
    if (!p->EndOfStream()) return false;
  return true;
}

int LiveAudioRegistry::Count() {
  std::lock_guard<std::mutex> hold(lock_);
  int n = 0;
  for (StreamSoundPlayer* p = players_; p != nullptr; p = p->next) ++n;
  return n;
}

}  // namespace vxm
