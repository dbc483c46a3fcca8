// Pixel store of bitmap characters, video frames and borrowed views of a
// pixel surface; read by the bitmap samplers while it is locked.
#pragma once

#include <cstdint>

namespace vxm {

class PixelSurface;
struct LaneColor;
struct RasterTables;

// Supplier of the pixels of a depth-code-6 bitmap (a video decoder). It is
// counted: every surface naming it holds one reference, dropped by
// BitmapSurface::Free; the last one deletes it.
class BitmapPixelSource {
 public:
  virtual ~BitmapPixelSource() = default;

  void AddRef() { ++refCount_; }
  // Drops one reference; deletes the object when none is left.
  void Release() {
    if (--refCount_ == 0) delete this;
  }
  int32_t RefCount() const { return refCount_; }

  // One pixel as a premultiplied 0xAARRGGBB word.
  virtual void GetPixel32(int32_t x, int32_t y, uint32_t* out) = 0;
  // Pixels of row y >> 16 from column x >> 16 on (x, y in 16.16).
  virtual void GetRow32(int32_t x, int32_t y, int32_t count, uint32_t* out) = 0;
  // The same as 16-bit words: 565 when rgb565, else 555.
  virtual void GetPixel16(int32_t x, int32_t y, uint16_t* out, bool rgb565) = 0;
  virtual void GetRow16(int32_t x, int32_t y, int32_t count, uint16_t* out, bool rgb565) = 0;

 private:
  int32_t refCount_ = 1;
};

// Count-prefixed palette of depth codes 0 to 3: entries are 0xAARRGGBB words
// (bytes blue, green, red, alpha in memory), not premultiplied.
struct BitmapPalette {
  uint32_t count;
  uint32_t entries[256];
};

// Depth codes.
enum : uint32_t {
  kBitmapDepth1 = 0,
  kBitmapDepth2 = 1,
  kBitmapDepth4 = 2,
  kBitmapDepth8 = 3,
  kBitmapDepth555 = 4,
  kBitmapDepth32 = 5,
  kBitmapDepthSource = 6,
};

struct BitmapSurface {
  void* ownedBits = nullptr;
  uint8_t* bits = nullptr;  // valid while locked (or always, for a view)
  BitmapPalette* palette = nullptr;
  uint32_t depthCode = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;  // negative for a view of a bottom-up surface
  int32_t lockCount = 0;
  uint32_t hasAlpha = 0;
  BitmapPixelSource* source = nullptr;
  uint8_t cleared = 0;
  uint8_t borrowed = 0;

  // Bytes per row for a depth code and width (0 for an unknown code or a
  // width that is not positive).
  static int32_t RowBytesFor(uint32_t depthCode, int32_t width);

  // Allocates storage for an empty record; false when the storage (or the
  // palette copy) cannot be had, is of size 0, or does not fit 32 bits.
  bool Init(uint32_t depthCode, int32_t width, int32_t height, const BitmapPalette* palette,
            bool alignRows16);
  void Lock();
  void Unlock();
  // Forgets every field but the depth code, freeing nothing.
  void Clear();
  // Releases the source object, the palette copy and owned storage.
  void Free();
  // Makes the record a borrowed, locked 32-bit view of a pixel surface.
  void InitView(const PixelSurface* surface, int32_t viewWidth, int32_t viewHeight);

  bool HasPixels() const { return ownedBits != nullptr || borrowed != 0; }
  bool IsEmpty() const { return borrowed == 0 && ownedBits == nullptr; }

  // Row y of the locked pixels.
  uint8_t* Row(int32_t y) const { return bits + static_cast<intptr_t>(y) * rowBytes; }

  // The pixel at (x, y) clamped into the bitmap, as lanes (palette entries
  // and 555 pixels as they are; depth 6 from the source object).
  void ReadPixel(int32_t x, int32_t y, LaneColor* out) const;
  // Bilinear sample at a 16.16 position with the edges clamped.
  void SampleBilinear(int32_t x, int32_t y, LaneColor* out, const RasterTables& tables) const;

  // Puts big-endian 16-bit (depth 4) or 32-bit (depth 5) pixels into native
  // order, in groups of four bytes.
  static void SwapPixelBytes(uint8_t* pixels, uint32_t byteCount, uint32_t depthCode);
};

}  // namespace vxm
