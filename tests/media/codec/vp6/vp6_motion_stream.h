// Frames of a VP6 stream like a camera's, from the test writer: four-tap
// adaptive prediction, deblocked fetches, motion in most macroblocks and
// random coefficients; the benchmark's stream and the tests' long streams.
#pragma once

#include <cstdint>

#include "tools/vp6/vp6_writer.h"

namespace vxm::test {

inline tools::Vp6FrameSpec Vp6MotionFrame(int frame, int rows, int cols, int keyPeriod, int quantizer,
                                          uint32_t* seed, bool huffman = false) {
  tools::Vp6FrameSpec spec;
  spec.key = frame % keyPeriod == 0;
  spec.rows = rows;
  spec.cols = cols;
  spec.profile = 1;
  spec.version = 8;
  spec.multiStream = true;
  spec.huffman = huffman;
  spec.filterMode = 2;
  spec.filterSet = 6;
  spec.quantizer = quantizer;
  spec.deblockFlag = 2;
  spec.macroblocks.resize(size_t(rows * cols));
  for (size_t i = 0; i < spec.macroblocks.size(); ++i) {
    tools::Vp6MacroblockSpec& mb = spec.macroblocks[i];
    mb.mode = spec.key ? 1 : int(i % 7 == 0 ? 0 : 2);
    mb.vector = tools::Vp6MotionVector{int16_t((frame * 3 + int(i)) % 13 - 6), int16_t(frame % 9 - 4)};
    tools::FillRandomCoefficients(&mb, seed, 14, spec.key ? 30 : 3);
  }
  return spec;
}

}  // namespace vxm::test
