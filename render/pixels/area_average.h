// The area average of bitmap minification: the pixels a device pixel
// covers, whole ones weighing 256 and the edge rows and columns their
// covered fraction, summed per channel and divided back.
#pragma once

#include <cstdint>

#include "render/raster/lane_color.h"

namespace vxm {

// The covered pixels from (x, y) (16.16 bitmap coordinates) over the extent
// (dx, dy): columns x0..x1 and rows y0..y1 with their edge weights.
struct AreaWindow {
  int64_t x0, x1, y0, y1;
  uint32_t firstColumn, lastColumn, firstRow, lastRow;

  static AreaWindow Of(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    AreaWindow w;
    w.x0 = x >> 16, w.x1 = (int64_t{x} + dx) >> 16;
    w.y0 = y >> 16, w.y1 = (int64_t{y} + dy) >> 16;
    w.firstColumn = 255 - ((static_cast<uint32_t>(x) >> 8) & 255);
    w.lastColumn = static_cast<uint32_t>((int64_t{x} + dx) >> 8) & 255;
    w.firstRow = 255 - ((static_cast<uint32_t>(y) >> 8) & 255);
    w.lastRow = static_cast<uint32_t>((int64_t{y} + dy) >> 8) & 255;
    return w;
  }
  uint32_t RowWeight(int64_t py) const { return py == y0 ? firstRow : py == y1 ? lastRow : 256; }
  uint32_t ColumnWeight(int64_t px) const { return px == x0 ? firstColumn : px == x1 ? lastColumn : 256; }
};

// Weighted channel sums of the covered pixels.
struct AreaSum {
  uint64_t sum[4] = {0, 0, 0, 0};  // blue, green, red, alpha
  uint64_t total = 0;

  void Add(const LaneColor& p, uint32_t weight) {
    sum[0] += uint64_t{weight} * p.Blue();
    sum[1] += uint64_t{weight} * p.Green();
    sum[2] += uint64_t{weight} * p.Red();
    sum[3] += uint64_t{weight} * p.Alpha();
    total += weight;
  }
  // The average colour; false when no covered pixel had alpha.
  bool Average(LaneColor* out) const {
    if (sum[3] == 0) return false;
    uint32_t lane[4];
    if (total >= 0x10000) {
      for (int k = 0; k < 4; ++k) lane[k] = static_cast<uint32_t>(sum[k] / total);
    } else {
      const uint64_t r = 0x1000000 / total;
      for (int k = 0; k < 4; ++k) lane[k] = static_cast<uint32_t>((r * sum[k]) >> 24);
    }
    *out = LaneColor::Make(lane[0], lane[1], lane[2], lane[3]);
    return true;
  }
  // The same quotients from one reciprocal of the total, each corrected to
  // the exact floor (the sums stay far below 2^53); a small total's
  // reciprocal by a 32-bit division.
  bool AverageByReciprocal(LaneColor* out) const {
    if (sum[3] == 0) return false;
    uint32_t lane[4];
    if (total < 0x10000) {
      const uint64_t r = 0x1000000u / static_cast<uint32_t>(total);
      for (int k = 0; k < 4; ++k) lane[k] = static_cast<uint32_t>((r * sum[k]) >> 24);
      *out = LaneColor::Make(lane[0], lane[1], lane[2], lane[3]);
      return true;
    }
    const double inverse = 1.0 / double(total);
    for (int k = 0; k < 4; ++k) {
      uint64_t q = static_cast<uint64_t>(double(sum[k]) * inverse);
      while (q > 0 && q * total > sum[k]) --q;
      while ((q + 1) * total <= sum[k]) ++q;
      lane[k] = static_cast<uint32_t>(q);
    }
    *out = LaneColor::Make(lane[0], lane[1], lane[2], lane[3]);
    return true;
  }
};

}  // namespace vxm
