/*
 * Steers the quantiser by comparing bits written with bits allowed, at three scales. Between
 * pictures, surplus carries unspent or overspent bits forward and sets the next inter budget;
 * between rows, a new goal quantiser is computed; between macroblocks, the quantiser steps towards
 * that goal. Calls run StartPicture, then StartMacroblock and EndMacroblock for each counted
 * macroblock with EndRow after each row, then EndPicture. A target of 0 turns all this off and
 * keeps one quantiser derived from the quality.
 */
#include "media/codec/h263/rate_control.h"

#include <cmath>

#include "media/codec/bit_buffer.h"
#include "media/codec/codec_memory.h"

namespace vxm {

namespace {

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// trunc(x), with x first kept inside the i32 range (out-of-range doubles
// would not convert).
int32_t TruncToInt(double x) {
  if (!(x == x)) return 0;
  if (x > 2147483647.0) return INT32_MAX;
  if (x < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(x));
}

}  // namespace

int32_t QuantiserForQuality(int32_t quality) {
  // Quality 100 gives 1, 50 gives 16 and 0 gives 31. Other qualities can leave 1..31, so
  // StartPicture clamps the result.
  int64_t q = (3050 - 30 * int64_t{quality}) / 100 + 1;
  return static_cast<int32_t>(q < INT32_MIN ? INT32_MIN : q > INT32_MAX ? INT32_MAX : q);
}

RateControl* RateControl::Create() {
  auto* rate = static_cast<RateControl*>(CodecAllocFilled(sizeof(RateControl), 0));
  if (!rate) return nullptr;
  rate->previousWasInter = 1;
  rate->firstPicture = 1;
  rate->maxQuantiser = 31;
  return rate;
}

void RateControl::Destroy(RateControl* rate) { CodecFree(rate); }

void RateControl::SetTarget(int32_t targetBits, int32_t count, int32_t q, int32_t separateKey) {
  target = targetBits;
  macroblockCount = count;
  quality = q;
  separateKeyQuantiser = separateKey;
}

bool RateControl::ShouldSkip() {
  // A skipped picture earns its whole target back: with target 1000, surplus -700 skips and
  // becomes 300.
  if (target > 0 && surplus < -(target / 2)) {
    surplus += target;
    return true;
  }
  return false;
}

void RateControl::SetMaxQuantiser(int32_t q) {
  maxQuantiser = Clamp(q, 1, 31);
  if (quantiser > maxQuantiser) quantiser = maxQuantiser;
}

void RateControl::StartPicture(BitBuffer* buffer, bool inter) {
  writer = buffer;
  isInter = inter;
  if (target == 0) {
    quantiser = Clamp(QuantiserForQuality(quality), 1, maxQuantiser);
  } else if (!inter) {
    if (firstPicture) {
      keyQuantiser = runningQuantiser = 5;
      firstPicture = 0;
    }
    quantiser = separateKeyQuantiser ? keyQuantiser : runningQuantiser;
    budget = target;
  } else {
    // An inter budget never drops below half the target: with target 1000, surplus 300 allows 1300
    // bits, but -700 still allows 500.
    if (surplus >= -0.5 * target)
      budget = TruncToInt(double(target) + double(surplus));
    else
      budget = TruncToInt(0.5 * target);
    quantiser = runningQuantiser;
  }
  quantiser = Clamp(quantiser, 1, maxQuantiser);
  macroblockQuantiser = quantiser;
  macroblocksDone = 0;
  quantiserSum = 0;
}

void RateControl::StartMacroblock(int* type) {
  change = 0;
  if (target == 0 || *type == 2 || macroblockQuantiser == quantiser) return;
  // Steps are limited to 2 per macroblock, so going from 8 to 13 passes through 10 and 12.
  change = Clamp(macroblockQuantiser - quantiser, -2, 2);
  quantiser += change;
  if (*type == 0) *type = 1;
  if (*type == 3) *type = 4;
}

// Undoes the step but not the type change. Call it at most once per StartMacroblock and before
// EndMacroblock, which adds the quantiser to the sum.
void RateControl::CancelMacroblockChange() { quantiser -= change; }

void RateControl::EndMacroblock() {
  if (target == 0) return;
  macroblocksDone += 1;
  quantiserSum += quantiser;
}

void RateControl::EndRow() {
  if (target == 0) return;
  if (!isInter) {
    macroblockQuantiser = Clamp(quantiser, 1, maxQuantiser);
    return;
  }
  if (macroblocksDone == 0 || macroblockCount == 0 || budget == 0) return;
  const double used = writer ? double(writer->totalBits) : 0.0;
  const double n = macroblocksDone, total = macroblockCount, b = budget;
  // Scales the average quantiser by the overspend against an even share of the budget. With budget
  // 1000, half the macroblocks done, 600 bits used and average 10, the factor is 1.12 and the goal
  // becomes 11.
  double q = (double(quantiserSum) / n) * (1.0 + 1.2 * (used - n * b / total) / b) + 0.5;
  macroblockQuantiser = Clamp(Clamp(TruncToInt(q), 1, 31), 1, maxQuantiser);
}

void RateControl::EndPicture() {
  if (target == 0) {
    keyQuantiser = quantiser;
    previousWasInter = isInter;
    return;
  }
  const int32_t used = writer ? static_cast<int32_t>(writer->totalBits) : 0;
  const int64_t next = int64_t{surplus} + target - used;
  surplus = static_cast<int32_t>(next < INT32_MIN   ? INT32_MIN
                                 : next > INT32_MAX ? INT32_MAX
                                                    : next);
  const double average =
      macroblockCount ? double(quantiserSum) / macroblockCount : double(quantiser);
  const int32_t r = TruncToInt(average + 0.5);
  runningQuantiser = r;
  keyQuantiser = r;
  if (isInter) {
    // A key picture after inter pictures gets about half their quantiser: 9 gives 5.
    keyQuantiser = TruncToInt((r + 1) * 0.5);
    if (keyQuantiser < 1) keyQuantiser = 1;
    previousWasInter = 1;
  } else if (previousWasInter) {
    previousWasInter = 0;
  } else {
    const double b = budget ? double(budget) : 1.0;
    // Only consecutive key pictures correct by their own overspend: average 10 with 1500 bits
    // against 1000 gives 16.
    keyQuantiser =
        Clamp(TruncToInt(average * (1.0 + 1.2 * (used - double(budget)) / b) + 0.5), 1, 31);
    previousWasInter = 0;
  }
}

}  // namespace vxm
