/*
 * Allocates a picture as one zeroed block holding bordered planes and fills the borders with the
 * nearest edge samples, so reads up to a border's width outside the picture still find picture
 * data. Create sets the geometry and plane pointers that the other methods rely on. A null base
 * marks a buffer without memory, and copying or extending such a buffer does nothing. CopyFrom
 * moves just the visible samples and rebuilds the borders afterwards.
 */
#include "media/codec/vp6/vp6_frame_buffer.h"

#include <cstring>

#include "media/codec/codec_memory.h"

namespace vxm {

namespace {

void ExtendPlane(uint8_t* origin, int width, int height, int stride, int border) {
  for (int r = 0; r < height; ++r) {
    uint8_t* row = origin + ptrdiff_t(r) * stride;
    std::memset(row - border, row[0], size_t(border));
    std::memset(row + width, row[width - 1], size_t(border));
  }
  // The side borders have to be filled before this point: the top and bottom rows are copied at
  // full bordered width, which also fills the four corners.
  const size_t rowBytes = size_t(width) + 2 * size_t(border);
  const uint8_t* first = origin - border;
  const uint8_t* last = origin + ptrdiff_t(height - 1) * stride - border;
  for (int r = 1; r <= border; ++r) {
    std::memcpy(origin - ptrdiff_t(r) * stride - border, first, rowBytes);
    std::memcpy(origin + ptrdiff_t(height - 1 + r) * stride - border, last, rowBytes);
  }
}

void CopyPlane(const uint8_t* src, uint8_t* dst, int width, int height, int stride) {
  for (int r = 0; r < height; ++r)
    std::memcpy(dst + ptrdiff_t(r) * stride, src + ptrdiff_t(r) * stride, size_t(width));
}

}  // namespace

int Vp6FrameBuffer::Create(int width, int height, int borderWidth, bool lumaOnly) {
  Free();
  const int b = borderWidth;
  yWidth = width;
  yHeight = height;
  // Strides are rounded up to a multiple of 16. With width 176 and border 48, yStride is 272,
  // while uvStride is 88 + 48 = 136 rounded up to 144. Chroma has half the border on each side, so
  // adding b once covers both sides.
  yStride = (width + 2 * b + 15) & ~15;
  uvWidth = width / 2;
  uvHeight = height / 2;
  uvStride = (width / 2 + b + 15) & ~15;
  border = b;
  const size_t lumaBytes = size_t(height + 2 * b) * size_t(yStride);
  const size_t chromaBytes = lumaOnly ? 0 : size_t(height / 2 + b) * size_t(uvStride);
  bytes = lumaBytes + 2 * chromaBytes + size_t(yStride);
  base = static_cast<uint8_t*>(CodecAlignedAlloc(bytes, 32));
  if (base == nullptr) {
    bytes = 0;
    return -1;
  }
  std::memset(base, 0, bytes);
  y = base + size_t(b) * size_t(yStride) + size_t(b);
  if (lumaOnly) {
    u = v = nullptr;
  } else {
    uint8_t* uArea = base + lumaBytes;
    uint8_t* vArea = uArea + chromaBytes;
    const size_t inset = size_t(b / 2) * size_t(uvStride) + size_t(b / 2);
    u = uArea + inset;
    v = vArea + inset;
  }
  return 0;
}

void Vp6FrameBuffer::Free() {
  CodecAlignedFree(base);
  base = y = u = v = nullptr;
  bytes = 0;
}

void Vp6FrameBuffer::ExtendBorders(bool luma) {
  if (base == nullptr || yWidth <= 0 || yHeight <= 0) return;
  ExtendPlane(y, yWidth, yHeight, yStride, border);
  if (luma || u == nullptr) return;
  ExtendPlane(u, uvWidth, uvHeight, uvStride, border / 2);
  ExtendPlane(v, uvWidth, uvHeight, uvStride, border / 2);
}

void Vp6FrameBuffer::CopyFrom(const Vp6FrameBuffer& source, bool luma) {
  if (base == nullptr || source.base == nullptr) return;
  CopyPlane(source.y, y, yWidth, yHeight, yStride);
  const bool chroma = !luma && u != nullptr && source.u != nullptr;
  if (chroma) {
    CopyPlane(source.u, u, uvWidth, uvHeight, uvStride);
    CopyPlane(source.v, v, uvWidth, uvHeight, uvStride);
  }
  // When chroma was not copied, its borders are left alone as well.
  ExtendBorders(!chroma);
}

}  // namespace vxm
