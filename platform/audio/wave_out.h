// Wave output devices: PCM buffers played in the order written, each handed
// back through a done callback; reset returns pending buffers unplayed. Two
// back ends: SDL2 audio, and a null device for headless runs that consumes
// buffers in real or virtual time and can record what it played.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

struct WaveFormat {
  uint32_t sampleRate = 44100;
  uint16_t channels = 2;
  uint16_t bitsPerSample = 16;
  uint16_t blockAlign = 4;
  uint32_t avgBytesPerSec = 176400;
};

enum WaveHeaderFlags : uint32_t {
  kWaveHeaderDone = 1,
  kWaveHeaderPrepared = 2,
  kWaveHeaderQueued = 16,
};

struct WaveHeader {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  uintptr_t user = 0;
  uint32_t flags = 0;
  uint32_t played = 0;  // bytes consumed by the device
  WaveHeader* next = nullptr;
};

inline constexpr int kWaveOk = 0;
inline constexpr int kWaveStillPlaying = 33;
inline constexpr int kWaveError = 1;

// The done message of a finished buffer.
inline constexpr uint32_t kWaveOutDone = 957;
using WaveOutCallback = void (*)(void* instance, uint32_t message, WaveHeader* header);

// Capability bits of the output device.
enum WaveCaps : uint32_t {
  kWaveCaps1M08 = 0x1, kWaveCaps1S08 = 0x2, kWaveCaps1M16 = 0x4, kWaveCaps1S16 = 0x8,
  kWaveCaps2M08 = 0x10, kWaveCaps2S08 = 0x20, kWaveCaps2M16 = 0x40, kWaveCaps2S16 = 0x80,
  kWaveCaps4M08 = 0x100, kWaveCaps4S08 = 0x200, kWaveCaps4M16 = 0x400, kWaveCaps4S16 = 0x800,
  kWaveCapsAll = 0xFFF,
};

class WaveOut {
 public:
  virtual ~WaveOut() = default;
  virtual int Prepare(WaveHeader* header) = 0;
  // kWaveStillPlaying while the header is queued.
  virtual int Unprepare(WaveHeader* header) = 0;
  virtual int Write(WaveHeader* header) = 0;
  // Every queued header is marked done and handed to the callback.
  virtual int Reset() = 0;
  const WaveFormat& format() const { return format_; }

 protected:
  WaveFormat format_;
};

enum class WaveBackend { kSdl, kNull };

// Process-wide choice of back end (SDL by default; VXM_AUDIO=null selects
// the null device).
void SetWaveBackend(WaveBackend backend);
WaveBackend GetWaveBackend();
// Formats of the output device; false when it cannot be asked.
bool GetWaveOutCaps(uint32_t* formats);
// Opens an output device; null when it cannot open. record: the null
// device keeps what it plays.
WaveOut* OpenWaveOutDevice(const WaveFormat& format, WaveOutCallback callback, void* instance,
                           bool record);
// Closes (resets first) and deletes the device.
void CloseWaveOutDevice(WaveOut* device);

// Controls of the null device.
namespace NullWaveOut {
// Virtual time: buffers are consumed only by Advance. Real time: a thread
// consumes them at the format's rate.
void SetVirtualTime(bool on);
// Consumes ms of audio on every open null device (virtual time).
void Advance(uint32_t ms);
// Formats the null device reports (all by default).
void SetCaps(uint32_t formats);
// Makes the next opens fail (for tests of refused devices).
void SetOpenFails(bool fail);
// Refuses to open at this sample rate (0 clears the refusal).
void RefuseRate(uint32_t rate);
int OpenCount();     // devices opened since the last ClearRecording
// What recording devices played (underruns as silence).
size_t RecordedBytes();
void CopyRecording(uint8_t* out, size_t offset, size_t length);
WaveFormat RecordedFormat();
void ClearRecording();
// Devices that do not record add what they play to the recording (the
// live sound of streams and microphones heard beside the mixer's).
void SetMixLiveDevices(bool on);
// Writes the recording as a RIFF WAVE file; false on failure.
bool WriteRecordingWav(const char* path);
}  // namespace NullWaveOut

}  // namespace vxm
