// Quantiser choice of the H.263-style encoder: a fixed quality, or a bit-rate
// target met from picture to picture and from macroblock row to row, with
// picture skipping when far over budget.
#pragma once

#include <cstdint>

namespace vxm {

struct BitBuffer;

struct RateControl {
  int32_t surplus;
  BitBuffer* writer;
  int32_t isInter;
  int32_t previousWasInter;
  int32_t quantiser;
  int32_t change;
  int32_t firstPicture;
  int32_t target;
  int32_t budget;
  int32_t keyQuantiser;
  int32_t runningQuantiser;
  int32_t macroblockQuantiser;
  int32_t macroblocksDone;
  int32_t macroblockCount;
  int32_t quantiserSum;
  int32_t quality;
  int32_t maxQuantiser;
  int32_t separateKeyQuantiser;

  static RateControl* Create();
  static void Destroy(RateControl* rate);

  void SetTarget(int32_t targetBits, int32_t count, int32_t quality, int32_t separateKey);
  bool ShouldSkip();
  void SetMaxQuantiser(int32_t q);
  void StartPicture(BitBuffer* buffer, bool inter);
  // May turn type 0 into 1 and 3 into 4 (a quantiser change).
  void StartMacroblock(int* type);
  void CancelMacroblockChange();
  void EndMacroblock();
  void EndRow();
  void EndPicture();
};

// The fixed-quality quantiser: trunc((3050 - 30 x quality) / 100) + 1.
int32_t QuantiserForQuality(int32_t quality);

}  // namespace vxm
