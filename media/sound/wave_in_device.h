// The recording device of a microphone capture: 16 buffers queued on the
// platform device, a queue of filled ones read by the capture thread,
// recording stopped while all 16 wait and restarted by the next read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/audio/wave_in.h"

namespace vxm {

// What the device reads of its owner (the microphone capture).
struct WaveInOwner {
  int deviceIndex = 0;
  uint32_t format = 0x06;
};

class WaveInDevice {
 public:
  static constexpr int kBuffers = 16;

  explicit WaveInDevice(const WaveInOwner* owner) : owner_(owner) {}
  ~WaveInDevice() { Close(); }
  WaveInDevice(const WaveInDevice&) = delete;
  WaveInDevice& operator=(const WaveInDevice&) = delete;

  // Queues 16 buffers of bufferSize bytes; recording starts at the first Read.
  bool Open(uint32_t bufferSize);
  // Copies the oldest filled buffer to out (bufferSize bytes) and sets
  // gotData; false once stopRequested is set.
  bool Read(uint8_t* out, bool* gotData, const std::atomic<bool>* stopRequested);
  void Close();

  int queuedCount();
  bool IsOpen() const { return handle_ != nullptr; }

 private:
  static void CaptureCallback(void* device, uint32_t message, WaveHeader* header);

  WaveIn* handle_ = nullptr;
  const WaveInOwner* owner_;
  uint8_t* buffers_[kBuffers] = {};
  uint32_t bufferSize_ = 0;
  WaveHeader headers_[kBuffers];
  int doneQueue_[kBuffers] = {};
  int doneCount_ = 0;
  std::mutex lock_;
  bool restartNeeded_ = false;
  bool startPending_ = false;
  std::atomic<bool> closed_{true};
};

// The user's preferred recording device as the key store names it (the
// "Record" value of the sound mapper key); empty when none is named.
std::string PreferredRecordName();
// The device whose product name equals recordName (the user's preferred
// recording device), compared byte for byte; 0 when none matches.
int GetPreferredWaveInDevice(const char* recordName);
// The device's product name, or "Unknown Microphone".
void GetWaveInDeviceName(int index, char* out, size_t capacity);

}  // namespace vxm
