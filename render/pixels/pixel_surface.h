// In-memory pixel surface of the window, of a cache or of a bitmap: pixels
// of one format, rows 4-byte aligned, optionally stored bottom-up.
#pragma once

#include <cstdint>

#include "render/pixels/pixel_format.h"

namespace vxm {

class PixelSurface {
 public:
  static constexpr uint32_t kFlagBottomUp = 4;

  // A surface of width x height pixels of the given format; palette formats
  // copy the colour table (or get a grey ramp when none is given). Bits are
  // null when the size is empty or memory ran out.
  PixelSurface(int width, int height, int format, const ColorTable* colors = nullptr,
               uint32_t flags = 0);
  ~PixelSurface();
  PixelSurface(const PixelSurface&) = delete;
  PixelSurface& operator=(const PixelSurface&) = delete;

  // Increments the lock count; true when the surface has pixels.
  bool Lock();
  void Unlock();
  // Frees the pixels and the colour table.
  void Release();

  int format = kFormatNone;
  ColorTable* colorTable = nullptr;
  bool bottomUp = false;
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  int lockCount = 0;
  void* ownerPlayer = nullptr;
};

// 1 for format 3, 2 for 4 and 5, 3 for 6, 4 for 7 and 8, else 0.
int BytesPerPixel(const PixelSurface& surface);
int BytesPerPixel(int format);
// Address of pixel (xmin, ymin), with the signed step from one picture row
// to the next when rowStep is given. Formats 3 to 8 only.
uint8_t* PixelAddress(const PixelSurface& surface, int xmin, int ymin, int* rowStep = nullptr);

// Row bytes for a width in a format (4-byte aligned).
int RowBytesFor(int width, int format);

}  // namespace vxm
