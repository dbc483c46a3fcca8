#include "media/codec/h263/post_filter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "media/codec/h263/h263_decoder_kernels.h"

namespace vxm {

const uint8_t kPostFilterStrength[32] = {0, 1, 1, 2, 2, 3, 3, 4,  4,  4,  5,  5,  6,  6,  7,  7,
                                         7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12};

namespace {

std::atomic<int> processorCount{-1};
// -1 until the first frame without a table: then 1 (selected kernels), kept.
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

void CopyPlane(uint16_t* dst, const uint16_t* src, ptrdiff_t stride, int rows) {
  std::memcpy(dst, src, static_cast<size_t>(stride) * rows * sizeof(uint16_t));
}

void CopyFrame(const H263Frame& source, const H263Frame& destination, int lumaStride,
               int chromaStride, int alignedHeight) {
  CopyPlane(destination.planes[0], source.planes[0], lumaStride, alignedHeight);
  CopyPlane(destination.planes[1], source.planes[1], chromaStride, alignedHeight / 2);
  CopyPlane(destination.planes[2], source.planes[2], chromaStride, alignedHeight / 2);
}

// The two-pass definition.

// Edge between sample rows (or columns) e - 1 and e: `across` steps over the
// edge, `along` along it.
void FilterGroups(int strength, uint16_t* edge, ptrdiff_t across, ptrdiff_t along, int length) {
  if (strength == 0) return;
  for (int i = 0; i < length; i += 8) {
    uint16_t* c = edge + i * along;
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
// (vertical) over `count` lines from `first`, sample by sample with the
// truncating form (the definition's; the single pass filters it through the
// kernels).
void FilterLastInternalEdge(const PostFilterJob& job, bool horizontal, int first, int count) {
  const ptrdiff_t ls = job.lumaStride;
  uint16_t* y = job.frame->planes[0];
  if (horizontal) {
    const int r = job.rows - 1;
    for (int x = first; x < first + count; ++x) {
      int s = Strength(job.quantisers, r * job.columns + x / 16);
      uint16_t* c = y + (16 * r + 8) * ls + x;
      if (s) FilterEdgeSamples(s, c - 2 * ls, c - ls, c, c + ls);
    }
  } else {
    const int col = job.columns - 1;
    for (int yy = first; yy < first + count; ++yy) {
      int s = Strength(job.quantisers, (yy / 16) * job.columns + col);
      uint16_t* c = y + yy * ls + 16 * col + 8;
      if (s) FilterEdgeSamples(s, c - 2, c - 1, c, c + 1);
    }
  }
}

// The single pass.

// One plane's part of the pass. Group k is rows 8k..8k+7, edge j lies
// between rows 8j - 1 and 8j; a luma group or edge belongs to macroblock
// row k / 2 (j / 2), a chroma one to row k (j).
struct PlanePass {
  const PostFilterJob* job;
  const uint16_t* source;
  uint16_t* plane;
  ptrdiff_t stride;
  int width, groups;
  bool luma;
};

// The groups and edges a call filters and the rows [rowFirst, rowEnd) it
// copies.
struct RowRange {
  int groupFirst, groupEnd;
  int edgeFirst, edgeEnd;
  int rowFirst, rowEnd;
};

class PassRunner {
 public:
  PassRunner(const PlanePass& pass, const RowRange& range)
      : p_(pass), range_(range), copied_(range.rowFirst) {
    // Luma edges at 8, 16, .. 16 (columns - 1) belong to macroblock column
    // m / 2 of their position 8 m; chroma edges at 8 m to column m.
    verticalEdges_ = p_.luma ? 2 * job().columns - 2 : job().columns - 1;
    for (int m = 1; m <= verticalEdges_; ++m) positions_[m - 1] = 8 * m;
  }

  void Run() {
    int edge = std::max(range_.edgeFirst, 1);
    for (int k = range_.groupFirst; k < range_.groupEnd; ++k) {
      for (; edge < range_.edgeEnd && edge <= k + 1; ++edge) HorizontalEdge(edge);
      CopyUpTo(8 * k + 8);
      VerticalEdges(k);
    }
    for (; edge < range_.edgeEnd; ++edge) HorizontalEdge(edge);
    CopyUpTo(range_.rowEnd);
  }

 private:
  const PostFilterJob& job() const { return *p_.job; }
  bool copying() const { return p_.source != p_.plane; }

  void CopyRows(int first, int end) {
    if (copying() && end > first)
      std::memcpy(p_.plane + first * p_.stride, p_.source + first * p_.stride,
                  static_cast<size_t>(p_.stride) * (end - first) * sizeof(uint16_t));
  }

  void CopyUpTo(int row) {
    row = std::min(row, range_.rowEnd);
    if (copied_ >= row) return;
    CopyRows(copied_, row);
    copied_ = row;
  }

  // The strength of each group of eight samples along macroblock row `row`
  // (a luma macroblock has two, a chroma one one), kept for the two rows the
  // pass works between.
  const uint8_t* StrengthsOfRow(int row) {
    uint8_t* slot = strengths_[row & 1];
    if (strengthRows_[row & 1] != row) {
      strengthRows_[row & 1] = row;
      const int groups = p_.width / 8;
      const int32_t* quantisers = job().quantisers + row * job().columns;
      for (int g = 0; g < groups; ++g) slot[g] = static_cast<uint8_t>(Strength(quantisers, p_.luma ? g / 2 : g));
    }
    return slot;
  }

  // Edge j filters the four rows around it from the source; the rows'
  // samples past the picture's width are copied as they are.
  void HorizontalEdge(int j) {
    const int row = p_.luma ? j / 2 : j;
    // The internal luma edge of the last macroblock row takes the sample form.
    const bool truncating = p_.luma && (j & 1) && row == job().rows - 1;
    CopyUpTo(8 * j - 2);
    const ptrdiff_t at = 8 * j * p_.stride;
    p_.job->kernels->filterHorizontalEdge(p_.source + at, p_.plane + at, p_.stride,
                                          StrengthsOfRow(row), p_.width / 8, truncating);
    if (copying())
      for (int r = 8 * j - 2; r < 8 * j + 2; ++r)
        std::memcpy(p_.plane + r * p_.stride + p_.width, p_.source + r * p_.stride + p_.width,
                    static_cast<size_t>(p_.stride - p_.width) * sizeof(uint16_t));
    copied_ = 8 * j + 2;
  }

  void VerticalEdges(int k) {
    const int row = p_.luma ? k / 2 : k;
    uint16_t* rows = p_.plane + 8 * k * p_.stride;
    // The edge at 8 m belongs to the macroblock of group m.
    const uint8_t* strengths = StrengthsOfRow(row);
    p_.job->kernels->filterVerticalEdges(rows, p_.stride, positions_, strengths + 1, verticalEdges_,
                                         false);
    // The internal luma edge of the last macroblock column takes the sample form.
    if (p_.luma) {
      const int32_t last = 8 * (2 * job().columns - 1);
      p_.job->kernels->filterVerticalEdges(rows, p_.stride, &last, strengths + 2 * job().columns - 1,
                                           1, true);
    }
  }

  const PlanePass& p_;
  const RowRange range_;
  int copied_;
  int verticalEdges_;
  int strengthRows_[2] = {-1, -1};
  int32_t positions_[kH263MaxSide / 8];
  uint8_t strengths_[2][kH263MaxSide / 8];
};

// Part 0 is the first half of the groups, part 1 the second, part 2 the
// seam between them: the two groups and the edge around its middle, which
// the halves leave out so that they touch disjoint rows. Part 3 is all.
constexpr int kWholePlane = 3;

RowRange PartRange(int groups, int part) {
  const int k = groups / 2;
  switch (part) {
    case 0: return {0, k - 1, 1, k, 0, 8 * k - 6};
    case 1: return {k + 1, groups, k + 1, groups, 8 * k + 6, 8 * groups};
    case 2: return {k - 1, k + 1, k, k + 1, 8 * k - 6, 8 * k + 6};
    default: return {0, groups, 1, groups, 0, 8 * groups};
  }
}

// Both planes need four groups to be split.
bool Splittable(const PostFilterJob& job) { return job.rows >= 4; }

void RunParts(const PostFilterJob& job, int first, int end) {
  for (int part = first; part < end; ++part)
    for (int p = 0; p < 3; ++p) {
      const bool luma = p == 0;
      const PlanePass pass{&job,
                           job.source->planes[p],
                           job.frame->planes[p],
                           luma ? job.lumaStride : job.chromaStride,
                           luma ? job.alignedWidth : job.alignedWidth / 2,
                           luma ? 2 * job.rows : job.rows,
                           luma};
      PassRunner(pass, PartRange(pass.groups, part)).Run();
    }
}

int ProcessorCount() {
  int processors = processorCount.load(std::memory_order_relaxed);
  if (processors < 0) {
    processors = static_cast<int>(std::thread::hardware_concurrency());
    if (processors < 1) processors = 1;
    processorCount.store(processors, std::memory_order_relaxed);
  }
  return processors;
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
                     const int32_t* quantisers, int macroblockCount,
                     const H263DecoderKernels* kernels) {
  if (kernels == nullptr) {
    if (vectorForm.load(std::memory_order_relaxed) < 0)
      vectorForm.store(1, std::memory_order_relaxed);
    kernels = vectorForm.load(std::memory_order_relaxed) > 0 ? &H263SelectedKernels()
                                                             : &H263PlainKernels();
  }
  const int columns = alignedWidth / 16, rows = alignedHeight / 16;
  if (columns * rows > macroblockCount || columns == 0 || rows == 0) return;
  const PostFilterJob job{RunParts,  &destination, lumaStride, chromaStride, alignedWidth,
                          alignedHeight, quantisers, columns,   rows,         &source,
                          kernels};
  if (ProcessorCount() > 1 && Splittable(job)) {
    RunSplitJob(job, 1, 2);
    RunParts(job, 2, 3);
  } else {
    RunParts(job, kWholePlane, kWholePlane + 1);
  }
}

void PostFilterFrameInTwoPasses(const H263Frame& source, const H263Frame& destination,
                                int lumaStride, int chromaStride, int alignedWidth,
                                int alignedHeight, const int32_t* quantisers,
                                int macroblockCount) {
  const int columns = alignedWidth / 16, rows = alignedHeight / 16;
  if (columns * rows > macroblockCount || columns == 0 || rows == 0) return;
  if (source.planes[0] != destination.planes[0])
    CopyFrame(source, destination, lumaStride, chromaStride, alignedHeight);
  PostFilterJob job{FilterRowEdges, &destination, lumaStride, chromaStride, alignedWidth,
                    alignedHeight,  quantisers,   columns,    rows,         &destination,
                    &H263PlainKernels()};
  FilterRowEdges(job, 0, rows - 1);
  FilterLastInternalEdge(job, true, 0, alignedWidth);
  FilterColumnEdges(job, 0, columns - 1);
  FilterLastInternalEdge(job, false, 0, alignedHeight);
}

}  // namespace vxm
