#include "media/sound/sample_conversion.h"

#include <cstring>

#include "media/sound/sound_format.h"

namespace vxm {

namespace {

// The mean of two samples, rounded toward zero (for 8-bit samples, which are
// unsigned, the same as dropping the half).
template <typename Sample>
Sample Mean(int a, int b) {
  return Sample((a + b) / 2);
}

template <typename Sample>
void HalveRate(Sample* b, int32_t frames, bool stereo) {
  int32_t out = (frames + 1) / 2;
  if (!stereo) {
    for (int32_t i = 0; i < out; ++i) b[i] = b[2 * i];
    return;
  }
  for (int32_t i = 0; i < out; ++i) {
    int32_t j = 2 * i + 1 < frames ? 2 * i + 1 : 2 * i;
    b[2 * i] = Mean<Sample>(b[4 * i], b[2 * j]);
    b[2 * i + 1] = Mean<Sample>(b[4 * i + 1], b[2 * j + 1]);
  }
}

template <typename Sample>
void DoubleRate(Sample* b, int32_t frames, bool stereo, const Sample* previous) {
  const int c = stereo ? 2 : 1;
  for (int32_t k = frames - 1; k >= 0; --k) {
    for (int ch = c - 1; ch >= 0; --ch) {
      int cur = b[k * c + ch];
      int before = k >= 1 ? b[(k - 1) * c + ch] : previous[ch];
      b[(2 * k + 1) * c + ch] = Sample(cur);
      b[2 * k * c + ch] = Mean<Sample>(before, cur);
    }
  }
}

template <typename Sample>
void StereoToMono(Sample* b, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) b[i] = Mean<Sample>(b[2 * i], b[2 * i + 1]);
}

template <typename Sample>
void MonoToStereo(Sample* b, int32_t frames) {
  for (int32_t i = frames - 1; i >= 0; --i) b[2 * i] = b[2 * i + 1] = b[i];
}

}  // namespace

void HalveRate8(uint8_t* b, int32_t frames, bool stereo) { HalveRate(b, frames, stereo); }
void HalveRate16(int16_t* b, int32_t frames, bool stereo) { HalveRate(b, frames, stereo); }

void DoubleRate8(uint8_t* b, int32_t frames, bool stereo, const uint8_t* previous) {
  DoubleRate(b, frames, stereo, previous);
}
void DoubleRate16(int16_t* b, int32_t frames, bool stereo, const int16_t* previous) {
  DoubleRate(b, frames, stereo, previous);
}

void Widen8To16(uint8_t* buffer, int32_t frames, bool stereo) {
  int32_t n = frames * (stereo ? 2 : 1);
  auto* out = reinterpret_cast<int16_t*>(buffer);
  for (int32_t i = n - 1; i >= 0; --i) out[i] = int16_t((int32_t(buffer[i]) - 128) * 256);
}

void Narrow16To8(uint8_t* buffer, int32_t frames, bool stereo) {
  int32_t n = frames * (stereo ? 2 : 1);
  const auto* in = reinterpret_cast<const int16_t*>(buffer);
  for (int32_t i = 0; i < n; ++i) {
    int16_t s = in[i];
    buffer[i] = uint8_t((s >> 8) + 128);
  }
}

void StereoToMono8(uint8_t* b, int32_t frames) { StereoToMono(b, frames); }
void StereoToMono16(int16_t* b, int32_t frames) { StereoToMono(b, frames); }
void MonoToStereo8(uint8_t* b, int32_t frames) { MonoToStereo(b, frames); }
void MonoToStereo16(int16_t* b, int32_t frames) { MonoToStereo(b, frames); }

void ConvertSamples(uint8_t* buffer, int32_t count44, uint32_t source, uint32_t target,
                    const uint8_t* previous) {
  source &= 0x0F;
  target &= 0x0F;
  if (source == target || count44 <= 0) return;
  int32_t n = count44 >> RateShiftOf(source);
  const bool stereo = IsStereo(source);
  const bool wide = Is16Bit(source);
  int sourceShift = RateShiftOf(source), targetShift = RateShiftOf(target);
  uint8_t silence[4] = {128, 128, 128, 128};
  int16_t silence16[2] = {0, 0};
  if (sourceShift < targetShift) {
    for (int i = 0; i < targetShift - sourceShift; ++i) {
      if (wide) HalveRate16(reinterpret_cast<int16_t*>(buffer), n, stereo);
      else HalveRate8(buffer, n, stereo);
      n /= 2;
    }
  } else if (sourceShift > targetShift) {
    for (int i = 0; i < sourceShift - targetShift; ++i) {
      if (wide) {
        int16_t prev[2];
        if (previous != nullptr) std::memcpy(prev, previous, stereo ? 4 : 2);
        else std::memcpy(prev, silence16, sizeof prev);
        DoubleRate16(reinterpret_cast<int16_t*>(buffer), n, stereo, prev);
      } else {
        DoubleRate8(buffer, n, stereo, previous != nullptr ? previous : silence);
      }
      n *= 2;
    }
  }
  if (!wide && Is16Bit(target)) Widen8To16(buffer, n, stereo);
  else if (wide && !Is16Bit(target)) Narrow16To8(buffer, n, stereo);
  if (stereo && !IsStereo(target)) {
    if (Is16Bit(target)) StereoToMono16(reinterpret_cast<int16_t*>(buffer), n);
    else StereoToMono8(buffer, n);
  } else if (!stereo && IsStereo(target)) {
    if (Is16Bit(target)) MonoToStereo16(reinterpret_cast<int16_t*>(buffer), n);
    else MonoToStereo8(buffer, n);
  }
}

}  // namespace vxm
