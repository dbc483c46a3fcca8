// The output device of a stream sound player, and the blocks it plays: a
// wave header first, then the hold link, owner, sizes and the samples.
#pragma once

#include <cstdint>

#include "platform/audio/wave_out.h"

namespace vxm {

class StreamSoundPlayer;

struct AudioBlock {
  WaveHeader header;
  AudioBlock* nextHeld = nullptr;  // while the device is paused
  StreamSoundPlayer* owner = nullptr;
  uint32_t capacity = 0;
  uint32_t length = 0;  // bytes to play
  uint8_t* data = nullptr;
};

class AudioOutput {
 public:
  explicit AudioOutput(StreamSoundPlayer* owner) : owner_(owner) {}
  virtual ~AudioOutput() = default;
  virtual int Open() { return 0; }
  virtual int Reset() { return 0; }
  virtual int Close() { return 0; }
  virtual int Pause() { return 0; }
  virtual int Resume() { return 0; }
  virtual int IsPaused() { return 0; }
  virtual int Write(AudioBlock*) { return 0; }
  virtual int Prepare(AudioBlock*) { return 0; }
  virtual int Unprepare(AudioBlock*) { return 0; }
  virtual void Lock() {}
  virtual void Unlock() {}

 protected:
  StreamSoundPlayer* owner_;
};

}  // namespace vxm
