// Volume envelopes: up to 8 points of left/right levels (32768 = unity) at
// positions in 44-kHz units, applied in place with linear ramps.
#pragma once

#include <cstdint>

namespace vxm {

struct EnvelopePoint {
  uint32_t position;  // 44-kHz units
  uint16_t left;
  uint16_t right;
};

struct SoundEnvelope {
  static constexpr int kMaxPoints = 8;
  int32_t count = 0;
  EnvelopePoint points[kMaxPoints] = {};
};

// Applies the envelope to count44 44-kHz units of buffer (raw PCM of format)
// that start at envelope position position44.
void ApplyEnvelope(uint32_t format, uint8_t* buffer, int32_t count44, uint32_t position44,
                   const SoundEnvelope& envelope);

// One segment: every stride-th sample scaled by (level >> 15) / 32768, then
// level += delta. Levels are 15-bit fixed point (unity = 32768 << 15).
void ScaleSamples8(uint8_t* samples, int32_t count, int stride, int32_t level, int32_t delta);
void ScaleSamples16(int16_t* samples, int32_t count, int stride, int32_t level, int32_t delta);

}  // namespace vxm
