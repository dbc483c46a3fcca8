/*
 * Combines two percentage mixes into one and applies a mix to 16-bit samples in place, so nested
 * mixes can be folded together before they touch the audio.
 */
#include "media/sound/sound_transform.h"

#include "media/sound/sound_format.h"

namespace vxm {
namespace {

int16_t Saturate(int64_t value) {
  return int16_t(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

// 32-bit wrap-around product sums, as the transform is specified.
int32_t Wrap(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

}  // namespace

void ComposeSoundTransform(SoundTransform* out, const SoundTransform& a, const SoundTransform& b) {
  SoundTransform r;
  // Results collect in r because out may be one of the inputs; half volume on half volume gives 50
  // * 50 / 100 = 25.
  r.volume = Wrap(int64_t(a.volume) * b.volume) / 100;
  r.ll = Wrap(int64_t(a.ll) * b.ll + int64_t(a.rl) * b.lr) / 100;
  r.lr = Wrap(int64_t(a.lr) * b.ll + int64_t(a.rr) * b.lr) / 100;
  r.rl = Wrap(int64_t(a.ll) * b.rl + int64_t(a.rl) * b.rr) / 100;
  r.rr = Wrap(int64_t(a.lr) * b.rl + int64_t(a.rr) * b.rr) / 100;
  *out = r;
}

void ApplySoundTransform(uint8_t* buffer, int32_t frames, uint32_t format,
                         const SoundTransform& t) {
  if (!Is16Bit(format) || t.IsIdentity() || frames <= 0) return;
  auto* s = reinterpret_cast<int16_t*>(buffer);
  if (IsStereo(format)) {
    for (int32_t i = 0; i < frames; ++i) {
      int32_t l = s[2 * i], r = s[2 * i + 1];
      int32_t mixedLeft = Wrap(int64_t(l) * t.ll + int64_t(r) * t.lr);
      int32_t mixedRight = Wrap(int64_t(l) * t.rl + int64_t(r) * t.rr);
      // Mix and volume are both percentages, hence 10000: a left sample of 1000 with ll 50, lr 0
      // and volume 50 gives 2500000 / 10000 = 250.
      s[2 * i] = Saturate(Wrap(int64_t(mixedLeft) * t.volume) / 10000);
      s[2 * i + 1] = Saturate(Wrap(int64_t(mixedRight) * t.volume) / 10000);
    }
  } else {
    // Mono has no second channel to cross-mix, so just the volume counts.
    for (int32_t i = 0; i < frames; ++i) s[i] = Saturate(Wrap(int64_t(s[i]) * t.volume) / 100);
  }
}

}  // namespace vxm
