/*
 * Turns packed pixels into three planes by walking the picture in 2x2 blocks, each giving its luma
 * samples and one U and one V sample from the block's averaged colour. The colour weights come
 * from lookup tables. A last step stretches the written area to the aligned size, so the caller's
 * buffers must hold the full padded planes.
 */
#include "media/video/rgb_to_yuv.h"

#include <cstring>

#include "media/video/yuv_tables.h"

namespace vxm {

namespace {

struct Rgb {
  int r, g, b;
};

// Bytes lie in blue, green, red order; a fourth byte is stepped over.
inline Rgb ReadPixel(const uint8_t* row, int column, int bytesPerPixel) {
  const uint8_t* p = row + column * bytesPerPixel;
  return {p[2], p[1], p[0]};
}

inline uint8_t LumaOf(const RgbToYuvTables& t, Rgb p) {
  return uint8_t(((t.yr[p.r] + t.yg[p.g] + t.yb[p.b]) >> 8) + 16);
}

// Pads a plane of `used` columns and rows to its full size.
void PadPlane(uint8_t* plane, int32_t stride, int32_t rows, int32_t usedColumns, int32_t usedRows) {
  for (int32_t r = 0; r < usedRows; ++r) {
    uint8_t* line = plane + intptr_t(r) * stride;
    std::memset(line + usedColumns, line[usedColumns - 1], size_t(stride - usedColumns));
  }
  // Copies the last used row whole, so its right padding must already be in place.
  for (int32_t r = usedRows; r < rows; ++r)
    std::memcpy(plane + intptr_t(r) * stride, plane + intptr_t(usedRows - 1) * stride, size_t(stride));
}

}  // namespace

void RgbToYuvPlanes(const RgbPicture& in, int32_t width, int32_t height, uint8_t* y, uint8_t* u,
                    uint8_t* v) {
  if (width <= 0 || height <= 0 || in.pixels == nullptr) return;
  const RgbToYuvTables& t = GetRgbToYuvTables();
  const int bytesPerPixel = in.kind == kRgbPicture24 ? 3 : 4;
  const int32_t lumaStride = Align16(width), chromaStride = lumaStride / 2;
  // Rounding up gives an odd edge its own chroma sample: width 17 makes 9 columns in a stride of
  // 16.
  const int32_t chromaColumns = (width + 1) / 2, chromaRows = (height + 1) / 2;
  for (int32_t by = 0; by < chromaRows; ++by) {
    const int32_t top = 2 * by;
    const bool lower = top + 1 < height;
    const uint8_t* row0 = in.Row(top);
    const uint8_t* row1 = lower ? in.Row(top + 1) : row0;
    uint8_t* luma0 = y + intptr_t(top) * lumaStride;
    // This row exists even below an odd last row, because the plane's row count is a multiple of
    // 16.
    uint8_t* luma1 = luma0 + lumaStride;
    for (int32_t bx = 0; bx < chromaColumns; ++bx) {
      const int32_t left = 2 * bx;
      const bool right = left + 1 < width;
      Rgb p[4];
      int n = 0;
      p[n++] = ReadPixel(row0, left, bytesPerPixel);
      if (right) p[n++] = ReadPixel(row0, left + 1, bytesPerPixel);
      if (lower) {
        p[n++] = ReadPixel(row1, left, bytesPerPixel);
        if (right) p[n++] = ReadPixel(row1, left + 1, bytesPerPixel);
      }
      // Luma: a missing lower row repeats the upper one; a missing right
      // column is filled by the padding below.
      luma0[left] = LumaOf(t, p[0]);
      if (right) luma0[left + 1] = LumaOf(t, p[1]);
      // Without a right column the pixel below is p[1], not p[2].
      const Rgb& below = lower ? p[right ? 2 : 1] : p[0];
      luma1[left] = LumaOf(t, below);
      if (right) luma1[left + 1] = LumaOf(t, lower ? p[3] : p[1]);
      int r = 0, g = 0, b = 0;
      for (int i = 0; i < n; ++i) r += p[i].r, g += p[i].g, b += p[i].b;
      const int shift = n == 4 ? 2 : n == 2 ? 1 : 0;
      r >>= shift, g >>= shift, b >>= shift;
      const intptr_t c = intptr_t(by) * chromaStride + bx;
      u[c] = uint8_t(((t.ur[r] + t.ug[g] + t.ub[b]) >> 8) + 128);
      v[c] = uint8_t(((t.vr[r] + t.vg[g] + t.vb[b]) >> 8) + 128);
    }
  }
  // An odd height already had its extra luma row written, an odd width did not.
  PadPlane(y, lumaStride, Align16(height), width, 2 * chromaRows);
  PadPlane(u, chromaStride, Align16(height) / 2, chromaColumns, chromaRows);
  PadPlane(v, chromaStride, Align16(height) / 2, chromaColumns, chromaRows);
}

}  // namespace vxm
