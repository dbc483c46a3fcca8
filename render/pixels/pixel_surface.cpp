#include "render/pixels/pixel_surface.h"

#include <cstring>

#include "render/raster/raster_memory.h"

namespace vxm {

int BytesPerPixel(int format) {
  switch (format) {
    case kFormat8Bit: return 1;
    case kFormat555:
    case kFormat565: return 2;
    case kFormat24: return 3;
    case kFormat32:
    case kFormat32Alpha: return 4;
    default: return 0;
  }
}

int BytesPerPixel(const PixelSurface& surface) { return BytesPerPixel(surface.format); }

int RowBytesFor(int width, int format) {
  if (width <= 0) return 0;
  int64_t bits;
  switch (format) {
    case kFormat1Bit: bits = width; break;
    case kFormat2Bit: bits = int64_t(width) * 2; break;
    case kFormat4Bit: bits = int64_t(width) * 4; break;
    default: bits = int64_t(width) * 8 * BytesPerPixel(format); break;
  }
  int64_t bytes = ((bits + 31) / 32) * 4;
  return bytes > 0x7FFFFFFF ? 0 : int(bytes);
}

uint8_t* PixelAddress(const PixelSurface& surface, int xmin, int ymin, int* rowStep) {
  int64_t x = int64_t(xmin) * BytesPerPixel(surface);
  if (surface.bottomUp) {
    if (rowStep) *rowStep = -surface.rowBytes;
    return surface.bits + x + int64_t(surface.height - ymin - 1) * surface.rowBytes;
  }
  if (rowStep) *rowStep = surface.rowBytes;
  return surface.bits + x + int64_t(ymin) * surface.rowBytes;
}

PixelSurface::PixelSurface(int w, int h, int fmt, const ColorTable* colors, uint32_t flags) {
  format = fmt;
  bottomUp = (flags & kFlagBottomUp) != 0;
  if (w <= 0 || h <= 0 || fmt < 0 || fmt >= kPixelFormatCount) return;
  int stride = RowBytesFor(w, fmt);
  if (stride == 0 || int64_t(stride) * h > (int64_t(1) << 31)) return;
  if (fmt <= kFormat8Bit) {
    colorTable = static_cast<ColorTable*>(RasterAlloc(sizeof(ColorTable)));
    if (!colorTable) return;
    if (colors) {
      std::memcpy(colorTable, colors, sizeof(ColorTable));
    } else {
      std::memset(colorTable, 0, sizeof(ColorTable));
      int n = 1 << (fmt == kFormat1Bit ? 1 : fmt == kFormat2Bit ? 2 : fmt == kFormat4Bit ? 4 : 8);
      for (int i = 0; i < n; ++i) {
        uint8_t v = uint8_t(i * 255 / (n - 1));
        colorTable->SetEntry(i, v, v, v);
      }
      colorTable->BuildInverseMap(n);
    }
  }
  bits = static_cast<uint8_t*>(RasterAlloc(size_t(stride) * size_t(h)));
  if (!bits) {
    RasterFree(colorTable);
    colorTable = nullptr;
    return;
  }
  std::memset(bits, 0, size_t(stride) * size_t(h));
  width = w;
  height = h;
  rowBytes = stride;
}

PixelSurface::~PixelSurface() { Release(); }

void PixelSurface::Release() {
  RasterFree(bits);
  bits = nullptr;
  RasterFree(colorTable);
  colorTable = nullptr;
}

bool PixelSurface::Lock() {
  ++lockCount;
  return bits != nullptr;
}

void PixelSurface::Unlock() { --lockCount; }

}  // namespace vxm
