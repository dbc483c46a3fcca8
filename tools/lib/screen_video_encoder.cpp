/*
 * Turns images into screen video frames for two codec versions, block by block from the bottom
 * left corner. Encode writes the header, cuts each block out of the image, leaves an empty entry
 * where nothing changed and otherwise deflates the pixels. It remembers the blocks it sent and
 * later frames build on them, so frames must be decoded in the order they were made.
 */
#include "tools/lib/screen_video_encoder.h"

#include <zlib.h>

#include <algorithm>

namespace vxm::tools {

void ScreenImage::Set(int x, int y, uint32_t rgb) {
  uint8_t* p = pixels.data() + (size_t(y) * width + x) * 3;
  p[0] = uint8_t(rgb);
  p[1] = uint8_t(rgb >> 8);
  p[2] = uint8_t(rgb >> 16);
}

uint32_t ScreenImage::At(int x, int y) const {
  const uint8_t* p = pixels.data() + (size_t(y) * width + x) * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

Bytes Deflate(const Bytes& bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  Bytes out(size);
  if (compress(out.data(), &size, bytes.data(), uLong(bytes.size())) != Z_OK) return {};
  out.resize(size);
  return out;
}

Bytes RawDeflate(const Bytes& bytes, const Bytes& dictionary) {
  z_stream z{};
  // Negative window bits give raw deflate, without zlib header or checksum. The dictionary has to
  // be set before the input is compressed, and a decoder needs the same bytes.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  if (!dictionary.empty()) deflateSetDictionary(&z, dictionary.data(), uInt(dictionary.size()));
  Bytes out(deflateBound(&z, uLong(bytes.size())) + 16);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = uInt(bytes.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

Bytes ScreenFrameHeader(int frameType, int codec, int width, int height, int blockWidth, int blockHeight) {
  Bytes out;
  out.push_back(uint8_t(frameType << 4 | codec));
  // Four bits hold the block size in units of 16, less one, and twelve the image size: block 32
  // and width 320 give 1 << 12 | 320 = 0x1140. Block sizes must be multiples of 16 from 16 to 256.
  const uint32_t across = uint32_t(blockWidth / 16 - 1) << 12 | uint32_t(width & 0xFFF);
  const uint32_t down = uint32_t(blockHeight / 16 - 1) << 12 | uint32_t(height & 0xFFF);
  out.push_back(uint8_t(across >> 8));
  out.push_back(uint8_t(across));
  out.push_back(uint8_t(down >> 8));
  out.push_back(uint8_t(down));
  return out;
}

Bytes ScreenBlockPixels(const ScreenImage& image, int blockWidth, int blockHeight, int column, int row) {
  const int left = column * blockWidth;
  const int bottom = row * blockHeight;  // from the bottom of the image
  // Blocks at the right and top edges are cut off: width 100 with blocks of 32 leaves 100 - 96 = 4
  // pixels for column 3.
  const int w = std::min(blockWidth, image.width - left), h = std::min(blockHeight, image.height - bottom);
  Bytes out;
  for (int k = 0; k < h; ++k) {
    const int y = image.height - 1 - (bottom + k);
    const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + left) * 3;
    out.insert(out.end(), p, p + size_t(w) * 3);
  }
  return out;
}

void AppendBlockEntry(Bytes* frame, const Bytes& data) {
  frame->push_back(uint8_t(data.size() >> 8));
  frame->push_back(uint8_t(data.size()));
  frame->insert(frame->end(), data.begin(), data.end());
}

Bytes ScreenBlockV2(uint8_t header, const Bytes& zlibData, uint8_t bandFirst, uint8_t bandCount) {
  Bytes out{header};
  if (header & 4) {
    out.push_back(bandFirst);
    out.push_back(bandCount);
  }
  out.insert(out.end(), zlibData.begin(), zlibData.end());
  return out;
}

Bytes ScreenVideoEncoder::Encode(const ScreenImage& image, bool key) {
  const int codec = version_ == 2 ? 6 : 3;
  Bytes frame = ScreenFrameHeader(key ? 1 : 2, codec, image.width, image.height, blockWidth_, blockHeight_);
  if (version_ == 2) frame.push_back(0);
  const int across = (image.width + blockWidth_ - 1) / blockWidth_;
  const int down = (image.height + blockHeight_ - 1) / blockHeight_;
  // At a new image size the kept blocks no longer match the grid, so they are emptied and every
  // block is sent.
  const bool sameSize = previous_.width == image.width && previous_.height == image.height;
  if (!sameSize) {
    savedBlocks_.assign(size_t(across) * down, Bytes{});
    shownBlocks_.assign(size_t(across) * down, Bytes{});
  }
  for (int row = 0; row < down; ++row)
    for (int column = 0; column < across; ++column) {
      const Bytes pixels = ScreenBlockPixels(image, blockWidth_, blockHeight_, column, row);
      Bytes& saved = savedBlocks_[size_t(row) * across + column];
      Bytes& shown = shownBlocks_[size_t(row) * across + column];
      if (!key && sameSize && pixels == shown) {
        AppendBlockEntry(&frame, {});
        continue;
      }
      if (version_ == 2) {
        // Priming needs an earlier unprimed block, and a key frame must not refer to earlier
        // frames.
        const bool prime = primed_ && !saved.empty() && !key;
        // A primed block refers back to the image the decoder saved, which
        // is the last one sent unprimed.
        AppendBlockEntry(&frame, prime ? ScreenBlockV2(1, RawDeflate(pixels, saved)) : ScreenBlockV2(0, Deflate(pixels)));
        if (!prime) saved = pixels;
      } else {
        AppendBlockEntry(&frame, Deflate(pixels));
        saved = pixels;
      }
      // Kept apart from saved: after a primed block the screen is newer than the dictionary, and
      // the unchanged test needs what is shown.
      shown = pixels;
    }
  previous_ = image;
  return frame;
}

}  // namespace vxm::tools
