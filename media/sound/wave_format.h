// The platform wave format of a sound format byte.
#pragma once

#include <cstdint>

#include "platform/audio/wave_out.h"

namespace vxm {

// PCM; rate from the rate index except codec nibble 5 (8000 Hz) and 4 (16000 Hz).
WaveFormat MakeWaveFormat(uint32_t format);

}  // namespace vxm
