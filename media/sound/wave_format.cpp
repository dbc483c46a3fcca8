#include "media/sound/wave_format.h"

#include "media/sound/sound_format.h"

namespace vxm {

WaveFormat MakeWaveFormat(uint32_t format) {
  WaveFormat f;
  f.sampleRate = SampleRateOf(format);
  f.channels = IsStereo(format) ? 2 : 1;
  f.bitsPerSample = Is16Bit(format) ? 16 : 8;
  f.blockAlign = uint16_t(f.bitsPerSample * f.channels / 8);
  f.avgBytesPerSec = f.blockAlign * f.sampleRate;
  return f;
}

}  // namespace vxm
