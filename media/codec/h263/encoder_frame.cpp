/*
 * Derives the picture and plane geometry from a width and height, then allocates frames from it. A
 * layout must be initialised before Allocate, which takes sizes and origins from it.
 */
#include "media/codec/h263/encoder_frame.h"

#include <cstring>

#include "media/codec/codec_memory.h"

namespace vxm {

void H263PictureInfo::Init(int w, int h) {
  temporalReference = -1;
  pictureType = 0;
  width = w;
  height = h;
  // Rounds up to whole macroblocks, so 180 becomes 192 and 176 stays 176.
  alignedWidth = (w + 15) & ~15;
  alignedHeight = (h + 15) & ~15;
  macroblockRows = alignedHeight / 16;
  macroblockColumns = alignedWidth / 16;
  macroblockCount = macroblockRows * macroblockColumns;
  inputLumaRowAdvance = alignedWidth * 15;
  inputChromaRowAdvance = (alignedWidth / 2) * 7;
  deblockingFlag = 0;
}

void EncoderFrameLayout::Init(int w, int h) {
  width = w;
  height = h;
  border = 32;
  lumaStride = w + 64;
  lumaRows = h + 64;
  lumaPlaneSize = size_t(lumaStride) * size_t(lumaRows);
  // Skips 32 rows and 32 samples of border. For a width of 176 the stride is 240 and the origin
  // 241 * 32 = 7712.
  lumaOrigin = (ptrdiff_t(lumaStride) + 1) * 32;
  lumaRowAdvance = 16 * lumaStride - w;
  chromaWidth = w / 2;
  chromaHeight = h / 2;
  chromaBorder = 16;
  chromaStride = w / 2 + 32;
  chromaRows = h / 2 + 32;
  chromaPlaneSize = size_t(chromaStride) * size_t(chromaRows);
  chromaOrigin = (ptrdiff_t(chromaStride) + 1) * 16;
  chromaRowAdvance = 8 * chromaStride - w / 2;
  phases = 4;
  motionBounds[0] = -8;
  // A 16x16 block starting here reaches 8 samples past the right edge, well inside the border.
  motionBounds[1] = w - 8;
  motionBounds[2] = -8;
  motionBounds[3] = h - 8;
}

bool EncoderFrame::Allocate(const EncoderFrameLayout& layout) {
  buffers[0] = static_cast<uint8_t*>(CodecAlignedAlloc(layout.lumaPlaneSize * 4, 32));
  buffers[1] = static_cast<uint8_t*>(CodecAlignedAlloc(layout.chromaPlaneSize * 4, 32));
  buffers[2] = static_cast<uint8_t*>(CodecAlignedAlloc(layout.chromaPlaneSize * 4, 32));
  // Blocks already obtained stay in buffers after a failure, for Free to release.
  if (!buffers[0] || !buffers[1] || !buffers[2]) return false;
  // Cleared so that no sample is ever read uninitialised.
  std::memset(buffers[0], 0, layout.lumaPlaneSize * 4);
  std::memset(buffers[1], 0, layout.chromaPlaneSize * 4);
  std::memset(buffers[2], 0, layout.chromaPlaneSize * 4);
  planes[0] = buffers[0] + layout.lumaOrigin;
  planes[1] = buffers[1] + layout.chromaOrigin;
  planes[2] = buffers[2] + layout.chromaOrigin;
  return true;
}

void EncoderFrame::Free() {
  for (auto*& b : buffers) {
    CodecAlignedFree(b);
    // Clearing the pointer makes a repeated Free harmless, since CodecAlignedFree ignores null.
    b = nullptr;
  }
}

}  // namespace vxm
