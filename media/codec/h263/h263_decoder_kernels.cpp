/*
 * Supplies the portable sample kernels of the decoder and the function tables through which they
 * are called. Residuals arrive with 256 added; a block kernel removes that bias and clamps to
 * 0..255, with or without a motion-compensated prediction. The edge kernels apply the post filter
 * in groups of eight positions. Tables for higher instruction levels are built on top of lower
 * ones, and the selected one follows the kernel level in force.
 */
#include "media/codec/h263/h263_decoder_kernels.h"

#include <cstring>

#include "media/codec/cpu_features.h"
#include "media/codec/dct.h"
#include "media/codec/h263/post_filter.h"

namespace vxm {

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Decoder samples are 16-bit words; biased values may be negative.
inline int Sample(uint16_t word) { return static_cast<int16_t>(word); }

// `dst` holds the residual plus 256 on entry and the finished samples on return: a residual of -20
// is stored as 236, and with prediction 100 gives 80. Half-sample positions read one column or row
// beyond the block, which is why whole positions get their own branch.
template <int kSize>
void AddPredictionPlain(uint16_t* dst, const uint16_t* a, ptrdiff_t stride, int hx, int hy) {
  for (int i = 0; i < kSize; ++i, a += stride, dst += stride) {
    for (int j = 0; j < kSize; ++j) {
      int p;
      if (!hx && !hy)
        p = a[j];
      else if (hx && !hy)
        p = (a[j] + a[j + 1] + 1) >> 1;
      else if (!hx)
        p = (a[j] + a[j + stride] + 1) >> 1;
      else
        p = (a[j] + a[j + 1] + a[j + stride] + a[j + stride + 1] + 2) >> 2;
      dst[j] = static_cast<uint16_t>(Clamp255(Sample(dst[j]) - 256 + p));
    }
  }
}

template <int kSize>
void ClampBlockPlain(uint16_t* block, ptrdiff_t stride) {
  for (int y = 0; y < kSize; ++y, block += stride)
    for (int x = 0; x < kSize; ++x)
      block[x] = static_cast<uint16_t>(Clamp255(Sample(block[x]) - 256));
}

// The grouped or the sample form at the eight positions of a group.
void FilterGroupPlain(int strength, uint16_t* c, ptrdiff_t across, ptrdiff_t along, bool truncating) {
  if (!truncating) {
    FilterEdgeGroup(strength, c - 2 * across, c - across, c, c + across, along);
    return;
  }
  for (int i = 0; i < 8; ++i, c += along) FilterEdgeSamples(strength, c - 2 * across, c - across, c, c + across);
}

void FilterHorizontalEdgePlain(const uint16_t* source, uint16_t* c, ptrdiff_t stride,
                               const uint8_t* strengths, int groups, bool truncating) {
  // When the output is a different frame, the two rows on either side of the edge are brought over
  // first, including groups of strength 0 that are not filtered. A group is 8 samples of 2 bytes,
  // hence 16 bytes.
  if (source != c)
    for (int r = -2; r < 2; ++r) std::memcpy(c + r * stride, source + r * stride, 16 * size_t(groups));
  for (int g = 0; g < groups; ++g, c += 8)
    if (strengths[g] != 0) FilterGroupPlain(strengths[g], c, stride, 1, truncating);
}

void FilterVerticalEdgesPlain(uint16_t* rows, ptrdiff_t stride, const int32_t* columns,
                              const uint8_t* strengths, int edges, bool truncating) {
  // Works in place over eight rows; `columns` gives the offset of the first sample to the right of
  // each edge.
  for (int e = 0; e < edges; ++e)
    if (strengths[e] != 0) FilterGroupPlain(strengths[e], rows + columns[e], 1, stride, truncating);
}

H263DecoderKernels MakePlainKernels() {
  H263DecoderKernels k{};
  k.inverseDctBiased = InverseDct8x8Biased;
  // Entry 0 handles 8x8 blocks and entry 1 handles 16x16.
  k.addPrediction[0] = AddPredictionPlain<8>;
  k.addPrediction[1] = AddPredictionPlain<16>;
  k.clampBlock[0] = ClampBlockPlain<8>;
  k.clampBlock[1] = ClampBlockPlain<16>;
  k.filterHorizontalEdge = FilterHorizontalEdgePlain;
  k.filterVerticalEdges = FilterVerticalEdgesPlain;
  return k;
}

}  // namespace

const H263DecoderKernels& H263PlainKernels() {
  static const H263DecoderKernels kernels = MakePlainKernels();
  return kernels;
}

const H263DecoderKernels& H263Sse2Kernels() {
  static const H263DecoderKernels kernels = WithMembers(MakePlainKernels(), H263InstallSse2Kernels);
  return kernels;
}

const H263DecoderKernels& H263Avx2Kernels() {
  // Starts from the SSE2 table, not the plain one, so a kernel without an AVX2 form can keep its
  // SSE2 one.
  static const H263DecoderKernels kernels = WithMembers(H263Sse2Kernels(), H263InstallAvx2Kernels);
  return kernels;
}

const H263DecoderKernels& H263KernelsForLevel(int level) {
  return TableOfLevel(level, H263PlainKernels, H263Sse2Kernels, H263Avx2Kernels);
}

// The tables are function-local statics, built once on first use even with several threads, so the
// pointer H263Decoder::Create stores stays valid for the decoder's life.
const H263DecoderKernels& H263SelectedKernels() { return H263KernelsForLevel(CodecKernelLevel()); }

}  // namespace vxm
