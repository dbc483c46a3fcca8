// One VP6 picture in planar YUV 4:2:0 with replicated borders: the decoder's
// current, last and golden frames and its post-processed output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

struct Vp6FrameBuffer {
  int32_t yWidth = 0, yHeight = 0, yStride = 0;
  int32_t uvWidth = 0, uvHeight = 0, uvStride = 0;
  uint8_t* y = nullptr;  // plane origins (first visible sample)
  uint8_t* u = nullptr;
  uint8_t* v = nullptr;
  uint8_t* base = nullptr;  // the allocation, 32-byte aligned
  int32_t border = 0;
  size_t bytes = 0;

  // Frees a previous allocation first. 0, or -1 when memory runs out.
  int Create(int width, int height, int borderWidth, bool lumaOnly);
  void Free();
  // Repeats the edge samples over the borders.
  void ExtendBorders(bool lumaOnly);
  // The visible area of `source` into this buffer (same geometry), then borders.
  void CopyFrom(const Vp6FrameBuffer& source, bool lumaOnly);
  bool lumaOnly() const { return u == nullptr; }
};

}  // namespace vxm
