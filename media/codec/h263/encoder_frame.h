// Picture geometry and reconstructed frames of the H.263-style encoder:
// bordered 8-bit planes, four luma phases (full, half right, half down, both).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

struct H263PictureInfo {
  int32_t temporalReference;  // -1 before the first picture
  int32_t pictureType;        // 0 intra, 1 inter, 2 disposable inter
  int32_t width, height;
  int32_t alignedWidth, alignedHeight;
  int32_t macroblockRows, macroblockColumns, macroblockCount;
  int32_t inputLumaRowAdvance, inputChromaRowAdvance;
  int32_t deblockingFlag;

  void Init(int width, int height);
};

struct EncoderFrameLayout {
  int32_t width, height, border;
  int32_t lumaStride, lumaRows;
  size_t lumaPlaneSize;
  ptrdiff_t lumaOrigin;
  int32_t lumaRowAdvance;
  int32_t chromaWidth, chromaHeight, chromaBorder;
  int32_t chromaStride, chromaRows;
  size_t chromaPlaneSize;
  ptrdiff_t chromaOrigin;
  int32_t chromaRowAdvance;
  int32_t phases;
  int32_t motionBounds[4];  // x min, x max, y min, y max of a 16x16 prediction

  void Init(int alignedWidth, int alignedHeight);
};

struct EncoderFrame {
  uint8_t* planes[3];  // Y (phase 0), U, V at sample (0, 0)
  uint8_t* buffers[3];

  // Phase p (0..3) of the luma at sample (0, 0).
  uint8_t* LumaPhase(const EncoderFrameLayout& layout, int p) const {
    return planes[0] + p * layout.lumaPlaneSize;
  }
  bool Allocate(const EncoderFrameLayout& layout);
  void Free();
};

// Per macroblock: the one-vector value, then block vectors 1..4 (half samples).
struct MotionRecord {
  int32_t v[5][2];
};

enum MacroblockType : int16_t {
  kMbInter = 0,
  kMbInterQ = 1,
  kMbInter4V = 2,
  kMbIntra = 3,
  kMbIntraQ = 4,
};

}  // namespace vxm
