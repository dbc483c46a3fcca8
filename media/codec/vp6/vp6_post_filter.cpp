/*
 * Smooths block edges and ringing in a decoded frame, with Vp6PostProcess choosing the filters by
 * level. Level 1 runs a short edge filter, level 2 a longer deblocking filter, and levels 3 and 4
 * follow the deblocking with a deringing pass. Deblocking adds up an activity figure per block in
 * the shared state, and deringing reads it to pick a strength, so the two must run in that order
 * on the same frame. The edge filters share a bounding table rebuilt for each frame from the
 * quantizer. Block work goes through the selected kernel table, so a replacement kernel must keep
 * the same reads, writes and activity sums.
 */
#include "media/codec/vp6/vp6_post_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/codec/vp6/vp6_kernels.h"
#include "media/codec/vp6/vp6_tables.h"

namespace vxm {

// Indexed by the quantizer and used as the bounding table's threshold. The zeros at the end
// produce an all-zero table, with which the short edge filters change nothing.
const uint8_t kVp6PostFilterLimits[64] = {
    15, 15, 15, 15, 10, 10, 10, 10, 10, 10, 10, 10, 10, 9, 8, 8, 8, 8, 8, 8, 8, 8,
    8,  8,  8,  7,  7,  7,  7,  7,  7,  7,  6,  6,  6, 6, 5, 5, 5, 5, 5, 4, 4, 4,
    4,  4,  4,  3,  3,  3,  3,  3,  3,  2,  2,  2,  2, 2, 1, 1, 1, 0, 0, 0};

// The step across an edge must be below this value for the long filter to run; the flatness limits
// are derived from it too.
const uint8_t kVp6DeblockQuantThresholds[64] = {
    25, 25, 25, 25, 24, 23, 23, 23, 23, 23, 23, 22, 22, 22, 22, 22, 22, 19, 19, 19, 19, 18,
    18, 18, 18, 18, 18, 18, 15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 11, 11, 11, 11, 11, 11,
    10, 10, 10, 10, 10, 10, 9,  7,  7,  7,  7,  7,  6,  6,  5,  4,  3,  3,  3,  3};

const uint8_t kVp6DeringLimits[64] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 7, 7, 7, 7,
                                      6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
                                      6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 5,
                                      4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 0, 0, 0, 0, 0};

// Weights for neighbours that differ strongly from the centre. A negative one pushes the pixel
// away from that neighbour, which sharpens the edge.
const int8_t kVp6DeringSharpen[64] = {-12, -11, -10, -10, -9, -9, -9, -9, -6, -6, -6, -6, -6,
                                      -6,  -6,  -6,  -4,  -4, -4, -4, -4, -4, -4, -4, -2, -2,
                                      -2,  -2,  -2,  -2,  -2, -2, -2, -2, -2, -2, -2, -2, -2,
                                      -2,  0,   0,   0,   0,  0,  0,  0,  0,  0,  0,  0,  0,
                                      0,   0,   0,   0,   0,  0,  0,  0,  0,  0,  0,  0};

namespace {

inline uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// The post loop filter across one edge; a, b | c, d at p[-2s], p[-s], p[0], p[s].
inline void PostFilterLine(uint8_t* p, ptrdiff_t s, const int32_t* bound) {
  // If both sides are flat, the outer samples move too, by half the correction. For 100, 100 |
  // 108, 108 and a threshold of 10, v is 24 and r is 3, giving 101, 103 | 105, 107.
  const int a = p[-2 * s], b = p[-s], c = p[0], d = p[s];
  const bool flat = std::abs(a - b) <= 1 && std::abs(c - d) <= 1;
  const int v = flat ? 3 * (c - b) : 3 * (c - b) + (a - d);
  // v stays within -1020..1020, so the index lies in -127..128, well inside the table's 256
  // entries on each side.
  const int r = bound[(v + 4) >> 3];
  p[-s] = Clamp255(b + r);
  p[0] = Clamp255(c - r);
  if (flat) {
    const int g = r >> 1;
    p[-2 * s] = Clamp255(a + g);
    p[s] = Clamp255(d - g);
  }
}

// Ten samples across an edge (x[0] = x-5 .. x[9] = x4) filtered into the
// eight outputs o-4..o3; `simple` keeps all but the two next to the edge.
void FilterAcrossEdge(const int* x, bool simple, const int32_t* bound, int* o) {
  if (simple) {
    const int f = bound[(3 * (x[5] - x[4]) + x[3] - x[6] + 4) >> 3];
    for (int j = 0; j < 8; ++j) o[j] = x[j + 1];
    o[3] = Clamp255(x[4] + f);
    o[4] = Clamp255(x[5] - f);
    return;
  }
  const int xm5 = x[0], xm4 = x[1], xm3 = x[2], xm2 = x[3], xm1 = x[4];
  const int x0 = x[5], x1 = x[6], x2 = x[7], x3 = x[8], x4 = x[9];
  // A running sum drops one sample and takes in the next, so each output has weights totalling 8,
  // and 4 is added for rounding. Past either end the outermost sample is repeated. A flat line of
  // 50 gives 404 >> 3 = 50, and since the outputs are averages of bytes they need no clamp.
  const int s0 = 3 * xm5 + xm4 + xm3 + xm2 + xm1 + 4;
  o[0] = (s0 + xm4) >> 3;
  const int s1 = s0 + x0 - xm5;
  o[1] = (s1 + xm3) >> 3;
  const int s2 = s1 + x1 - xm5;
  o[2] = (s2 + xm2) >> 3;
  const int s3 = s2 + x2 - xm5;
  o[3] = (s3 + xm1) >> 3;
  const int s4 = s3 + x3 - xm4;
  o[4] = (s4 + x0) >> 3;
  const int s5 = s4 + x4 - xm3;
  o[5] = (s5 + x1) >> 3;
  const int s6 = s5 + x4 - xm2;
  o[6] = (s6 + x2) >> 3;
  o[7] = (s6 + x4 - xm1 + x3) >> 3;
}

// The activity sums on each side of the edge, each capped at 255.
inline void EdgeSums(const int* x, int* left, int* right) {
  // The step between x[4] and x[5] is in neither sum, which is why callers test it separately
  // against q.
  int a = 0, b = 0;
  for (int i = 0; i < 4; ++i) {
    a += std::abs(x[i + 1] - x[i]);
    b += std::abs(x[i + 5] - x[i + 6]);
  }
  *left = std::min(a, 255);
  *right = std::min(b, 255);
}

// One line across a vertical edge at `srcAt` (column of x0), read from
// `src` and written to `dst` (which may be the same line).
void FilterVerticalLine(const uint8_t* src, uint8_t* dst, int flatLimit, int q,
                        const int32_t* bound, int* left, int* right) {
  // The samples are copied out before anything is written, which is what allows dst to be the same
  // line as src.
  int x[10], o[8];
  for (int i = 0; i < 10; ++i) x[i] = src[i - 5];
  EdgeSums(x, left, right);
  // The long filter runs only when both sides are calm and the step is small; a larger step is
  // more likely picture detail and gets the short correction.
  const bool simple = *left >= flatLimit || *right >= flatLimit || std::abs(x[5] - x[4]) >= q;
  FilterAcrossEdge(x, simple, bound, o);
  for (int j = 0; j < 8; ++j) dst[j - 4] = uint8_t(o[j]);
}

void CopyRows(const uint8_t* src, uint8_t* dst, int width, ptrdiff_t stride, int first, int count) {
  for (int r = first; r < first + count; ++r)
    std::memcpy(dst + r * stride, src + r * stride, size_t(width));
}

void LoopFilterPlane(const uint8_t* src, uint8_t* dst, int width, int height, ptrdiff_t stride,
                     const int32_t* bound, const Vp6Kernels& k) {
  const int bw = width >> 3, bh = height >> 3;
  if (bh == 0) return;
  CopyRows(src, dst, width, stride, 0, 8);
  // The kernel expects a pointer to the leftmost sample it changes, two to the left of the edge.
  for (int c = 1; c < bw; ++c) k.postLoopFilterVerticalEdge(dst + 8 * c - 2, stride, bound);
  for (int r = 1; r < bh; ++r) {
    CopyRows(src, dst, width, stride, 8 * r, 8);
    uint8_t* row = dst + 8 * r * stride;
    // This edge also changes the last two rows of the band above, so that band must already be
    // copied and filtered.
    k.postLoopFilterHorizontalEdge(row, stride, bound);
    // The order affects the output: around the corner between two blocks each filter reads what
    // the other wrote. The left block's top edge comes first, then the edge between the blocks,
    // then the right block's top edge.
    for (int c = 1; c < bw; ++c) {
      k.postLoopFilterVerticalEdge(row + 8 * c - 2, stride, bound);
      k.postLoopFilterHorizontalEdge(row + 8 * c, stride, bound);
    }
  }
}

// The vertical edges of a plane's last band, from the source.
void DeblockLastBandEdges(Vp6PostState* state, const uint8_t* src, uint8_t* dst, ptrdiff_t stride,
                          int blockColumns, const uint8_t* qTable) {
  const int q = qTable[state->quantizer & 63];
  // Not the same formula as in DeblockBand, which uses (3 * q) >> 2: for q = 25 this gives 58 and
  // that one 18.
  const int flatLimit = (3 * q * q) >> 5;
  for (int k = 1; k < blockColumns; ++k)
    for (int r = 0; r < 8; ++r) {
      int left, right;
      // The two sums are dropped, so these edges add nothing to the activity.
      FilterVerticalLine(src + r * stride + 8 * k, dst + r * stride + 8 * k, flatLimit, q,
                         state->boundCentre, &left, &right);
    }
}

void DeblockPlane(Vp6PostState* state, int first, int bw, int bh, const uint8_t* src, uint8_t* dst,
                  ptrdiff_t stride, const uint8_t* qTable, const Vp6Kernels& k) {
  if (bw == 0 || bh == 0) return;
  const int width = bw * 8;
  // No horizontal edge reaches the top four rows, since the filter writes four rows to each side.
  // They must be in place before the first band, which filters vertical edges in them.
  CopyRows(src, dst, width, stride, 0, 4);
  // Bands must run from top to bottom, because each one finishes the vertical edges of the band
  // above in dst. The activity index therefore names the upper band.
  for (int r = 1; r < bh; ++r)
    k.deblockBand(state, src + 8 * r * stride, dst + 8 * r * stride, stride, bw,
                  first + (r - 1) * bw, qTable);
  // The bottom four rows are likewise out of reach of a horizontal edge. Copying them after
  // DeblockLastBandEdges would undo its work.
  CopyRows(src, dst, width, stride, 8 * (bh - 1) + 4, 4);
  const ptrdiff_t last = 8 * (bh - 1) * stride;
  DeblockLastBandEdges(state, src + last, dst + last, stride, bw, qTable);
}

struct DeringWeights {
  int limit, sharpen, high;
  int Of(int m) const {
    // Maps a raw strength to a weight: below -64 the sharpening weight, from there to -1 nothing,
    // otherwise the strength capped at high.
    if (m < -64) return sharpen;
    if (m < 0) return 0;
    return std::min(m, high);
  }
};

template <bool kWeak>
void DeringBlock(const uint8_t* src, uint8_t* dst, ptrdiff_t stride, int quantizer) {
  const int q = quantizer & 63;
  const int l = kVp6DeringLimits[q];
  const DeringWeights w{l, kVp6DeringSharpen[q], std::min(3 * l, kWeak ? 24 : 32)};
  auto s = [&](int r, int c) -> int { return src[r * stride + c]; };
  // The weight falls as the difference d grows, twice as fast in the weak form. With quantizer 20
  // the limit is 6 and the cap 18: d = 30 gives 8 in the strong form and 0 in the weak one.
  auto weight = [&](int d) { return w.Of(kWeak ? l + 32 - 2 * d : l + 32 - d); };
  // All weights are worked out before the first write, so filtering in place doesn't alter them.
  // They need one pixel beyond the block on each side, so the plane must have valid borders.
  int up[9][8], side[8][9];
  for (int k = 0; k <= 8; ++k)
    for (int j = 0; j < 8; ++j) up[k][j] = weight(std::abs(s(k, j) - s(k - 1, j)));
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j <= 8; ++j) side[k][j] = weight(std::abs(s(k, j) - s(k, j - 1)));
  for (int k = 0; k < 8; ++k) {
    uint8_t row[8];
    for (int j = 0; j < 8; ++j) {
      // In place, the row above has already been filtered.
      const int pu = s(k - 1, j);
      const int al = side[k][j], ar = side[k][j + 1], au = up[k][j], ad = up[k + 1][j];
      // The centre takes what is left of 128, so the weights sum to 128 and a flat area is
      // unchanged. Four neighbours at the largest cap of 32 leave the centre with none.
      const int sum = s(k, j - 1) * al + s(k, j + 1) * ar + pu * au + s(k + 1, j) * ad +
                      (128 - al - ar - au - ad) * s(k, j) + 64;
      row[j] = Clamp255(sum >> 7);
    }
    // Written only once the row is complete, so the left neighbour inside the block is still the
    // unfiltered one.
    std::memcpy(dst + k * stride, row, 8);
  }
}

void DeringPlane(Vp6PostState* state, int first, int bw, int bh, const uint8_t* src, uint8_t* dst,
                 ptrdiff_t stride, bool chroma, const Vp6Kernels& k) {
  const int32_t* a = state->activity + first;
  const int q = state->quantizer;
  for (int r = 0; r < bh; ++r)
    for (int c = 0; c < bw; ++c) {
      const int32_t activity = a[r * bw + c];
      const ptrdiff_t at = 8 * r * stride + 8 * c;
      const uint8_t* s = src + at;
      uint8_t* d = dst + at;
      // Level 4 gives very active blocks special handling. At level 3, or for chroma between 2304
      // and 5760, such blocks fall to the single strong pass below.
      if (state->level > 3 && activity > (chroma ? 5760 : 2880)) {
        k.deringBlockStrong(s, d, stride, q);
        bool busy = chroma;
        if (!chroma) {
          // A luma block is filtered three times only if a direct neighbour is very active as
          // well; the index tests keep the lookup inside the plane.
          busy = (c > 0 && a[r * bw + c - 1] > 5760) || (c + 1 < bw && a[r * bw + c + 1] > 5760) ||
                 (r + 1 < bh && a[(r + 1) * bw + c] > 5760) || (r > 0 && a[(r - 1) * bw + c] > 5760);
        }
        if (busy) {
          k.deringBlockStrong(s, d, stride, q);
          k.deringBlockStrong(s, d, stride, q);
        }
      } else if (activity > 2304) {
        k.deringBlockStrong(s, d, stride, q);
      } else if (activity > 384) {
        k.deringBlockWeak(s, d, stride, q);
      } else if (s != d) {
        k.copyBlock8x8(s, d, stride);
      }
    }
}

}  // namespace

// Makes room for one sum per 8 x 8 luma block plus a quarter as many for each chroma plane: 640 x
// 480 gives 4800 + 2 * 1200 = 7200. It drops earlier storage first. On failure the count is 0 and
// the pointer null, which DeblockFrame and DeringFrame check for.
bool Vp6PostState::Allocate(int lumaWidth, int lumaHeight) {
  Free();
  const size_t n = size_t(lumaWidth >> 3) * size_t(lumaHeight >> 3);
  activityCount = n + 2 * (n / 4);
  activity = new (std::nothrow) int32_t[activityCount + 1]();
  if (activity == nullptr) activityCount = 0;
  return activity != nullptr;
}

void Vp6PostState::Free() {
  delete[] activity;
  activity = nullptr;
  activityCount = 0;
}

// Builds a table that follows its index up to the threshold, then falls back to zero at twice the
// threshold. With a threshold of 10, entry 3 is 3, entry 12 is 8 and entry 20 is 0, so small steps
// are smoothed and large ones left alone. The returned pointer is to the middle, for negative
// indices.
const int32_t* BuildBoundingTable(int32_t* table512, int threshold) {
  std::memset(table512, 0, 512 * sizeof(int32_t));
  int32_t* centre = table512 + 256;
  // The cap of 127 keeps the furthest write at index 253 from the centre, inside the 512 entries.
  const int t = std::clamp(threshold, 0, 127);
  for (int i = 0; i < t; ++i) {
    centre[i] = i;
    centre[-i] = -i;
    centre[t + i] = t - i;
    centre[-t - i] = -(t - i);
  }
  return centre;
}

void PostLoopFilterVerticalEdge(uint8_t* p, ptrdiff_t stride, const int32_t* bound) {
  for (int line = 0; line < 8; ++line) PostFilterLine(p + line * stride + 2, 1, bound);
}

// Here p is the first row below the edge, while the vertical form takes a pointer two samples to
// the left of it.
void PostLoopFilterHorizontalEdge(uint8_t* p, ptrdiff_t stride, const int32_t* bound) {
  for (int column = 0; column < 8; ++column) PostFilterLine(p + column, stride, bound);
}

void DeblockBand(Vp6PostState* state, const uint8_t* src, uint8_t* dst, ptrdiff_t stride,
                    int blockColumns, int activity, const uint8_t* qTable) {
  const int q = qTable[state->quantizer & 63];
  const int flatLimit = (3 * q) >> 2;
  const int32_t* bound = state->boundCentre;
  // Both bands gain from the shared edge, the upper one from the samples above it and the lower
  // one from those below. A block with four filtered edges can reach 4 * 8 * 255 = 8160.
  int32_t* above = state->activity + activity;
  int32_t* here = above + blockColumns;
  for (int k = 0; k < blockColumns; ++k) {
    for (int j = 0; j < 8; ++j) {
      const int col = 8 * k + j;
      int x[10], o[8], left, right;
      for (int i = 0; i < 10; ++i) x[i] = src[(i - 5) * stride + col];
      EdgeSums(x, &left, &right);
      above[k] += left;
      here[k] += right;
      const bool simple = left >= flatLimit || right >= flatLimit || std::abs(x[5] - x[4]) >= q;
      FilterAcrossEdge(x, simple, bound, o);
      for (int i = 0; i < 8; ++i) dst[(i - 4) * stride + col] = uint8_t(o[i]);
    }
    // Waits until block k's columns are done, because the vertical filter reads up to five samples
    // into block k from dst, and its lower rows have only now been written.
    if (k == 0) continue;
    // The vertical edge between blocks k - 1 and k of the band above.
    for (int r = -8; r < 0; ++r) {
      uint8_t* line = dst + r * stride + 8 * k;
      int left, right;
      FilterVerticalLine(line, line, flatLimit, q, bound, &left, &right);
      above[k - 1] += left;
      above[k] += right;
    }
  }
}

void DeringBlockStrong(const uint8_t* src, uint8_t* dst, ptrdiff_t stride, int quantizer) {
  DeringBlock<false>(src, dst, stride, quantizer);
}

void DeringBlockWeak(const uint8_t* src, uint8_t* dst, ptrdiff_t stride, int quantizer) {
  DeringBlock<true>(src, dst, stride, quantizer);
}

void LoopFilterFrame(Vp6PostState* state, const Vp6FrameBuffer& src, Vp6FrameBuffer& out,
                        bool lumaOnly) {
  const Vp6Kernels& k = Vp6SelectedKernels();
  const int32_t* bound =
      k.buildBoundingTable(state->bounding, kVp6PostFilterLimits[state->quantizer & 63]);
  // DeblockFrame sets this as well; the band kernels read the table through it instead of taking
  // it as a parameter.
  state->boundCentre = bound;
  LoopFilterPlane(src.y, out.y, src.yWidth, src.yHeight, src.yStride, bound, k);
  if (lumaOnly || src.u == nullptr || out.u == nullptr) return;
  LoopFilterPlane(src.u, out.u, src.uvWidth, src.uvHeight, src.uvStride, bound, k);
  LoopFilterPlane(src.v, out.v, src.uvWidth, src.uvHeight, src.uvStride, bound, k);
}

void DeblockFrame(Vp6PostState* state, const Vp6FrameBuffer& src, Vp6FrameBuffer& out,
                     bool lumaOnly) {
  const Vp6Kernels& k = Vp6SelectedKernels();
  const int bw = src.yWidth >> 3, bh = src.yHeight >> 3, n = bw * bh;
  // Without enough room for the sums the frame is skipped, and out keeps its old contents.
  if (state->activity == nullptr || state->activityCount < size_t(n + 2 * (n / 4))) return;
  // DeblockBand only adds to the sums, so the previous frame's figures must be cleared here.
  std::fill(state->activity, state->activity + n + 2 * (n / 4), 0);
  state->boundCentre =
      k.buildBoundingTable(state->bounding, kVp6PostFilterLimits[state->quantizer & 63]);
  DeblockPlane(state, 0, bw, bh, src.y, out.y, src.yStride, kVp6DeblockQuantThresholds, k);
  if (lumaOnly || src.u == nullptr || out.u == nullptr) return;
  // Chroma sums follow the n luma ones, first u and then v. Rounding each dimension down keeps
  // them in range: 5 x 5 luma blocks need 4 per chroma plane, and 25 / 4 reserves 6.
  DeblockPlane(state, n, bw / 2, bh / 2, src.u, out.u, src.uvStride, kVp6DeblockQuantThresholds, k);
  DeblockPlane(state, n + (bw / 2) * (bh / 2), bw / 2, bh / 2, src.v, out.v, src.uvStride,
               kVp6DeblockQuantThresholds, k);
}

// Reads the sums that DeblockFrame left and doesn't clear them, so it must follow that call for
// the same frame.
void DeringFrame(Vp6PostState* state, const Vp6FrameBuffer& src, Vp6FrameBuffer& out,
                    bool lumaOnly) {
  const Vp6Kernels& k = Vp6SelectedKernels();
  const int bw = src.yWidth >> 3, bh = src.yHeight >> 3, n = bw * bh;
  if (state->activity == nullptr || state->activityCount < size_t(n + 2 * (n / 4))) return;
  DeringPlane(state, 0, bw, bh, src.y, out.y, src.yStride, false, k);
  if (lumaOnly || src.u == nullptr || out.u == nullptr) return;
  DeringPlane(state, n, bw / 2, bh / 2, src.u, out.u, src.uvStride, true, k);
  DeringPlane(state, n + (bw / 2) * (bh / 2), bw / 2, bh / 2, src.v, out.v, src.uvStride, true, k);
}

void Vp6PostProcess(Vp6PostState* state, const Vp6FrameBuffer& src, Vp6FrameBuffer& out,
                    bool lumaOnly) {
  switch (state->level) {
    case 1: LoopFilterFrame(state, src, out, lumaOnly); break;
    case 2: DeblockFrame(state, src, out, lumaOnly); break;
    case 3:
    case 4:
      DeblockFrame(state, src, out, lumaOnly);
      // Deringing reads one pixel outside each block, so the borders have to be refilled from the
      // deblocked picture before it runs in place on out.
      out.ExtendBorders(lumaOnly);
      DeringFrame(state, out, out, lumaOnly);
      break;
    // Other levels write nothing to out, so the caller must not expect a copy of src there.
    default: break;
  }
}

}  // namespace vxm
