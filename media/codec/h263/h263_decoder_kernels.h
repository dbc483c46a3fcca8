// The pixel kernels of the H.263-style decoder and its post-filter: the
// biased inverse transform, half-sample motion compensation, the clamping of
// intra macroblocks and the grouped edge filters, reached through one table
// per kernel level. Every member gives the plain member's results exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

struct H263DecoderKernels {
  // Coefficients (overwritten) to biased samples (InverseDct8x8Biased).
  void (*inverseDctBiased)(int32_t* coefficients, uint16_t* out, ptrdiff_t stride);
  // [0] 8 x 8, [1] 16 x 16: adds the prediction at `reference` (the vector's
  // whole-sample position; hx, hy its half-sample flags: rounded averages of
  // two or four samples) to the biased residual in `dst` and clamps the sums
  // to 0..255. Reference samples are 0..255, as reference pictures hold.
  void (*addPrediction[2])(uint16_t* dst, const uint16_t* reference, ptrdiff_t stride, int hx,
                           int hy);
  // [0] 8 x 8, [1] 16 x 16: biased residual - 256, clamped to 0..255.
  void (*clampBlock[2])(uint16_t* block, ptrdiff_t stride);
  // The grouped edge filter (FilterEdgeGroup, step 1) along a horizontal
  // edge, from the four rows around it at `source` into those at `c` (the
  // same rows, or another frame's): `c` is the first row below the edge,
  // group g the eight samples from c + 8 g, filtered with strengths[g] (0
  // copies a group as it is). `truncating`: the sample form's divisions
  // (FilterEdgeSamples) instead of the grouped form's shifts.
  void (*filterHorizontalEdge)(const uint16_t* source, uint16_t* c, ptrdiff_t stride,
                               const uint8_t* strengths, int groups, bool truncating);
  // The same across vertical edges in the eight rows from `rows`: edge e
  // between columns columns[e] - 1 and columns[e], with strengths[e]. Edges
  // are at least four columns apart.
  void (*filterVerticalEdges)(uint16_t* rows, ptrdiff_t stride, const int32_t* columns,
                              const uint8_t* strengths, int edges, bool truncating);
};

// The plain members, which define the results.
const H263DecoderKernels& H263PlainKernels();
// SSE2 and AVX2 members where they exist, the lower level's elsewhere.
const H263DecoderKernels& H263Sse2Kernels();
const H263DecoderKernels& H263Avx2Kernels();
// The table of a kernel level (CodecKernelLevel's values).
const H263DecoderKernels& H263KernelsForLevel(int level);
// The table of the process's current level: decoders take it when created.
const H263DecoderKernels& H263SelectedKernels();

// Installers (h263_decoder_kernels_sse2.cpp, _avx2.cpp).
void H263InstallSse2Kernels(H263DecoderKernels* kernels);
void H263InstallAvx2Kernels(H263DecoderKernels* kernels);

}  // namespace vxm
