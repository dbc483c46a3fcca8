// Constant tables of the speech codec: band layout, gain tables and the
// quantiser levels for 1 to 6 bits.
#pragma once

#include <cstdint>

namespace vxm {

inline constexpr int kSpeechBands = 23;
inline constexpr int kSpeechCodedCoefficients = 124;
inline constexpr int kSpeechFrameBits = 198;

// Start coefficient of each band; entry 23 is the end of band 22.
extern const uint8_t kSpeechBandStart[kSpeechBands + 1];
extern const float kSpeechBand0Gains[64];
extern const float kSpeechGainDifferences[32];
// kSpeechLevels[b] holds the 2^b levels of b-bit quantisation (b = 1..6).
extern const float* const kSpeechLevels[7];

}  // namespace vxm
