// Wave input (recording) devices: buffers added by the reader are filled in
// order and handed to the data callback; stop pauses recording, reset hands
// back every buffer. Back ends: SDL2 capture and a null device that records
// a test signal in real or virtual time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/wave_out.h"

namespace vxm {

// The data message of a filled capture buffer.
inline constexpr uint32_t kWaveInData = 960;
using WaveInCallback = void (*)(void* instance, uint32_t message, WaveHeader* header);

class WaveIn {
 public:
  virtual ~WaveIn() = default;
  virtual int Prepare(WaveHeader* header) = 0;
  virtual int Unprepare(WaveHeader* header) = 0;
  virtual int AddBuffer(WaveHeader* header) = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  // Hands back every added buffer (with what it holds so far).
  virtual int Reset() = 0;
};

// The back end of recording devices: VXM_AUDIO_IN ("sdl" or "null") when
// set, else that of wave output.
WaveBackend GetWaveInBackend();

int GetWaveInDeviceCount();
// The device's product name; false when its capabilities cannot be read.
bool GetWaveInProductName(int index, char* out, size_t capacity);
WaveIn* OpenWaveInDevice(int index, const WaveFormat& format, WaveInCallback callback,
                         void* instance);
void CloseWaveInDevice(WaveIn* device);

namespace NullWaveIn {
// Records a sine of this frequency and amplitude (0: silence).
void SetSignal(double hz, double amplitude);
// Names of the null capture devices (default one, "Null Microphone").
void SetDeviceNames(const char* const* names, int count);
// Virtual time: records ms of signal on every started null capture device.
void Advance(uint32_t ms);
}  // namespace NullWaveIn

}  // namespace vxm
