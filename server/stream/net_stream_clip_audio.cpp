// A stream's sound played through clips (MovieClip.attachAudio): each
// attached clip's own stream-sound player plays the direct sound, and the
// play-out buffer's mixer channel takes the first clip's sound transform.
// A clip that goes lets the stream go first (TimelineThread::ReleaseSound),
// so no message reaches a clip's player once it is being deleted.
#include <algorithm>

#include "media/sound/stream_message.h"
#include "player/timeline/timeline_sound.h"
#include "player/timeline/timeline_thread.h"
#include "server/stream/net_stream.h"

namespace vxm {

void NetStream::AttachAudio(TimelineThread* clip) {
  if (clip == nullptr) return;
  std::lock_guard<std::mutex> hold(clipsLock_);
  if (std::find(audioClips_.begin(), audioClips_.end(), clip) == audioClips_.end()) audioClips_.push_back(clip);
}

void NetStream::DetachAudio(TimelineThread* clip) {
  // Waits out a message being handed to the clip on the receive thread.
  std::lock_guard<std::mutex> playing(audioLock_);
  std::lock_guard<std::mutex> hold(clipsLock_);
  audioClips_.erase(std::remove(audioClips_.begin(), audioClips_.end(), clip), audioClips_.end());
}

bool NetStream::PlayThroughClips(StreamMessage* message) {
  std::vector<TimelineThread*> clips;
  {
    std::lock_guard<std::mutex> hold(clipsLock_);
    if (audioClips_.empty()) return false;
    clips = audioClips_;
  }
  // Every clip but the last gets a copy.
  for (size_t i = 0; i < clips.size(); ++i) {
    StreamMessage* giving = i + 1 == clips.size() ? message : message->Clone();
    if (giving == nullptr) continue;
    clips[i]->AttachAudio(giving, static_cast<AudioSource*>(this));
  }
  return true;
}

SoundTransformOwner* NetStream::AudioTransformOwner() {
  std::lock_guard<std::mutex> hold(clipsLock_);
  return audioClips_.empty() ? nullptr : audioClips_.front()->sound;
}

// The window thread deletes a clip's player only after the clip let the
// stream go, and the receive thread asks under audioLock_, which that waits for.
StreamSoundPlayer* NetStream::SoundPlayer() {
  std::lock_guard<std::mutex> hold(clipsLock_);
  if (!audioClips_.empty()) {
    TimelineSound* sound = audioClips_.front()->sound;
    if (sound != nullptr && sound->livePlayer != nullptr) return sound->livePlayer;
  }
  return ownSoundPlayer_;
}

void NetStream::ReleaseAudioClips() {
  std::vector<TimelineThread*> clips;
  {
    std::lock_guard<std::mutex> playing(audioLock_);
    std::lock_guard<std::mutex> hold(clipsLock_);
    clips.swap(audioClips_);
  }
  for (TimelineThread* clip : clips) {
    if (clip->audioSource() == static_cast<AudioSource*>(this)) clip->SetAudioSource(nullptr);
  }
}

}  // namespace vxm
