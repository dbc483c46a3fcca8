// Decodes the first image of a GIF87a/GIF89a file onto an empty 32-bit
// premultiplied BitmapSurface the size of the logical screen.
#pragma once

#include <cstdint>

namespace vxm {

struct BitmapSurface;

class GifDecoder {
 public:
  // The bytes are borrowed and must outlive the decoder.
  GifDecoder(const uint8_t* data, uint32_t size, BitmapSurface* target);
  virtual ~GifDecoder();

  // Signature, logical screen and global colour table.
  bool ReadHeader();
  // Extensions up to the first image, then that image. False on cut or
  // malformed data, on an LZW error and when the target cannot be made.
  bool Decode();

  int32_t Width() const { return screenWidth_; }
  int32_t Height() const { return screenHeight_; }

 private:
  // A u32 count and 256 entries of (red, green, blue, 0).
  struct ColourTable {
    uint32_t count;
    uint8_t entries[256][4];
  };
  struct LzwState;

  bool ReadBytes(uint8_t* out, uint32_t n);
  bool ReadColorTable(uint32_t n, ColourTable* table);
  int32_t ReadCode(int32_t bits);
  bool DecodeImage(int32_t left, int32_t top, int32_t width, int32_t height,
                   const ColourTable& table, bool interlaced);
  bool DecodeCodes(int32_t left, int32_t top, int32_t width, int32_t height,
                   const ColourTable& table, bool interlaced);

  uint32_t position_ = 0;
  uint32_t size_;
  const uint8_t* data_;
  BitmapSurface* target_;
  LzwState* lzw_;
  uint16_t screenWidth_ = 0;
  uint16_t screenHeight_ = 0;
  uint16_t backgroundIndex_ = 0;
  uint16_t globalTableSize_ = 0;
  int16_t transparentIndex_ = -1;
  ColourTable globalTable_ = {};
  ColourTable localTable_ = {};
};

}  // namespace vxm
