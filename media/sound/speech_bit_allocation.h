// Integer bit allocation of the speech codec: spreads 198 bits per frame over
// the 124 coded coefficients from their band gains alone, at most 6 bits each.
#pragma once

#include <cstdint>

#include "media/sound/speech_kernels.h"

namespace vxm {

// gains: 124 per-coefficient gains (whole numbers). Fills bits[124] and
// returns the unused count L (198 - the bits given). The kernels count the
// bits of each threshold tried.
int SpeechBitAllocation(const float* gains, uint8_t* bits,
                        const SpeechKernels& kernels = SpeechPlainKernels());

// Shifts that bring a non-zero value to at least 2^30 (2^14 for 16 bits) in
// magnitude; 0 for 0.
int NormalizeShift32(int32_t value);
int NormalizeShift16(int16_t value);

}  // namespace vxm
