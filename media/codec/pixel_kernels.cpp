/*
 * Scalar pixel arithmetic for motion search and prediction on 8x8 and 16x16 blocks, plus the
 * choice between these sums and their SSE2 forms. Search code takes its sum functions from the
 * table that SelectEncoderKernels returns, while the copy, average and residual helpers are called
 * directly. Apart from that table there is no shared state.
 */
#include "media/codec/pixel_kernels.h"

#include <cstring>

#include "media/codec/cpu_features.h"

namespace vxm {

namespace {
inline uint32_t AbsDiff(int a, int b) { return static_cast<uint32_t>(a > b ? a - b : b - a); }
inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace

uint32_t Sad16x16(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB,
                  uint32_t limit) {
  uint32_t sum = 0;
  for (int y = 0; y < 16; ++y, a += strideA, b += strideB) {
    // The sum returned early covers only the rows so far, so it tells the caller no more than that
    // the limit was reached. A limit of 0 returns 0 without reading a pixel.
    if (sum >= limit) return sum;
    for (int x = 0; x < 16; ++x) sum += AbsDiff(a[x], b[x]);
  }
  return sum;
}

uint32_t Sad8x8(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB,
                uint32_t limit) {
  uint32_t sum = 0;
  for (int y = 0; y < 8; y += 2, a += 2 * strideA, b += 2 * strideB) {
    if (sum >= limit) return sum;
    for (int x = 0; x < 8; ++x) {
      // Differences of 200 and 100 in one column add 255, not 300, which matches the saturating
      // byte addition of the SSE2 form.
      uint32_t pair = AbsDiff(a[x], b[x]) + AbsDiff(a[x + strideA], b[x + strideB]);
      sum += pair > 255 ? 255 : pair;
    }
  }
  return sum;
}

uint32_t Sum8x8(const uint8_t* block, ptrdiff_t stride) {
  uint32_t sum = 0;
  for (int y = 0; y < 8; ++y, block += stride)
    for (int x = 0; x < 8; ++x) sum += block[x];
  return sum;
}

const EncoderKernels& SelectEncoderKernels() {
  // Chosen once, on the first call. The SSE2 forms ignore the limit, so the two sets can return
  // different values at or above it, but they agree on whether a sum is below it.
  static const EncoderKernels kernels = HasSse() && Sse2Usable()
                                            ? EncoderKernels{Sad16x16Sse2, Sad8x8Sse2, Sum8x8Sse2}
                                            : EncoderKernels{Sad16x16, Sad8x8, Sum8x8};
  return kernels;
}

void CopyBlock8(uint8_t* dst, ptrdiff_t stride, const uint8_t* src) {
  for (int y = 0; y < 8; ++y, dst += stride, src += stride) std::memcpy(dst, src, 8);
}

// Reads nine columns of the source. Halves round up: 10 and 11 give 11.
void AverageBlock8H(uint8_t* dst, ptrdiff_t stride, const uint8_t* src) {
  for (int y = 0; y < 8; ++y, dst += stride, src += stride)
    for (int x = 0; x < 8; ++x) dst[x] = static_cast<uint8_t>((src[x] + src[x + 1] + 1) >> 1);
}

// Reads nine rows of the source, the last one below the block.
void AverageBlock8V(uint8_t* dst, ptrdiff_t stride, const uint8_t* src) {
  for (int y = 0; y < 8; ++y, dst += stride, src += stride)
    for (int x = 0; x < 8; ++x) dst[x] = static_cast<uint8_t>((src[x] + src[x + stride] + 1) >> 1);
}

// Needs a 9x9 source area. The four samples are rounded once: 0, 0, 0 and 1 give 3 >> 2 = 0, while
// averaging two rounded averages would give 1.
void AverageBlock8HV(uint8_t* dst, ptrdiff_t stride, const uint8_t* src) {
  for (int y = 0; y < 8; ++y, dst += stride, src += stride)
    for (int x = 0; x < 8; ++x)
      dst[x] = static_cast<uint8_t>(
          (src[x] + src[x + 1] + src[x + stride] + src[x + stride + 1] + 2) >> 2);
}

void LoadBlock(const uint8_t* src, ptrdiff_t stride, int16_t* out) {
  for (int y = 0; y < 8; ++y, src += stride)
    for (int x = 0; x < 8; ++x) out[y * 8 + x] = src[x];
}

// Differences span -255..255, hence the 16-bit output.
void SubtractBlock(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* prediction,
                   ptrdiff_t predictionStride, int16_t* out) {
  for (int y = 0; y < 8; ++y, src += srcStride, prediction += predictionStride)
    for (int x = 0; x < 8; ++x) out[y * 8 + x] = static_cast<int16_t>(src[x] - prediction[x]);
}

// Works in place on the prediction. The sum is formed as int before clamping, so 250 + 10 becomes
// 255 and does not wrap.
void AddClampBlock(const int16_t* residual, uint8_t* prediction, ptrdiff_t stride) {
  for (int y = 0; y < 8; ++y, prediction += stride)
    for (int x = 0; x < 8; ++x) prediction[x] = ClampByte(prediction[x] + residual[y * 8 + x]);
}

void StoreClampBlock(const int16_t* values, uint8_t* dst, ptrdiff_t stride) {
  for (int y = 0; y < 8; ++y, dst += stride)
    for (int x = 0; x < 8; ++x) dst[x] = ClampByte(values[y * 8 + x]);
}

}  // namespace vxm
