/*
 * Scales raw PCM in place by a piecewise linear volume curve. ApplyEnvelope cuts the buffer into
 * segments at the envelope points, works out a start level and a per-frame step for each, and
 * hands them to the 8-bit or 16-bit scaler. Positions stay in 44-kHz units while lengths are
 * counted in frames of the buffer's own rate.
 */
#include "media/sound/sound_envelope.h"

#include "media/sound/sound_format.h"

namespace vxm {
namespace {

constexpr int32_t kUnity = int32_t(32768) << 15;

}  // namespace

void ScaleSamples16(int16_t* samples, int32_t count, int stride, int32_t level, int32_t delta) {
  if (delta == 0 && level == kUnity) return;
  // A constant zero level writes silence directly; a ramp that merely starts at zero has a
  // non-zero delta and takes the loop below.
  if (delta == 0 && level == 0) {
    for (int32_t i = 0; i < count; ++i) samples[i * stride] = 0;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t s = samples[i * stride];
    // Half volume is level 16384 << 15, so a sample of 1000 becomes (1000 * 16384) >> 15 = 500.
    samples[i * stride] = int16_t((int64_t(s) * (level >> 15)) >> 15);
    // Unsigned addition wraps, where signed overflow would be undefined.
    level = int32_t(uint32_t(level) + uint32_t(delta));
  }
}

void ScaleSamples8(uint8_t* samples, int32_t count, int stride, int32_t level, int32_t delta) {
  if (delta == 0 && level == kUnity) return;
  if (delta == 0 && level == 0) {
    for (int32_t i = 0; i < count; ++i) samples[i * stride] = 128;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    // Unsigned 8-bit PCM is silent at 128, so samples are centred on zero for scaling and moved
    // back afterwards.
    int32_t s = int32_t(samples[i * stride]) - 128;
    samples[i * stride] = uint8_t(((int64_t(s) * (level >> 15)) >> 15) + 128);
    level = int32_t(uint32_t(level) + uint32_t(delta));
  }
}

void ApplyEnvelope(uint32_t format, uint8_t* buffer, int32_t count44, uint32_t p,
                   const SoundEnvelope& envelope) {
  const int count = envelope.count < 0 ? 0
                    : envelope.count > SoundEnvelope::kMaxPoints ? SoundEnvelope::kMaxPoints
                                                                 : envelope.count;
  if (count == 0 || count44 <= 0) return;
  const int s = RateShiftOf(format);
  const bool stereo = IsStereo(format);
  const bool wide = Is16Bit(format);
  const int channels = stereo ? 2 : 1;
  int32_t remaining = count44 >> s;
  int64_t sampleIndex = 0;
  while (remaining > 0) {
    // k becomes the first point after p. Of several points at one position, the last one governs
    // from there on.
    int k = 0;
    while (k < count && envelope.points[k].position <= p) ++k;
    int32_t left, right, deltaLeft = 0, deltaRight = 0, frames = remaining;
    if (k == 0 || k == count) {
      const EnvelopePoint& point = envelope.points[k == 0 ? 0 : count - 1];
      left = int32_t(point.left) << 15;
      right = int32_t(point.right) << 15;
    } else {
      const EnvelopePoint& a = envelope.points[k - 1];
      const EnvelopePoint& b = envelope.points[k];
      int32_t d = int32_t((b.position - a.position) >> s);
      int32_t offset = int32_t((p >> s) - (a.position >> s));
      if (d > 0) {
        // A fade from 0 to 32768 over 11025 frames steps by 32768 * 32768 / 11025 = 97391. The
        // largest difference, 65535 * 32768, still fits in 32 bits.
        deltaLeft = ((int32_t(b.left) - int32_t(a.left)) * 32768) / d;
        deltaRight = ((int32_t(b.right) - int32_t(a.right)) * 32768) / d;
      }
      // Points less than one frame apart: the earlier point's levels hold
      // until the later point is reached.
      left = int32_t(int64_t(offset) * deltaLeft + (int32_t(a.left) << 15));
      right = int32_t(int64_t(offset) * deltaRight + (int32_t(a.right) << 15));
      int32_t span = int32_t((b.position - p) >> s);
      // A next point less than a frame away gives zero; one frame is forced so that the loop
      // advances.
      if (span < 1) span = 1;
      if (span < frames) frames = span;
    }
    if (wide) {
      auto* samples = reinterpret_cast<int16_t*>(buffer) + sampleIndex;
      if (stereo) {
        ScaleSamples16(samples, frames, 2, left, deltaLeft);
        ScaleSamples16(samples + 1, frames, 2, right, deltaRight);
      } else {
        // Mono takes the average of both sides. The sum is 64-bit because two unity levels make
        // 2^31.
        ScaleSamples16(samples, frames, 1, int32_t((int64_t(left) + right) / 2),
                       (deltaLeft + deltaRight) / 2);
      }
    } else {
      uint8_t* samples = buffer + sampleIndex;
      if (stereo) {
        ScaleSamples8(samples, frames, 2, left, deltaLeft);
        ScaleSamples8(samples + 1, frames, 2, right, deltaRight);
      } else {
        ScaleSamples8(samples, frames, 1, int32_t((int64_t(left) + right) / 2),
                      (deltaLeft + deltaRight) / 2);
      }
    }
    sampleIndex += int64_t(frames) * channels;
    p += uint32_t(frames) << s;
    remaining -= frames;
  }
}

}  // namespace vxm
