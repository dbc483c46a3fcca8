// The pixel kernels of the VP6 decoder: sub-sample prediction, block copies,
// the loop filter of fetched reference areas, the inverse transforms and the
// reconstruction of 8x8 blocks, reached through one process-wide table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// Taps by fraction in eighths; four-tap sets by set 0..16 and fraction.
extern const int16_t kVp6BilinearTaps[8][2];
extern const int16_t kVp6FourTapTaps[17][8][4];
// Prediction loop-filter limits by quantiser index.
extern const uint8_t kVp6LoopFilterThresholds[64];
// Natural index of each zigzag position.
extern const uint8_t kVp6Zigzag[64];

// v when |v| <= t, sign(v)(2t - |v|) when t < |v| < 2t, else 0.
inline int Vp6Bound(int v, int t) {
  const int a = v < 0 ? -v : v;
  if (a >= 2 * t) return 0;
  if (a <= t) return v;
  return v < 0 ? -(2 * t - a) : 2 * t - a;
}

// How the second source pointer of a prediction lies from the first.
enum class Vp6PredictCase : int {
  kNone = 0,        // nothing is written
  kHorizontal,      // one column right of the top-left sample
  kVertical,        // one row below
  kDiagonal,        // both
};

// The case of PredictBlock's pointer pair and the top-left full sample
// (null for kNone): difference 1, stride, stride + 1 and stride - 1.
Vp6PredictCase Vp6PredictCaseOf(const uint8_t* p1, const uint8_t* p2, ptrdiff_t stride,
                                const uint8_t** topLeft);
// The case and top-left sample with the fractions and filter set held to
// their ranges (0..7, 0..16).
struct Vp6PredictSetup {
  Vp6PredictCase kind;
  const uint8_t* topLeft;
  int fx, fy, filterSet;
};
Vp6PredictSetup Vp6SetUpPrediction(const uint8_t* p1, const uint8_t* p2, ptrdiff_t stride, int fx,
                                   int fy, int filterSet);

struct Vp6PostState;

struct Vp6Kernels {
  // Where each zigzag index's coefficient lies in the coefficient buffers
  // the transforms read (and their dequantisation factors): the zigzag index
  // itself for the plain and SSE2 members, the natural position turned by a
  // right angle (column by column) for the AVX2 ones. Index 0 stays at 0.
  uint8_t coefficientOrder[64];
  // 8x8 prediction into 16-bit values (row stride 8) from the pointer pair.
  void (*predictBlock)(const uint8_t* p1, const uint8_t* p2, int16_t* out, ptrdiff_t stride,
                       int fx, int fy, int fourTap, int filterSet);
  // The bilinear prediction stored as bytes (row stride 8).
  void (*predictBlockBilinear)(const uint8_t* p1, const uint8_t* p2, uint8_t* out,
                               ptrdiff_t stride, int fx, int fy);
  void (*copyBlock12x12)(const uint8_t* src, uint8_t* dst, ptrdiff_t srcStride, ptrdiff_t dstStride);
  void (*copyBlock8x8)(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
  void (*expandBlock8x8)(const uint8_t* src, int16_t* out, ptrdiff_t stride);
  void (*clearSimdState)();
  // By end position 0..64: the DC, ten-coefficient and full transforms, of
  // coefficients and factors in coefficientOrder (the ten-coefficient one
  // reads zigzag indices 0..9 only, the DC one index 0).
  void (*inverseTransform[65])(const int16_t* coeffs, const int16_t* dequant, int16_t* residual);
  void (*reconstructIntra)(int16_t* scratch, uint8_t* dst, const int16_t* residual, ptrdiff_t stride);
  void (*reconstructInter)(int16_t* scratch, uint8_t* dst, const uint8_t* prediction,
                           const int16_t* residual, ptrdiff_t stride);
  void (*reconstructPredicted)(int16_t* prediction, const int16_t* residual, uint8_t* dst,
                               ptrdiff_t stride);
  // 12 lines across the edge at `p` (first sample right of / below it).
  void (*loopFilterVerticalEdge)(int quantizer, uint8_t* p, ptrdiff_t stride);
  void (*loopFilterHorizontalEdge)(int quantizer, uint8_t* p, ptrdiff_t stride);
  // Post-processing members (vp6_post_filter.h).
  const int32_t* (*buildBoundingTable)(int32_t* table512, int threshold);
  void (*postLoopFilterVerticalEdge)(uint8_t* p, ptrdiff_t stride, const int32_t* bound);
  void (*postLoopFilterHorizontalEdge)(uint8_t* p, ptrdiff_t stride, const int32_t* bound);
  void (*deblockBand)(Vp6PostState* state, const uint8_t* src, uint8_t* dst, ptrdiff_t stride,
                      int blockColumns, int activity, const uint8_t* qTable);
  void (*deringBlockStrong)(const uint8_t* src, uint8_t* dst, ptrdiff_t stride, int quantizer);
  void (*deringBlockWeak)(const uint8_t* src, uint8_t* dst, ptrdiff_t stride, int quantizer);
};

// The plain members, which define the results.
const Vp6Kernels& Vp6PlainKernels();
// The SSE2 members where they exist (prediction, 8x8 copies, the ten and
// full transforms, reconstruction), plain elsewhere; equal to the plain
// members for every input.
const Vp6Kernels& Vp6VectorKernels();
// The SSE2 members with the AVX2 transforms; equal to the plain members for
// every input, on processors with AVX2.
const Vp6Kernels& Vp6Avx2Kernels();
void Vp6InstallSse2Kernels(Vp6Kernels* kernels);
void Vp6InstallAvx2Kernels(Vp6Kernels* kernels);
// The table of a kernel level (CodecKernelLevel's values).
const Vp6Kernels& Vp6KernelsForLevel(int level);
// The table new decoders use: that of the process's current level.
const Vp6Kernels& Vp6SelectedKernels();

// Plain members, named for the tests.
void Vp6PredictBlock(const uint8_t* p1, const uint8_t* p2, int16_t* out, ptrdiff_t stride, int fx,
                     int fy, int fourTap, int filterSet);
void PredictBlockBilinear(const uint8_t* p1, const uint8_t* p2, uint8_t* out, ptrdiff_t stride,
                             int fx, int fy);
void CopyBlock12x12(const uint8_t* src, uint8_t* dst, ptrdiff_t srcStride, ptrdiff_t dstStride);
void CopyBlock8x8(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
void ExpandBlock8x8(const uint8_t* src, int16_t* out, ptrdiff_t stride);
void InverseTransformFull(const int16_t* coeffs, const int16_t* dequant, int16_t* residual);
void InverseTransform10(const int16_t* coeffs, const int16_t* dequant, int16_t* residual);
void InverseTransformDc(const int16_t* coeffs, const int16_t* dequant, int16_t* residual);
void ReconstructIntra(int16_t* scratch, uint8_t* dst, const int16_t* residual, ptrdiff_t stride);
void ReconstructInter(int16_t* scratch, uint8_t* dst, const uint8_t* prediction,
                         const int16_t* residual, ptrdiff_t stride);
void ReconstructPredicted(int16_t* prediction, const int16_t* residual, uint8_t* dst,
                             ptrdiff_t stride);
void LoopFilterVerticalEdge(int quantizer, uint8_t* p, ptrdiff_t stride);
void LoopFilterHorizontalEdge(int quantizer, uint8_t* p, ptrdiff_t stride);

}  // namespace vxm
