// MovieClip.attachAudio: the clip plays a microphone or a network stream
// through its own stream-sound player; any other value lets the current
// source go.
#include "builtins/clip/movie_clip_natives.h"
#include "core/script/script_object.h"
#include "media/sound/stream_message.h"
#include "platform/system/clock.h"
#include "player/capture/microphone_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "player/timeline/audio_source.h"
#include "player/timeline/timeline_thread.h"
#include "server/stream/net_stream.h"

namespace vxm {
namespace {

// An empty audio message starts the clip's stream-sound player over (made
// here, on the window thread, for the new source).
void RestartClipAudio(TimelineThread* clip, AudioSource* source) {
  StreamMessage* message = StreamMessage::New();
  if (message == nullptr) return;
  message->Resize(0);
  message->SetType(kMsgAudio);
  message->SetTimestamp(timeGetTime() & Player::kClockMask);
  message->SetStreamId(0);
  clip->AttachAudio(message, source);
}

}  // namespace

void AttachAudioToClip(NativeCall* call, TimelineThread* clip) {
  if (call->argc < 1) return;
  const ScriptValue v = call->argv[0].LookThrough();
  AudioSource* source = nullptr;
  if (v.IsObject()) {
    MicrophoneList* microphones = call->player->microphones();
    source = microphones != nullptr ? microphones->Find(v.Object()) : nullptr;
    if (source == nullptr) {
      if (NetStream* stream = NetStream::Of(v.Object())) source = static_cast<AudioSource*>(stream);
    }
    // Other objects change nothing.
    if (source == nullptr) return;
  }
  AudioSource* current = clip->audioSource();
  if (source == current) return;
  if (current != nullptr) {
    clip->SetAudioSource(nullptr);
    current->DetachAudio(clip);
  }
  if (source != nullptr) {
    clip->SetAudioSource(source);
    RestartClipAudio(clip, source);
    source->AttachAudio(clip);
  } else if (current != nullptr) {
    RestartClipAudio(clip, nullptr);
  }
}

}  // namespace vxm
