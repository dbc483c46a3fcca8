// The process-wide list of stream sound players (and, later, microphone
// captures), under its own lock.
#pragma once

#include <mutex>

namespace vxm {

class StreamSoundPlayer;

class LiveAudioRegistry {
 public:
  void Add(StreamSoundPlayer* player);
  void Remove(StreamSoundPlayer* player);
  // True when every registered player has seen the end of its stream.
  bool AllPlayersEnded();
  int Count();

 private:
  std::mutex lock_;
  StreamSoundPlayer* players_ = nullptr;
};

}  // namespace vxm
