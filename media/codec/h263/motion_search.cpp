/*
 * Chooses intra, one-vector or four-vector prediction for each macroblock by comparing difference
 * sums with fixed margins between the candidates. EstimateMotion scores the zero vector, runs
 * Search on the 16x16 block and then on its four 8x8 quarters, and weighs the winner against
 * IntraActivity. The refresh counters carry state from picture to picture: they count up, force
 * intra at kRefreshPeriod and restart at every intra choice, while SeedRefreshCounters staggers
 * those at 0 from an atomic seed shared by the process. Inter and key pictures both turn their
 * largest zero-vector sum into a percentage through SimilarityFromSum.
 */
#include "media/codec/h263/motion_search.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "media/codec/pixel_kernels.h"

namespace vxm {

namespace {

// Above the largest possible 16x16 sum, 256 * 255 = 65280, so no zero-vector sum can reach the
// limit.
constexpr uint32_t kFullLimit = 131072;
constexpr uint16_t kRefreshSeedStart = 13381;
std::atomic<uint32_t> refreshSeed{kRefreshSeedStart};

// Half-sample phase by (dy + 1) * 3 + (dx + 1).
constexpr int kHalfPhase[9] = {3, 2, 3, 1, 0, 1, 3, 2, 3};

// Full-sample positions with both ends inclusive; x1 < x0 or y1 < y0 means empty, and Search then
// returns the incoming best with a zero vector.
struct Window {
  int x0, x1, y0, y1;
  bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

Window ClipWindow(int x0, int x1, int y0, int y1, const EncoderFrameLayout& layout) {
  const int32_t* b = layout.motionBounds;
  return {x0 < b[0] ? b[0] : x0, x1 > b[1] ? b[1] : x1, y0 < b[2] ? b[2] : y0,
          y1 > b[3] ? b[3] : y1};
}

// `best` can be negative because the zero vector gets a bonus of 100: a sum of 40 gives -60, which
// a plain cast would turn into a huge limit.
inline uint32_t LimitOf(int64_t best) {
  return best <= 0 ? 0 : best > UINT32_MAX ? UINT32_MAX : uint32_t(best);
}

struct SearchResult {
  int64_t best;
  int vx, vy;  // half samples relative to the block position
};

using SadFn = uint32_t (*)(const uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, uint32_t);

// Full-sample search over `window` (skipping `skip` when asked), then the
// half-sample refinement around the best full position.
SearchResult Search(SadFn sad, const uint8_t* block, ptrdiff_t inputStride,
                    const EncoderFrame& reference, const EncoderFrameLayout& layout, int x, int y,
                    const Window& window, int64_t best, bool skipOrigin) {
  const ptrdiff_t stride = layout.lumaStride;
  const uint8_t* phase0 = reference.LumaPhase(layout, 0);
  int bx = x, by = y;
  for (int py = window.y0; py <= window.y1; ++py)
    for (int px = window.x0; px <= window.x1; ++px) {
      // The caller has already scored the origin, and its bonus is part of the incoming `best`.
      if (skipOrigin && px == x && py == y) continue;
      uint32_t s = sad(block, inputStride, phase0 + py * stride + px, stride, LimitOf(best));
      // The signed comparison lets a negative `best` reject every candidate; being strict, it
      // keeps the earlier position on a tie.
      if (int64_t(s) < best) {
        best = s;
        bx = px;
        by = py;
      }
    }
  int hx = 0, hy = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      // A half position lies between two full ones, so the neighbour on that side must be inside
      // the window too.
      if (!window.Contains(bx + dx, by + dy)) continue;
      const uint8_t* plane = reference.LumaPhase(layout, kHalfPhase[(dy + 1) * 3 + (dx + 1)]);
      // A phase plane holds the half sample after its index, so the one to the left is read from
      // bx - 1 and the one to the right from bx, both in the same plane.
      int px = dx == -1 ? bx - 1 : bx, py = dy == -1 ? by - 1 : by;
      uint32_t s = sad(block, inputStride, plane + py * stride + px, stride, LimitOf(best));
      if (int64_t(s) < best) {
        best = s;
        hx = dx;
        hy = dy;
      }
    }
  // Full offsets count double: bx = x + 2 with hx = -1 gives 3 half samples.
  return {best, 2 * bx + hx - 2 * x, 2 * by + hy - 2 * y};
}

// Sums the absolute deviations of each 8x8 quarter from its own rounded mean, on the same scale as
// a 16x16 difference sum; a quarter summing to 100 has mean (100 + 32) >> 6 = 2.
uint32_t IntraActivity(const EncoderKernels& k, const uint8_t* block, ptrdiff_t stride) {
  uint32_t activity = 0;
  for (int b = 0; b < 4; ++b) {
    const uint8_t* p = block + (b >> 1) * 8 * stride + (b & 1) * 8;
    int mean = static_cast<int>((k.sum8x8(p, stride) + 32) >> 6);
    for (int yy = 0; yy < 8; ++yy)
      for (int xx = 0; xx < 8; ++xx) {
        int d = p[yy * stride + xx] - mean;
        activity += static_cast<uint32_t>(d < 0 ? -d : d);
      }
  }
  return activity;
}

void SetAllVectors(MotionRecord& record, int vx, int vy) {
  for (auto& v : record.v) {
    v[0] = vx;
    v[1] = vy;
  }
}

}  // namespace

// With sum 20000, n 56064 and 30 frames per second, m is 64, the factor 0.14 and the result
// trunc(64 + 36 * 0.14) = 69. Rates of 10 or less, zero included, use the factor 0.42, which also
// avoids dividing by them.
int32_t SimilarityFromSum(uint32_t largestSum, uint32_t n, float frameRate) {
  const double k = static_cast<double>(1.0f / static_cast<float>(n));
  double m = std::trunc(100.0 * (1.0 - largestSum * k));
  double factor = frameRate > 10.0f ? 30.0 * 0.14 / frameRate : 30.0 * 0.14 * 0.1;
  double v = std::trunc(m + (100.0 - m) * factor);
  // The negated test also sends NaN to 0, before the cast to integer.
  if (!(v >= 0.0)) v = 0.0;
  if (v > 100.0) v = 100.0;
  return static_cast<int32_t>(v);
}

int EstimateMotion(const uint8_t* inputLuma, const EncoderFrame& reference,
                   const EncoderFrameLayout& layout, const H263PictureInfo& info, bool zeroMotion,
                   MotionRecord* motion, int16_t* modes, int32_t* refreshCounters, float frameRate,
                   int32_t* similarity) {
  const EncoderKernels& k = SelectEncoderKernels();
  const ptrdiff_t inputStride = info.alignedWidth;
  const ptrdiff_t stride = layout.lumaStride;
  const uint8_t* phase0 = reference.LumaPhase(layout, 0);
  uint32_t largestZero = 0;
  for (int row = 0; row < info.macroblockRows; ++row)
    for (int column = 0; column < info.macroblockColumns; ++column) {
      const int index = row * info.macroblockColumns + column;
      const int x = 16 * column, y = 16 * row;
      const uint8_t* block = inputLuma + y * inputStride + x;
      MotionRecord& record = motion[index];
      if (++refreshCounters[index] >= kRefreshPeriod) {
        refreshCounters[index] = 0;
        modes[index] = kMbIntra;
        SetAllVectors(record, 0, 0);
        // A forced intra block needs no search, but its zero-vector sum still counts towards the
        // picture's largest.
        if (similarity) {
          uint32_t z = k.sad16x16(block, inputStride, phase0 + y * stride + x, stride, kFullLimit);
          if (z > largestZero) largestZero = z;
        }
        continue;
      }
      uint32_t zero = k.sad16x16(block, inputStride, phase0 + y * stride + x, stride, kFullLimit);
      if (zero > largestZero) largestZero = zero;
      // The zero vector wins unless another beats it by more than 100: with a sum of 1000, a
      // candidate needs 899 or less.
      int64_t best = int64_t(zero) - 100;
      int vx = 0, vy = 0;
      // Left at this value when zeroMotion skips the search, so four vectors cannot be chosen. The
      // 64-bit type also holds four INT32_MAX results from empty windows.
      int64_t fourSum = INT32_MAX;
      int blockVectors[4][2] = {};
      if (!zeroMotion) {
        Window window = ClipWindow(x - 4, x + 3, y - 4, y + 3, layout);
        SearchResult one =
            Search(k.sad16x16, block, inputStride, reference, layout, x, y, window, best, true);
        best = one.best;
        vx = one.vx;
        vy = one.vy;
        fourSum = 0;
        for (int b = 0; b < 4; ++b) {
          const int bx0 = x + (b & 1) * 8, by0 = y + (b >> 1) * 8;
          // Only the quarter's own position and the one before it on each axis are tried, so these
          // vectors stay within -2..0 half samples, relative to the quarter and not to the 16x16
          // vector.
          Window w = ClipWindow(bx0 - 1, bx0, by0 - 1, by0, layout);
          SearchResult r = Search(k.sad8x8, inputLuma + by0 * inputStride + bx0, inputStride,
                                  reference, layout, bx0, by0, w, INT32_MAX, false);
          fourSum += r.best;
          blockVectors[b][0] = r.vx;
          blockVectors[b][1] = r.vy;
        }
      }
      int16_t mode = kMbInter;
      // Both margins apply to the running best: at 900, four vectors need a sum below 800; if they
      // win with 700, intra then needs an activity below 200.
      if (fourSum < best - 100) {
        mode = kMbInter4V;
        best = fourSum;
      }
      if (int64_t(IntraActivity(k, block, inputStride)) < best - 500) mode = kMbIntra;
      modes[index] = mode;
      // In four-vector mode entry 0 keeps the 16x16 vector and entries 1 to 4 take the quarters;
      // the other modes overwrite every entry with one vector.
      record.v[0][0] = vx;
      record.v[0][1] = vy;
      if (mode == kMbInter) {
        SetAllVectors(record, vx, vy);
      } else if (mode == kMbIntra) {
        SetAllVectors(record, 0, 0);
        // A block chosen as intra has just been refreshed, so its count to the next forced one
        // starts over.
        refreshCounters[index] = 0;
      } else {
        for (int b = 0; b < 4; ++b) {
          record.v[b + 1][0] = blockVectors[b][0];
          record.v[b + 1][1] = blockVectors[b][1];
        }
      }
    }
  if (similarity) *similarity = SimilarityFromSum(largestZero, 56064, frameRate);
  return 0;
}

// Writes `similarity` unconditionally, unlike EstimateMotion, so it must not be null.
int MeasureKeySimilarity(const uint8_t* inputLuma, const uint8_t* frameLuma,
                         const EncoderFrameLayout& layout, const H263PictureInfo& info,
                         float frameRate, int32_t* similarity) {
  const EncoderKernels& k = SelectEncoderKernels();
  uint32_t largest = 0;
  for (int row = 0; row < info.macroblockRows; ++row)
    for (int column = 0; column < info.macroblockColumns; ++column) {
      const int x = 16 * column, y = 16 * row;
      uint32_t z = k.sad16x16(inputLuma + y * info.alignedWidth + x, info.alignedWidth,
                              frameLuma + y * layout.lumaStride + x, layout.lumaStride, kFullLimit);
      if (z > largest) largest = z;
    }
  *similarity = SimilarityFromSum(largest, 65280, frameRate);
  return 0;
}

void SeedRefreshCounters(int macroblockCount, int32_t* refreshCounters) {
  for (int i = 0; i < macroblockCount; ++i) {
    if (refreshCounters[i] != 0) continue;
    uint32_t seed = refreshSeed.load(std::memory_order_relaxed), next;
    do {
      // The seed stays below 65536, so the subtraction cannot wrap and the product fits 32 bits.
      // From 13381 the first step gives 5854, hence a counter of 12 and a forced refresh on the
      // 120th picture unless intra is chosen earlier.
      next = ((65535u - seed) * 32699u) % 65536u;
    } while (!refreshSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    // Rounding can reach 132, which the modulo wraps to 0; such a counter is drawn again if
    // seeding is repeated while it is still 0.
    refreshCounters[i] =
        static_cast<int32_t>(std::trunc(next / 65535.0 * 132.0 + 0.5)) % kRefreshPeriod;
  }
}

void ResetRefreshSeed() { refreshSeed.store(kRefreshSeedStart, std::memory_order_relaxed); }

}  // namespace vxm
