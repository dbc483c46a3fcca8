// Decodes PNG bytes into an empty 32-bit premultiplied BitmapSurface.
#pragma once

#include <cstdint>

namespace vxm {

struct BitmapSurface;

class PngDecoder {
 public:
  // Largest accepted width and height.
  static constexpr int32_t kMaxSide = 2879;

  // The bytes are borrowed and must outlive the decoder.
  PngDecoder(const uint8_t* data, uint32_t size, BitmapSurface* target);
  virtual ~PngDecoder() = default;

  // Signature and IHDR; false when the image cannot be decoded.
  bool ReadHeader();
  // Inflates and unfilters every pass into the target. False on a decoding
  // error, and when there is no image data or the target cannot be made;
  // true (without drawing) when the target already holds pixels.
  bool Decode();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  int64_t ReadChunk(uint32_t* type);
  bool Reserve(const uint8_t** out, uint32_t n);
  uint32_t PassGeometry();
  void StorePixel(uint32_t colour, int32_t x, int32_t y);
  void StoreRow(const uint8_t* row, int32_t y);
  bool HandleTransparency(const uint8_t* chunk, uint32_t length);
  void BuildGammaTable(uint32_t value);

  BitmapSurface* target_;
  uint32_t position_ = 0;
  uint32_t size_;
  const uint8_t* data_;
  uint32_t transparentColour_ = 0;
  uint32_t hasAlpha_ = 0;
  int32_t pass_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t colourType_ = 0;
  int32_t bitDepth_ = 0;
  int32_t passRowBytes_ = 0;
  int32_t passRows_ = 0;
  int32_t bytesPerPixel_ = 0;
  bool interlaced_ = false;
  bool headerOk_ = false;
  bool hasPalette_ = false;
  uint32_t palette_[256] = {};
  uint8_t gamma_[256];
  const uint8_t* ihdr_ = nullptr;
};

}  // namespace vxm
