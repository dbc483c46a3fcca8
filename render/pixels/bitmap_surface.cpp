/*
 * Manages the memory behind a bitmap record: storage it allocates itself, or a view that borrows
 * the pixels of another surface. Init allocates, Lock and Unlock publish and withdraw the pixel
 * pointer, and Free gives back what the record holds. Init, InitView and Clear overwrite pointers
 * without freeing them, so a record that owns something must go through Free first.
 */
#include "render/pixels/bitmap_surface.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "render/pixels/pixel_surface.h"

namespace vxm {

int32_t BitmapSurface::RowBytesFor(uint32_t depthCode, int32_t width) {
  // The upper limit keeps 4 * width within a signed 32-bit value: 4 * 0x1FFFFFFF is 0x7FFFFFFC.
  if (width <= 0 || width > 0x1FFFFFFF) return 0;
  switch (depthCode) {
    // Rows are padded to whole 32-bit words: 33 pixels give 64 >> 3 = 8 bytes.
    case kBitmapDepth1: return ((width + 31) >> 3) & ~3;
    case kBitmapDepth2: return ((width + 15) >> 2) & ~3;
    case kBitmapDepth4: return ((width + 7) >> 1) & ~3;
    case kBitmapDepth8: return (width + 3) & ~3;
    case kBitmapDepth555: return (2 * width + 3) & ~3;
    case kBitmapDepth32:
    case kBitmapDepthSource: return 4 * width;
    default: return 0;
  }
}

// A false return can leave the palette copy allocated; Free releases it.
bool BitmapSurface::Init(uint32_t depth, int32_t w, int32_t h, const BitmapPalette* pal,
                         bool alignRows16) {
  ownedBits = nullptr;
  bits = nullptr;
  palette = nullptr;
  lockCount = 0;
  hasAlpha = 0;
  if (pal != nullptr) {
    // Limits the scan to the array, since the count is only checked further down.
    uint32_t n = pal->count < 256 ? pal->count : 256;
    for (uint32_t i = 0; i < n; ++i) {
      if ((pal->entries[i] >> 24) < 255) hasAlpha = 1;
    }
  }
  depthCode = depth;
  width = w;
  height = h;
  // Held in 64 bits because rounding up to 16 can pass the signed limit: 0x7FFFFFFC becomes
  // 0x80000000, which sets rowBytes to 0 and makes the size check refuse it.
  int64_t row = RowBytesFor(depth, w);
  if (alignRows16) row = (row + 15) & ~int64_t{15};
  rowBytes = row <= INT32_MAX ? static_cast<int32_t>(row) : 0;
  // Pixels come from the source object, so there is no storage or palette to allocate.
  if (depth == kBitmapDepthSource) return true;
  if (depth <= kBitmapDepth8) {
    if (pal == nullptr || pal->count > 256) return false;
    palette = static_cast<BitmapPalette*>(MemAlloc(sizeof(BitmapPalette)));
    if (palette == nullptr) return false;
    // Indexes past the colour table read as transparent black.
    std::memset(palette, 0, sizeof(BitmapPalette));
    // Copies the count word and only the entries in use.
    std::memcpy(palette, pal, 4 + 4 * static_cast<size_t>(pal->count));
  }
  // The storage is a 32-bit byte count: refuse what does not fit.
  uint64_t size = h > 0 ? static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(h) : 0;
  if (size == 0 || size > UINT32_MAX) return false;
  ownedBits = MemAlloc(static_cast<size_t>(size));
  return ownedBits != nullptr;
}

void BitmapSurface::Lock() {
  // Views keep their pointer permanently and source bitmaps have none, so neither is counted.
  if (borrowed || depthCode == kBitmapDepthSource) return;
  // Locks nest: the first one publishes the pointer and the matching last Unlock clears it.
  if (lockCount++ == 0) bits = static_cast<uint8_t*>(ownedBits);
}

void BitmapSurface::Unlock() {
  if (borrowed || depthCode == kBitmapDepthSource) return;
  if (--lockCount == 0) bits = nullptr;
}

void BitmapSurface::Clear() {
  ownedBits = nullptr;
  bits = nullptr;
  palette = nullptr;
  width = 0;
  height = 0;
  rowBytes = 0;
  lockCount = 0;
  hasAlpha = 0;
  source = nullptr;
  cleared = 0;
  borrowed = 0;
}

void BitmapSurface::Free() {
  if (source != nullptr) {
    source->Release();
    source = nullptr;
  }
  MemFree(palette);
  palette = nullptr;
  // Borrowed pixels belong to the surface that was viewed.
  if (!borrowed) MemFree(ownedBits);
  ownedBits = nullptr;
}

void BitmapSurface::InitView(const PixelSurface* surface, int32_t viewWidth, int32_t viewHeight) {
  ownedBits = nullptr;
  palette = nullptr;
  depthCode = kBitmapDepth32;
  width = viewWidth;
  height = viewHeight;
  // A standing lock together with the borrowed flag makes Lock and Unlock leave the pointer alone.
  lockCount = 1;
  borrowed = 1;
  hasAlpha = (surface != nullptr && surface->format == kFormat32Alpha) ? 1 : 0;
  bits = nullptr;
  rowBytes = 0;
  if (surface == nullptr || surface->bits == nullptr) return;
  if (surface->bottomUp) {
    // Row 0 of the view is the top row of the picture, the last in memory.
    bits = surface->bits + static_cast<intptr_t>(surface->height - 1) * surface->rowBytes;
    // The negative stride walks up through memory. With 100 rows of 400 bytes, row 0 starts at
    // offset 39600 and row 1 at 39200.
    rowBytes = -surface->rowBytes;
  } else {
    bits = surface->bits;
    rowBytes = surface->rowBytes;
  }
}

void BitmapSurface::SwapPixelBytes(uint8_t* pixels, uint32_t byteCount, uint32_t depth) {
  if (depth != kBitmapDepth555 && depth != kBitmapDepth32) return;
  // Works in place on whole groups; of 10 bytes the last 2 stay as they are.
  for (uint32_t n = byteCount / 4; n > 0; --n, pixels += 4) {
    uint8_t b0 = pixels[0], b1 = pixels[1], b2 = pixels[2], b3 = pixels[3];
    if (depth == kBitmapDepth555) {
      pixels[0] = b1, pixels[1] = b0, pixels[2] = b3, pixels[3] = b2;
    } else {
      pixels[0] = b3, pixels[1] = b2, pixels[2] = b1, pixels[3] = b0;
    }
  }
}

}  // namespace vxm
