// The mixer of the sound tests on the null wave backend: virtual time, every
// capability, devices that open, the recording cleared; driven by the test's
// clock with no timer thread of its own.
#pragma once

#include <cstdint>

#include "media/sound/sound_mixer.h"
#include "platform/audio/wave_out.h"

namespace vxm {

inline void InitMixerOnNullWaveOut(SoundMixer& mixer, SoundClock clock) {
  SetWaveBackend(WaveBackend::kNull);
  NullWaveOut::SetVirtualTime(true);
  NullWaveOut::SetCaps(kWaveCapsAll);
  NullWaveOut::SetOpenFails(false);
  NullWaveOut::ClearRecording();
  mixer.SetClock(clock);
  mixer.SetTimerEnabled(false);
  mixer.Init();
}

}  // namespace vxm
