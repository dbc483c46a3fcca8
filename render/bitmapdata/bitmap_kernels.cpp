#include "render/bitmapdata/bitmap_kernels.h"

#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

// Coordinates of script rectangles stay within +-2^26: far beyond any
// bitmap side, and sums of two of them still fit 32 bits.
constexpr int64_t kRectSideLimit = int64_t(1) << 26;

void FillPlain(uint32_t* words, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) words[i] = value;
}

void ScalePlain(uint32_t* words, uint32_t m, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t w = words[i];
    const uint32_t redBlue = (((w & 0x00FF00FFu) * m) >> 8) & 0x00FF00FFu;
    const uint32_t alphaGreen = (((w >> 8) & 0x00FF00FFu) * m) & 0xFF00FF00u;
    words[i] = redBlue | alphaGreen;
  }
}

template <int Op>
int ThresholdRow(uint32_t* out, const uint32_t* in, int count, const ThresholdArgs& a) {
  int passed = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t v = in[i] & a.mask;
    bool pass;
    if constexpr (Op == 0) pass = v < a.threshold;
    else if constexpr (Op == 1) pass = v > a.threshold;
    else if constexpr (Op == 2) pass = v == a.threshold;
    else if constexpr (Op == 3) pass = v != a.threshold;
    else if constexpr (Op == 4) pass = v <= a.threshold;
    else pass = v >= a.threshold;
    if (pass) {
      out[i] = a.colour;
      ++passed;
    } else if (a.copySource) {
      out[i] = in[i];
    }
  }
  return passed;
}

int ThresholdPlain(uint32_t* out, const uint32_t* in, int count, const ThresholdArgs& a) {
  switch (a.operation) {
    case 1: return ThresholdRow<1>(out, in, count, a);
    case 2: return ThresholdRow<2>(out, in, count, a);
    case 3: return ThresholdRow<3>(out, in, count, a);
    case 4: return ThresholdRow<4>(out, in, count, a);
    case 5: return ThresholdRow<5>(out, in, count, a);
    default: return ThresholdRow<0>(out, in, count, a);
  }
}

}  // namespace

int32_t ClampRectSide(int64_t value) {
  if (value < -kRectSideLimit) return int32_t(-kRectSideLimit);
  if (value > kRectSideLimit) return int32_t(kRectSideLimit);
  return int32_t(value);
}

const BitmapKernels& PlainBitmapKernels() {
  static const BitmapKernels kPlain = {FillPlain, ScalePlain, ThresholdPlain};
  return kPlain;
}

const BitmapKernels& ActiveBitmapKernels() {
  static const BitmapKernels* const chosen = [] {
    SharedRasterTables();  // probes the processor
    const BitmapKernels& simd = Sse2BitmapKernels();
    return gRasterSse2Flag && simd.fill != nullptr ? &simd : &PlainBitmapKernels();
  }();
  return *chosen;
}

}  // namespace vxm
