// The process-wide lists of stream sound players and microphone captures
// (one a recording device), under its own lock.
#pragma once

#include <mutex>

namespace vxm {

class MicrophoneCapture;
class StreamSoundPlayer;

class LiveAudioRegistry {
 public:
  LiveAudioRegistry() = default;
  // Every capture goes (its thread stopped first).
  ~LiveAudioRegistry();
  LiveAudioRegistry(const LiveAudioRegistry&) = delete;
  LiveAudioRegistry& operator=(const LiveAudioRegistry&) = delete;

  // The capture of the recording device, made on first use (created tells
  // which); null without memory.
  MicrophoneCapture* Capture(int deviceIndex, bool* created);

  void Add(StreamSoundPlayer* player);
  void Remove(StreamSoundPlayer* player);
  // True when every registered player has seen the end of its stream.
  bool AllPlayersEnded();
  int Count();

 private:
  std::mutex lock_;
  StreamSoundPlayer* players_ = nullptr;
  MicrophoneCapture* captures_ = nullptr;
};

}  // namespace vxm
