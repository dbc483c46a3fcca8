#include "render/pixels/span_writers.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/pixels/pixel_format.h"
#include "render/raster/raster_context.h"

namespace vxm {

const uint8_t kDither4x4[4][4] = {{7, 0, 5, 1}, {2, 6, 4, 3}, {4, 3, 7, 2}, {0, 6, 1, 5}};

const uint8_t kDither8x8[8][8] = {
    {0, 8, 0, 8, 1, 9, 15, 7},   {10, 6, 2, 14, 11, 7, 3, 13}, {4, 14, 10, 2, 5, 15, 11, 1},
    {12, 4, 12, 6, 13, 3, 5, 9}, {1, 9, 15, 7, 2, 10, 0, 6},   {11, 7, 3, 13, 12, 8, 4, 12},
    {5, 15, 9, 1, 6, 14, 10, 0}, {13, 3, 11, 5, 14, 2, 4, 8}};

namespace {

constexpr int kIndexChunk = 256;

inline uint32_t Low(uint32_t lane) { return lane & 0xFF; }
inline uint32_t Saturate(uint32_t lane) {
  int v = int16_t(uint16_t(lane));
  return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

template <int kBits>
void WritePacked(RasterContext* c, int x0, int x1, const LaneColor* colours) {
  constexpr int kPerByte = 8 / kBits;
  constexpr int kMask = (1 << kBits) - 1;
  uint8_t indices[kIndexChunk];
  while (x0 < x1) {
    int n = std::min(x1 - x0, kIndexChunk);
    int p0 = x0 + c->xOffset;
    c->paletteMapper(c, p0, p0 + n, colours, indices);
    for (int i = 0; i < n; ++i) {
      int p = p0 + i;
      int shift = kBits * (kPerByte - 1 - (p % kPerByte));
      uint8_t& byte = c->row[p / kPerByte];
      byte = uint8_t((byte & ~(kMask << shift)) | ((indices[i] & kMask) << shift));
    }
    x0 += n;
    colours += n;
  }
}

inline void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

void WriteRow1(RasterContext* c, int x0, int x1, const LaneColor* colours) { WritePacked<1>(c, x0, x1, colours); }
void WriteRow2(RasterContext* c, int x0, int x1, const LaneColor* colours) { WritePacked<2>(c, x0, x1, colours); }
void WriteRow4(RasterContext* c, int x0, int x1, const LaneColor* colours) { WritePacked<4>(c, x0, x1, colours); }

void WriteRow8(RasterContext* c, int x0, int x1, const LaneColor* colours) {
  if (x1 > x0) c->paletteMapper(c, x0, x1, colours, c->row + x0 + c->xOffset);
}

void WriteRow555(RasterContext* c, int x0, int x1, const LaneColor* colours) {
  uint8_t* p = c->row + 2 * (x0 + c->xOffset);
  if (c->ditherMode == 0) {
    for (int x = x0; x < x1; ++x, p += 2, ++colours)
      Store16(p, ((Low(colours->Red()) & 0xF8) << 7) | ((Low(colours->Green()) & 0xF8) << 2) |
                     (Low(colours->Blue()) >> 3));
    return;
  }
  const uint8_t* dither = kDither4x4[c->rowY & 3];
  for (int x = x0; x < x1; ++x, p += 2, ++colours) {
    uint32_t d = dither[x & 3];
    uint32_t r = std::min<uint32_t>((Low(colours->Red()) + d) >> 3, 31);
    uint32_t g = std::min<uint32_t>((Low(colours->Green()) + d) >> 3, 31);
    uint32_t b = std::min<uint32_t>((Low(colours->Blue()) + d) >> 3, 31);
    Store16(p, (r << 10) | (g << 5) | b);
  }
}

void WriteRow565(RasterContext* c, int x0, int x1, const LaneColor* colours) {
  uint8_t* p = c->row + 2 * (x0 + c->xOffset);
  if (c->ditherMode == 0) {
    for (int x = x0; x < x1; ++x, p += 2, ++colours)
      Store16(p, ((Low(colours->Red()) & 0xF8) << 8) | ((Low(colours->Green()) & 0xFC) << 3) |
                     (Low(colours->Blue()) >> 3));
    return;
  }
  const uint8_t* dither = kDither4x4[c->rowY & 3];
  for (int x = x0; x < x1; ++x, p += 2, ++colours) {
    uint32_t d = dither[x & 3];
    uint32_t r = std::min<uint32_t>((Low(colours->Red()) + d) >> 3, 31);
    uint32_t g = std::min<uint32_t>((Low(colours->Green()) + d / 2) >> 2, 63);
    uint32_t b = std::min<uint32_t>((Low(colours->Blue()) + d) >> 3, 31);
    Store16(p, (r << 11) | (g << 5) | b);
  }
}

void WriteRow24(RasterContext* c, int x0, int x1, const LaneColor* colours) {
  uint8_t* p = c->row + 3 * (x0 + c->xOffset);
  for (int x = x0; x < x1; ++x, p += 3, ++colours) {
    p[0] = uint8_t(colours->Blue());
    p[1] = uint8_t(colours->Green());
    p[2] = uint8_t(colours->Red());
  }
}

void WriteRow32(RasterContext* c, int x0, int x1, const LaneColor* colours) {
  uint8_t* p = c->row + 4 * (x0 + c->xOffset);
  for (int x = x0; x < x1; ++x, p += 4, ++colours) {
    uint32_t w = (Low(colours->Alpha()) << 24) | (Low(colours->Red()) << 16) | (Low(colours->Green()) << 8) |
                 Low(colours->Blue());
    std::memcpy(p, &w, 4);
  }
}

void WriteRow16Mmx(RasterContext* c, int x0, int x1, const LaneColor* colours) {
  const bool is565 = c->format == kFormat565;
  const uint8_t* dither = kDither4x4[c->rowY & 3];
  uint8_t* p = c->row + 2 * (x0 + c->xOffset);
  auto pack = [is565](const LaneColor& colour, uint32_t d) {
    uint32_t r = std::min<uint32_t>(Saturate(colour.Red()) + d, 255);
    uint32_t g = std::min<uint32_t>(Saturate(colour.Green()) + d, 255);
    uint32_t b = std::min<uint32_t>(Saturate(colour.Blue()) + d, 255);
    return is565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3) : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
  };
  int x = x0;
  for (; x + 1 < x1; x += 2, p += 4, colours += 2) {
    const uint8_t* pair = dither + 2 * ((x >> 1) & 1);
    Store16(p, pack(colours[0], pair[0]));
    Store16(p + 2, pack(colours[1], pair[1]));
  }
  if (x < x1) Store16(p, pack(colours[0], dither[2 * ((x >> 1) & 1) + 1]));
}

// The tail saturates like the eight-pixel steps, so a pixel's bytes never
// depend on where it falls in its span.
void WriteRow24Mmx(RasterContext* c, int x0, int x1, const LaneColor* colours) {
  uint8_t* p = c->row + 3 * (x0 + c->xOffset);
  auto store = [&p, &colours](int n) {
    for (int i = 0; i < n; ++i, p += 3, ++colours) {
      p[0] = uint8_t(Saturate(colours->Blue()));
      p[1] = uint8_t(Saturate(colours->Green()));
      p[2] = uint8_t(Saturate(colours->Red()));
    }
  };
  int x = x0;
  for (; x + 8 <= x1; x += 8) store(8);
  store(x1 - x);
}

void WriteRow32Saturating(RasterContext* c, int x0, int x1, const LaneColor* colours) {
  uint8_t* p = c->row + 4 * (x0 + c->xOffset);
  for (int x = x0; x < x1; ++x, p += 4, ++colours) {
    const uint32_t w = (Saturate(colours->Alpha()) << 24) | (Saturate(colours->Red()) << 16) |
                       (Saturate(colours->Green()) << 8) | Saturate(colours->Blue());
    std::memcpy(p, &w, 4);
  }
}

void WriteRow32Mmx(RasterContext* c, int x0, int x1, const LaneColor* colours) {
#if defined(__SSE2__)
  // The lanes lie blue, green, red, alpha as 16-bit words, which the signed
  // saturating pack turns into the pixel's bytes: four pixels a store.
  uint8_t* p = c->row + 4 * (x0 + c->xOffset);
  int x = x0;
  for (; x + 4 <= x1; x += 4, p += 16, colours += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(a, b));
  }
  WriteRow32Saturating(c, x, x1, colours);
#else
  WriteRow32Saturating(c, x0, x1, colours);
#endif
}

void MapToPaletteNearest(RasterContext* c, int x0, int x1, const LaneColor* colours, uint8_t* indices) {
  const uint8_t* inverse = c->colorTable->Inverse();
  for (int x = x0; x < x1; ++x, ++colours)
    *indices++ = inverse[((Low(colours->Red()) >> 4) << 8) | ((Low(colours->Green()) >> 4) << 4) |
                         (Low(colours->Blue()) >> 4)];
}

void MapToPaletteOrdered(RasterContext* c, int x0, int x1, const LaneColor* colours, uint8_t* indices) {
  const uint8_t* inverse = c->colorTable->Inverse();
  const uint8_t* dither = kDither8x8[c->rowY & 7];
  for (int x = x0; x < x1; ++x, ++colours) {
    uint32_t d = dither[x & 7];
    uint32_t r = std::min<uint32_t>((Low(colours->Red()) + d) >> 4, 15);
    uint32_t g = std::min<uint32_t>((Low(colours->Green()) + d) >> 4, 15);
    uint32_t b = std::min<uint32_t>((Low(colours->Blue()) + d) >> 4, 15);
    *indices++ = inverse[(r << 8) | (g << 4) | b];
  }
}

}  // namespace vxm
