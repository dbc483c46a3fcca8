// Sound transforms: five percentages {volume, ll, lr, rl, rr} that scale and
// cross-mix the channels of 16-bit audio; composed up the clip tree.
#pragma once

#include <cstdint>

namespace vxm {

struct SoundTransform {
  int32_t volume = 100;
  int32_t ll = 100;  // left input into the left output
  int32_t lr = 0;    // right input into the left output
  int32_t rl = 0;    // left input into the right output
  int32_t rr = 100;  // right input into the right output

  bool IsIdentity() const { return volume == 100 && ll == 100 && lr == 0 && rl == 0 && rr == 100; }
};

// out = a applied first, then b; out may be a.
void ComposeSoundTransform(SoundTransform* out, const SoundTransform& a, const SoundTransform& b);
// 16-bit buffers only (8-bit ones are left alone); saturating.
void ApplySoundTransform(uint8_t* buffer, int32_t frames, uint32_t format,
                         const SoundTransform& transform);

}  // namespace vxm
