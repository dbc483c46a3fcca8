// Sums of absolute differences, block sums, block copies and half-sample
// averages of the H.263-style codec's motion search and prediction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// Row by row; before each row (8x8: each row pair) a sum that has reached
// `limit` is returned as it stands.
uint32_t Sad16x16(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB,
                  uint32_t limit);
// The 8x8 sum takes rows in pairs and adds the two rows' differences per
// column with saturation at 255 before they enter the sum; every build uses
// this one semantics.
uint32_t Sad8x8(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB,
                uint32_t limit);
uint32_t Sum8x8(const uint8_t* block, ptrdiff_t stride);

// Vector forms: always the whole block; equal to the plain full sums.
uint32_t Sad16x16Sse2(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB,
                      uint32_t limit);
uint32_t Sad8x8Sse2(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB,
                    uint32_t limit);
uint32_t Sum8x8Sse2(const uint8_t* block, ptrdiff_t stride);

// The process-wide sum kernels, set by SelectEncoderKernels.
struct EncoderKernels {
  uint32_t (*sad16x16)(const uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, uint32_t);
  uint32_t (*sad8x8)(const uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, uint32_t);
  uint32_t (*sum8x8)(const uint8_t*, ptrdiff_t);
};
const EncoderKernels& SelectEncoderKernels();

// Source and destination share one stride.
void CopyBlock8(uint8_t* dst, ptrdiff_t stride, const uint8_t* src);
void AverageBlock8H(uint8_t* dst, ptrdiff_t stride, const uint8_t* src);
void AverageBlock8V(uint8_t* dst, ptrdiff_t stride, const uint8_t* src);
void AverageBlock8HV(uint8_t* dst, ptrdiff_t stride, const uint8_t* src);

void LoadBlock(const uint8_t* src, ptrdiff_t stride, int16_t* out);
void SubtractBlock(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* prediction,
                   ptrdiff_t predictionStride, int16_t* out);
void AddClampBlock(const int16_t* residual, uint8_t* prediction, ptrdiff_t stride);
void StoreClampBlock(const int16_t* values, uint8_t* dst, ptrdiff_t stride);

}  // namespace vxm
