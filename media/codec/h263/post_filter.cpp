#include "media/codec/h263/post_filter.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "media/codec/cpu_features.h"

namespace vxm {

const uint8_t kPostFilterStrength[32] = {0, 1, 1, 2, 2, 3, 3, 4,  4,  4,  5,  5,  6,  6,  7,  7,
                                         7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12};

namespace {

std::atomic<int> processorCount{-1};
// -1 until the first frame: then the process's Sse2Usable, kept from then on.
std::atomic<int> vectorForm{-1};

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int Abs(int v) { return v < 0 ? -v : v; }
inline int Max0(int v) { return v < 0 ? 0 : v; }

// d1 from d: |d| kept below the strength, fading to 0 at twice the strength.
inline int Shrink(int d, int strength) {
  int magnitude = Max0(Abs(d) - Max0(2 * (Abs(d) - strength)));
  return d < 0 ? -magnitude : magnitude;
}

inline int Strength(const int32_t* quantisers, int index) {
  int q = quantisers[index];
  return kPostFilterStrength[q < 0 ? 0 : q > 31 ? 31 : q];
}

inline void Apply(int strength, uint16_t* pa, uint16_t* pb, uint16_t* pc, uint16_t* pd,
                  bool floor) {
  int a = *pa, b = *pb, c = *pc, dd = *pd;
  int d = floor ? (a - 4 * b + 4 * c - dd) >> 3 : (a - 4 * b + 4 * c - dd) / 8;
  int d1 = Shrink(d, strength);
  *pb = static_cast<uint16_t>(Clamp255(b + d1));
  *pc = static_cast<uint16_t>(Clamp255(c - d1));
  int limit = floor ? Abs(d1) >> 1 : Abs(d1) / 2;
  int d2 = floor ? (a - dd) >> 2 : (a - dd) / 4;
  d2 = d2 < -limit ? -limit : d2 > limit ? limit : d2;
  *pa = static_cast<uint16_t>(a - d2);
  *pd = static_cast<uint16_t>(dd + d2);
}

// Edge between sample rows (or columns) e - 1 and e: `across` steps over the
// edge, `along` along it.
void FilterGroups(int strength, uint16_t* edge, ptrdiff_t across, ptrdiff_t along, int length) {
  if (strength == 0) return;
  const bool vector = along == 1 && vectorForm.load(std::memory_order_relaxed) > 0;
  for (int i = 0; i < length; i += 8) {
    uint16_t* c = edge + i * along;
    if (vector)
      FilterEdgeGroupSse2(strength, c - 2 * across, c - across, c, c + across);
    else
      FilterEdgeGroup(strength, c - 2 * across, c - across, c, c + across, along);
  }
}

void FilterRowEdges(const PostFilterJob& job, int first, int end) {
  const H263Frame& f = *job.frame;
  const ptrdiff_t ls = job.lumaStride, cs = job.chromaStride;
  for (int r = first; r < end; ++r)
    for (int col = 0; col < job.columns; ++col) {
      int here = Strength(job.quantisers, r * job.columns + col);
      int below = Strength(job.quantisers, (r + 1) * job.columns + col);
      uint16_t* y = f.planes[0] + 16 * r * ls + 16 * col;
      FilterGroups(here, y + 8 * ls, ls, 1, 16);
      FilterGroups(below, y + 16 * ls, ls, 1, 16);
      for (int p = 1; p < 3; ++p)
        FilterGroups(below, f.planes[p] + (8 * r + 8) * cs + 8 * col, cs, 1, 8);
    }
}

void FilterColumnEdges(const PostFilterJob& job, int first, int end) {
  const H263Frame& f = *job.frame;
  const ptrdiff_t ls = job.lumaStride, cs = job.chromaStride;
  for (int col = first; col < end; ++col)
    for (int r = 0; r < job.rows; ++r) {
      int here = Strength(job.quantisers, r * job.columns + col);
      int right = Strength(job.quantisers, r * job.columns + col + 1);
      uint16_t* y = f.planes[0] + 16 * r * ls + 16 * col;
      FilterGroups(here, y + 8, 1, ls, 16);
      FilterGroups(right, y + 16, 1, ls, 16);
      for (int p = 1; p < 3; ++p)
        FilterGroups(right, f.planes[p] + 8 * r * cs + 8 * col + 8, 1, cs, 8);
    }
}

// The internal luma edge of the last macroblock row (horizontal) or column
// (vertical), sample by sample with the truncating form.
void FilterLastInternalEdge(const PostFilterJob& job, bool horizontal) {
  const ptrdiff_t ls = job.lumaStride;
  uint16_t* y = job.frame->planes[0];
  if (horizontal) {
    const int r = job.rows - 1;
    for (int x = 0; x < job.alignedWidth; ++x) {
      int s = Strength(job.quantisers, r * job.columns + x / 16);
      uint16_t* c = y + (16 * r + 8) * ls + x;
      if (s) FilterEdgeSamples(s, c - 2 * ls, c - ls, c, c + ls);
    }
  } else {
    const int col = job.columns - 1;
    for (int yy = 0; yy < job.alignedHeight; ++yy) {
      int s = Strength(job.quantisers, (yy / 16) * job.columns + col);
      uint16_t* c = y + yy * ls + 16 * col + 8;
      if (s) FilterEdgeSamples(s, c - 2, c - 1, c, c + 1);
    }
  }
}

void CopyPlane(uint16_t* dst, const uint16_t* src, ptrdiff_t stride, int rows) {
  std::memcpy(dst, src, static_cast<size_t>(stride) * rows * sizeof(uint16_t));
}

void RunPass(const PostFilterJob& job, int count) {
  int processors = processorCount.load(std::memory_order_relaxed);
  if (processors < 0) {
    processors = static_cast<int>(std::thread::hardware_concurrency());
    if (processors < 1) processors = 1;
    processorCount.store(processors, std::memory_order_relaxed);
  }
  if (processors > 1 && count > 1)
    RunSplitJob(job, (count - 1) / 2, count - 1);
  else
    job.function(job, 0, count - 1);
}

}  // namespace

void FilterEdgeSamples(int strength, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d) {
  Apply(strength, a, b, c, d, false);
}

void FilterEdgeGroup(int strength, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d,
                     ptrdiff_t step) {
  for (int i = 0; i < 8; ++i)
    Apply(strength, a + i * step, b + i * step, c + i * step, d + i * step, true);
}

void SetPostFilterVectorForm(int useVector) {
  vectorForm.store(useVector, std::memory_order_relaxed);
}

void SetPostFilterProcessorCount(int count) {
  processorCount.store(count, std::memory_order_relaxed);
}

void PostFilterFrame(const H263Frame& source, const H263Frame& destination, int lumaStride,
                     int chromaStride, int alignedWidth, int alignedHeight,
                     const int32_t* quantisers, int macroblockCount) {
  if (vectorForm.load(std::memory_order_relaxed) < 0)
    vectorForm.store(Sse2Usable() ? 1 : 0, std::memory_order_relaxed);
  const int columns = alignedWidth / 16, rows = alignedHeight / 16;
  if (columns * rows > macroblockCount || columns == 0 || rows == 0) return;
  if (source.planes[0] != destination.planes[0]) {
    CopyPlane(destination.planes[0], source.planes[0], lumaStride, alignedHeight);
    CopyPlane(destination.planes[1], source.planes[1], chromaStride, alignedHeight / 2);
    CopyPlane(destination.planes[2], source.planes[2], chromaStride, alignedHeight / 2);
  }
  PostFilterJob job{FilterRowEdges, &destination, lumaStride, chromaStride, alignedWidth,
                    alignedHeight,  quantisers,   columns,    rows};
  RunPass(job, rows);
  FilterLastInternalEdge(job, true);
  job.function = FilterColumnEdges;
  RunPass(job, columns);
  FilterLastInternalEdge(job, false);
}

}  // namespace vxm
