/*
 * Links players and captures into two lists through their own next fields, both guarded by one
 * lock. Players are only linked and unlinked here, while captures are created on request and
 * deleted with the registry.
 */
#include "media/sound/live_audio_registry.h"

#include <new>

#include "media/sound/microphone_capture.h"
#include "media/sound/stream_sound_player.h"

namespace vxm {

LiveAudioRegistry::~LiveAudioRegistry() {
  // The list is detached under the lock but deleted outside it, because deleting a capture waits
  // for its thread.
  MicrophoneCapture* list;
  {
    std::lock_guard<std::mutex> hold(lock_);
    list = captures_;
    captures_ = nullptr;
  }
  while (list != nullptr) {
    MicrophoneCapture* gone = list;
    list = gone->next;
    delete gone;
  }
}

MicrophoneCapture* LiveAudioRegistry::Capture(int deviceIndex, bool* created) {
  if (created != nullptr) *created = false;
  // Held from search to insertion, so two callers cannot create two captures for one device.
  std::lock_guard<std::mutex> hold(lock_);
  for (MicrophoneCapture* c = captures_; c != nullptr; c = c->next)
    if (c->deviceIndex() == deviceIndex) return c;
  auto* capture = new (std::nothrow) MicrophoneCapture(deviceIndex);
  if (capture == nullptr) return nullptr;
  capture->next = captures_;
  captures_ = capture;
  if (created != nullptr) *created = true;
  return capture;
}

void LiveAudioRegistry::Add(StreamSoundPlayer* player) {
  std::lock_guard<std::mutex> hold(lock_);
  player->next = players_;
  players_ = player;
}

void LiveAudioRegistry::Remove(StreamSoundPlayer* player) {
  std::lock_guard<std::mutex> hold(lock_);
  // Walking the links themselves treats the first player like the others; an unlisted player
  // changes nothing.
  for (StreamSoundPlayer** link = &players_; *link != nullptr; link = &(*link)->next)
    if (*link == player) {
      *link = player->next;
      player->next = nullptr;
      return;
    }
}

bool LiveAudioRegistry::AllPlayersEnded() {
  std::lock_guard<std::mutex> hold(lock_);
  // An empty list counts as ended.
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
