#include "core/base/random.h"

#include "platform/system/clock.h"

namespace vxm {
namespace {

// Arithmetic shift right of a 32-bit pattern taken as signed.
uint32_t ShiftRightArithmetic(uint32_t value, int n) {
  return static_cast<uint32_t>(static_cast<int32_t>(value) >> n);
}

}  // namespace

int32_t NoiseHash(int32_t x) {
  const uint32_t u = static_cast<uint32_t>(x);
  const uint32_t y = ((u << 13) ^ u) - ShiftRightArithmetic(u, 21);
  const uint32_t z = (((y * y * 15731u + 789221u) * y - 771171059u) & 0x7FFFFFFFu) + y;
  return static_cast<int32_t>(((z << 13) ^ z) - ShiftRightArithmetic(z, 21));
}

int32_t NextRandom(RandomState* state) {
  if (state->value == 0) {
    state->value = timeGetTime() & 0x7FFFFFFFu;
    state->taps = kRandomTaps;
  }
  const bool carry = (state->value & 1) != 0;
  state->value >>= 1;
  if (carry) state->value ^= state->taps;
  return NoiseHash(static_cast<int32_t>(state->value * 71u)) & 0x7FFFFFFF;
}

int32_t RandomBelow(int32_t n, RandomState* state) {
  if (n < 1) return 0;
  return NextRandom(state) % n;
}

}  // namespace vxm
