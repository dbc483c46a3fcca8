// Time stamps of a publishing stream: while the microphone delivers audio,
// video and data are stamped from its last audio stamp plus the real time
// since; without audio they follow the camera's own stamps, continuing from
// the last time reached.
#pragma once

#include <cstdint>
#include <mutex>

#include "server/stream/buffer_events.h"

namespace vxm {

class PublishClock {
 public:
  static constexpr uint32_t kUnset = 0xFFFFFFFF;

  explicit PublishClock(StreamBufferClock clock = nullptr);

  // The stamp for a message whose source stamped it `stamp`.
  uint32_t Now(uint32_t stamp);
  // The stamp of the audio just sent, or kUnset when the audio stopped.
  void SetTime(uint32_t stamp);
  // Back to no audio and no stamps seen.
  void Reset();

 private:
  uint32_t Clock() const { return clock_() & 0x7FFFFFFF; }
  uint32_t NowLocked(uint32_t stamp);

  std::mutex lock_;
  uint32_t baseStamp_ = kUnset;
  uint32_t baseRealTime_ = kUnset;
  uint32_t offset_ = kUnset;
  uint32_t firstStamp_ = kUnset;
  StreamBufferClock clock_;
};

}  // namespace vxm
