// Helpers of the VP6 tests: frame specs from the writer, and comparison of
// a decoder's picture with the writer's reconstruction.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/codec/vp6/vp6_decoder.h"
#include "tools/vp6/vp6_writer.h"

namespace vxm::test {

// A frame of rows x cols macroblocks, all of one mode, with random small
// coefficients.
inline tools::Vp6FrameSpec Vp6Frame(bool key, int rows, int cols, int mode, uint32_t seed,
                                    int maxValue = 6) {
  tools::Vp6FrameSpec spec;
  spec.key = key;
  spec.rows = rows;
  spec.cols = cols;
  spec.macroblocks.resize(size_t(rows * cols));
  for (tools::Vp6MacroblockSpec& mb : spec.macroblocks) {
    mb.mode = mode;
    tools::FillRandomCoefficients(&mb, &seed, 20, maxValue);
  }
  return spec;
}

// The first differing sample of the visible planes, or "" when equal.
inline std::string Vp6PictureDifference(const Vp6FrameBuffer& a, const Vp6FrameBuffer& b,
                                        bool lumaOnly = false) {
  if (a.yWidth != b.yWidth || a.yHeight != b.yHeight) return "sizes differ";
  auto plane = [](const char* name, const uint8_t* p, int ps, const uint8_t* q, int qs, int w,
                  int h) -> std::string {
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (p[r * ps + c] != q[r * qs + c])
          return std::string(name) + " differs at " + std::to_string(c) + "," + std::to_string(r) +
                 ": " + std::to_string(p[r * ps + c]) + " vs " + std::to_string(q[r * qs + c]);
    return "";
  };
  std::string d = plane("Y", a.y, a.yStride, b.y, b.yStride, a.yWidth, a.yHeight);
  if (!d.empty() || lumaOnly) return d;
  d = plane("U", a.u, a.uvStride, b.u, b.uvStride, a.uvWidth, a.uvHeight);
  if (!d.empty()) return d;
  return plane("V", a.v, a.uvStride, b.v, b.uvStride, a.uvWidth, a.uvHeight);
}

}  // namespace vxm::test
