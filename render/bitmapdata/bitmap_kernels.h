// The inner loops of the bitmap operations that run over many pixels, in a
// plain form and an SSE2 form chosen once for the processor; both give the
// same words.
#pragma once

#include <cstdint>

namespace vxm {

// A rectangle side moved by a 64-bit amount, kept far inside the range in
// which rectangles stay meaningful (and far from the empty marker).
int32_t ClampRectSide(int64_t value);

struct ThresholdArgs {
  uint32_t threshold;  // already ANDed with the mask
  uint32_t colour;
  uint32_t mask;
  int32_t operation;  // 0..5
  bool copySource;
};
// One row of threshold: out[i] becomes colour where (in[i] & mask) op
// threshold holds, in[i] elsewhere with copySource; the number that passed.
using ThresholdKernel = int (*)(uint32_t* out, const uint32_t* in, int count, const ThresholdArgs& args);

// merge of one row: each channel (d x (256 - m) + s x m) >> 8 of the
// straight colours, multipliers 0..256 in the order red, green, blue, alpha.
struct MergeArgs {
  uint32_t multipliers[4];
  bool sourceAlpha;  // the words are premultiplied (format 8)
  bool destAlpha;
};
// copyChannel of one row: channel `from` of the source's straight colour
// becomes channel `to` of the target's (1 red, 2 green, 4 blue, 8 alpha;
// another value reads 0 or writes nothing).
struct ChannelArgs {
  int32_t from;
  int32_t to;
  bool sourceAlpha;
  bool destAlpha;
};

// paletteMap of one row: the sum of the four tables' entries (red, green,
// blue, alpha; a missing table keeps the channel) of the source's straight
// colour, wrapping, stored in the target.
struct PaletteArgs {
  const int32_t* tables[4];
  bool sourceAlpha;
  bool destAlpha;
};

struct BitmapKernels {
  void (*fill)(uint32_t* words, uint32_t value, int count);
  // Every byte of every word times m (0..256) >> 8.
  void (*scale)(uint32_t* words, uint32_t m, int count);
  ThresholdKernel threshold;
  // Premultiplied words composited over out as the surface blits do: each
  // byte d x (256 - alpha) >> 8 plus the source byte. The wrapping form
  // copies alpha 255, keeps out under alpha 0 and wraps each byte; the
  // saturated form (the blit of processors with MMX) keeps out under words
  // below 0x00FFFFFF and saturates each byte.
  void (*blendOver)(uint32_t* out, const uint32_t* in, int count);
  void (*blendOverSaturated)(uint32_t* out, const uint32_t* in, int count);
  void (*merge)(uint32_t* out, const uint32_t* in, int count, const MergeArgs& args);
  void (*copyChannel)(uint32_t* out, const uint32_t* in, int count, const ChannelArgs& args);
  void (*paletteMap)(uint32_t* out, const uint32_t* in, int count, const PaletteArgs& args);
};

// One straight colour through the palette tables.
inline uint32_t PaletteSum(uint32_t s, const PaletteArgs& a) {
  const uint32_t r = a.tables[0] ? uint32_t(a.tables[0][(s >> 16) & 255]) : s & 0x00FF0000u;
  const uint32_t g = a.tables[1] ? uint32_t(a.tables[1][(s >> 8) & 255]) : s & 0x0000FF00u;
  const uint32_t b = a.tables[2] ? uint32_t(a.tables[2][s & 255]) : s & 0x000000FFu;
  const uint32_t alpha = a.tables[3] ? uint32_t(a.tables[3][s >> 24]) : s & 0xFF000000u;
  return r + g + b + alpha;
}

const BitmapKernels& PlainBitmapKernels();
// The SSE2 forms, or nulls in a build without SSE2.
const BitmapKernels& Sse2BitmapKernels();
// The kernels chosen for this processor.
const BitmapKernels& ActiveBitmapKernels();

inline void FillWords(uint32_t* words, uint32_t value, int count) { ActiveBitmapKernels().fill(words, value, count); }
inline void ScaleWords(uint32_t* words, uint32_t m, int count) { ActiveBitmapKernels().scale(words, m, count); }
inline ThresholdKernel ChosenThresholdKernel() { return ActiveBitmapKernels().threshold; }

}  // namespace vxm
