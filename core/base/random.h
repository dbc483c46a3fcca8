// The player's pseudo-random numbers: a 31-bit Galois LFSR seeded from the
// millisecond clock, whitened by an integer noise hash. One state per process.
#pragma once

#include <cstdint>

namespace vxm {

constexpr uint32_t kRandomTaps = 0x48000000;

struct RandomState {
  uint32_t value = 0;  // 0 = not yet seeded
  uint32_t taps = 0;
};

// A pure 32-bit hash (wrap-around arithmetic, arithmetic right shifts).
int32_t NoiseHash(int32_t x);
// 0 .. 2^31 - 1; the first call of a fresh state seeds it from the clock.
int32_t NextRandom(RandomState* state);
// 0 .. n - 1, and 0 when n < 1.
int32_t RandomBelow(int32_t n, RandomState* state);

}  // namespace vxm
