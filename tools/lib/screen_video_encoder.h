// Test-only writer of screen video frames (codec ids 3 and 6): the frame
// header, block entries deflated with zlib, and an encoder that sends the
// blocks of an image that changed since its last frame.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

// An image as top-down rows of 3-byte pixels (blue, green, red).
struct ScreenImage {
  int width = 0, height = 0;
  Bytes pixels;

  ScreenImage() = default;
  ScreenImage(int w, int h) : width(w), height(h), pixels(size_t(w) * h * 3, 0) {}
  void Set(int x, int y, uint32_t rgb);
  uint32_t At(int x, int y) const;  // 0x00RRGGBB
};

// zlib data of the bytes; raw deflate (no zlib header) primed with a
// dictionary when `raw`.
Bytes Deflate(const Bytes& bytes);
Bytes RawDeflate(const Bytes& bytes, const Bytes& dictionary);

// Bytes 0..4 (version 1) of a frame: frame type and codec, block and image
// sizes; version 2 adds its flags byte.
Bytes ScreenFrameHeader(int frameType, int codec, int width, int height, int blockWidth,
                        int blockHeight);
// The pixels of grid block (column, row), row 0 the bottom band: rows from
// the bottom of the block up, 3 bytes a pixel.
Bytes ScreenBlockPixels(const ScreenImage& image, int blockWidth, int blockHeight, int column, int row);
// A block entry: 16-bit big-endian length and the data (empty: unchanged).
void AppendBlockEntry(Bytes* frame, const Bytes& data);
// Version 2 block data: header byte, band bytes when header bit 2 is set, data.
Bytes ScreenBlockV2(uint8_t header, const Bytes& zlibData, uint8_t bandFirst = 0, uint8_t bandCount = 0);

// Frames of one image size and block size; each frame carries the blocks
// that differ from the previous frame (all of them in a key frame). Version
// 2 blocks are plain three-byte blocks, primed with the previous image of
// the block when `primed`.
class ScreenVideoEncoder {
 public:
  ScreenVideoEncoder(int version, int blockWidth, int blockHeight, bool primed = false)
      : version_(version), blockWidth_(blockWidth), blockHeight_(blockHeight), primed_(primed) {}
  Bytes Encode(const ScreenImage& image, bool key);

 private:
  int version_, blockWidth_, blockHeight_;
  bool primed_;
  ScreenImage previous_;
  std::vector<Bytes> savedBlocks_;  // what the decoder keeps as its saved image
  std::vector<Bytes> shownBlocks_;
};

}  // namespace vxm::tools
