// The buffer queue shared by the wave output back ends: headers play in the
// order written; a consumer pulls bytes and finished headers go to the done
// callback outside the queue's lock.
#pragma once

#include <mutex>

#include "platform/audio/wave_out.h"

namespace vxm {

class QueuedWaveOut : public WaveOut {
 public:
  QueuedWaveOut(const WaveFormat& format, WaveOutCallback callback, void* instance);
  int Prepare(WaveHeader* header) override;
  int Unprepare(WaveHeader* header) override;
  int Write(WaveHeader* header) override;
  int Reset() override;

 protected:
  // Fills out with the next bytes of the queue (silence where it runs dry);
  // returns the bytes that came from buffers.
  size_t Consume(uint8_t* out, size_t bytes);
  uint8_t SilenceByte() const { return format_.bitsPerSample == 8 ? 128 : 0; }

 private:
  void Complete(WaveHeader* finished);

  std::mutex mutex_;
  WaveHeader* head_ = nullptr;
  WaveHeader* tail_ = nullptr;
  WaveOutCallback callback_;
  void* instance_;
};

}  // namespace vxm
