/*
 * Scales the gains to 16-bit fixed point, then searches for the threshold at which the rounded,
 * capped bit counts add up to the frame budget. A direct estimate comes first, then steps sized by
 * the miss until the total crosses the budget, then bisection. Encoder and decoder both run this
 * on the same quantised gains, so a change in rounding or search order must reach both or they
 * lose step in the bit stream.
 */
#include "media/sound/speech_bit_allocation.h"

#include <cstdlib>

#include "media/sound/speech_codec_tables.h"

namespace vxm {
namespace {

constexpr int kCount = kSpeechCodedCoefficients;
constexpr int kBudget = kSpeechFrameBits;
// 1/124 as 4228 * 2^-19.
constexpr int32_t kReciprocal = 4228;
constexpr int kReciprocalExponent = 19;

// Left shift in wrap-around arithmetic; right (arithmetic) for negative shifts.
int32_t ShiftBy(int32_t value, int shift) {
  if (shift >= 0) return int32_t(uint32_t(value) << (shift & 31));
  return value >> ((-shift) > 31 ? 31 : -shift);
}

struct Allocator {
  explicit Allocator(const SpeechKernels& k) : kernels(k) {
    // Slots past the coded coefficients hold the lowest weight, so by the rule in Bits they earn
    // nothing at a threshold above it.
    for (int j = kCount; j < kSpeechWeightSlots; ++j) w[j] = -32768;
  }
  const SpeechKernels& kernels;
  alignas(32) int16_t w[kSpeechWeightSlots];
  int q;
  int evaluations = 0;

  int Bits(int j, int16_t threshold) const {
    // One bit costs 2^q of weight above the threshold, rounded to nearest: with q = 12, an excess
    // of 2047 gives 0 bits and 2048 gives 1.
    int32_t d = int32_t(w[j]) - threshold;
    if (d < 0) return 0;
    int32_t b = ((int32_t(1) << (q - 1)) + d) >> q;
    return b > 6 ? 6 : int(b);
  }
  int Count(int16_t threshold) {
    ++evaluations;
    return kernels.countBits(w, threshold, q);
  }
};

}  // namespace

int NormalizeShift32(int32_t value) {
  if (value == 0) return 0;
  int shift = 0;
  if (value > 0) {
    while (value < (int32_t(1) << 30)) { value = int32_t(uint32_t(value) << 1); ++shift; }
  } else {
    while (value > -(int32_t(1) << 30)) { value = int32_t(uint32_t(value) << 1); ++shift; }
  }
  return shift;
}

int NormalizeShift16(int16_t value) {
  if (value == 0) return 0;
  int32_t v = value;
  int shift = 0;
  if (v > 0) {
    while (v < (1 << 14)) { v <<= 1; ++shift; }
  } else {
    while (v > -(1 << 14)) { v *= 2; ++shift; }
  }
  return shift;
}

int SpeechBitAllocation(const float* gains, uint8_t* bits, const SpeechKernels& kernels) {
  float largest = 0;
  for (int j = 0; j < kCount; ++j)
    if (gains[j] > largest) largest = gains[j];
  int32_t m = int32_t(largest);
  int c = m == 0 ? 31 : NormalizeShift32(m);

  Allocator alloc(kernels);
  for (int j = 0; j < kCount; ++j) {
    // c lifts the largest gain into the top half of the positive 16-bit range, and w keeps three
    // quarters of that: a largest gain of 10000 gives c = 17, v = 20000, w = 15000 and q = 12.
    int16_t v = int16_t(ShiftBy(int32_t(gains[j]), c - 16));
    alloc.w[j] = int16_t((3 * int32_t(v) * 8192) >> 15);
  }
  alloc.q = c - 5;
  const int q = alloc.q;

  int32_t sum = 0;
  for (int j = 0; j < kCount; ++j) sum += alloc.w[j];
  // Ignoring rounding and caps, the excess weight shared over 124 coefficients is the threshold;
  // normalising it first keeps precision in the 16-bit product.
  int32_t excess = int32_t(uint32_t(sum) - (uint32_t(kBudget) << q));
  int16_t threshold = 0;
  if (excess != 0) {
    int n = NormalizeShift32(excess);
    int32_t normalized = ShiftBy(excess, n);
    int32_t o = ((normalized >> 16) * kReciprocal) >> 15;
    int s = 31 - kReciprocalExponent - n;
    threshold = int16_t(ShiftBy(o, s));
  }
  int total = alloc.Count(threshold);

  int16_t previousThreshold = threshold;
  int previousTotal = total;
  if (total != kBudget) {
    int16_t a = int16_t(total - kBudget);
    int mshift = NormalizeShift16(a);
    // The step is the miss / 124 * 2^q: 12 bits too many at q = 12 raises the threshold by 396.
    int32_t step = ShiftBy((int32_t(a) * (1 << mshift) * kReciprocal) >> 15,
                           (q - kReciprocalExponent) - mshift + 15);
    do {
      previousThreshold = threshold;
      previousTotal = total;
      threshold = int16_t(threshold + step);
      total = alloc.Count(threshold);
    } while (total != kBudget && (total > kBudget) == (previousTotal > kBudget) &&
             alloc.evaluations < 20);
  }

  if (total != kBudget) {
    int16_t above = threshold, below = previousThreshold;
    int aboveTotal = total, belowTotal = previousTotal;
    if (!(total > kBudget)) {
      above = previousThreshold;
      aboveTotal = previousTotal;
      below = threshold;
      belowTotal = total;
    }
    while (alloc.evaluations < 20) {
      int16_t mid = int16_t((int32_t(above) + below) >> 1);
      int midTotal = alloc.Count(mid);
      if (midTotal > kBudget) {
        above = mid;
        aboveTotal = midTotal;
      } else {
        below = mid;
        belowTotal = midTotal;
      }
      if (midTotal == kBudget) break;
    }
    // A tie goes to below, which leaves padding instead of overspending; an exact hit in the
    // bisection is stored in below too.
    threshold = std::abs(aboveTotal - kBudget) < std::abs(belowTotal - kBudget) ? above : below;
  }

  int given = 0;
  for (int j = 0; j < kCount; ++j) {
    bits[j] = uint8_t(alloc.Bits(j, threshold));
    given += bits[j];
  }
  // Overspending is cut from the high end: if the sum goes from 195 to 200 on a 5-bit coefficient,
  // that one keeps 3 bits and the rest get 0.
  if (given > kBudget) {
    int running = 0;
    int j = 0;
    for (; j < kCount; ++j) {
      running += bits[j];
      if (running >= kBudget) break;
    }
    bits[j] = uint8_t(bits[j] - (running - kBudget));
    for (++j; j < kCount; ++j) bits[j] = 0;
    given = kBudget;
  }
  return kBudget - given;
}

}  // namespace vxm
