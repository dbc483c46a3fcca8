/*
 * Turns planar 4:2:0 pictures into 32-bit ARGB, eight pixels at a time with SSE2 and singly for
 * what is left over. ConvertFrame walks whole 8-bit frames two rows at a time, with an optional
 * alpha plane, while ConvertSpan fills part of one row from 8- or 16-bit samples. Both load luma
 * and doubled chroma, run TransformLanes and pack through StoreArgb; leftover pixels go through
 * YuvToArgb or YuvaToArgb. The exported frame and span functions forward to these two, ignore the
 * tables pointer and keep no state between calls.
 */
#include "media/codec/yuv_to_argb.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

namespace vxm {

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

struct Rgb {
  int r, g, b;
};

// Example: Y = 235 with neutral chroma gives yp = 74 * 219 + 109 = 16315 and 16315 >> 6 = 254 in
// all three channels. Y = 16 gives 0.
inline Rgb Transform(int y, int u, int v) {
  const int ys = y - 16;
  const int yp = 74 * ys + (ys >> 1);
  u -= 128;
  v -= 128;
  return {Clamp255((yp + 102 * v) >> 6), Clamp255((yp - 25 * u - 52 * v) >> 6),
          Clamp255((yp + 129 * u) >> 6)};
}

// Eight pixels: luma in 16-bit lanes, chroma already one lane per pixel.
struct Lanes {
  __m128i r, g, b;  // 16-bit lanes clamped to 0..255
};

// The vector form of Transform; any change to the arithmetic must be made in both, or leftover
// pixels will differ from their neighbours.
inline Lanes TransformLanes(__m128i y, __m128i u, __m128i v) {
  const __m128i ys = _mm_sub_epi16(y, _mm_set1_epi16(16));
  const __m128i yp = _mm_add_epi16(_mm_mullo_epi16(ys, _mm_set1_epi16(74)), _mm_srai_epi16(ys, 1));
  const __m128i us = _mm_sub_epi16(u, _mm_set1_epi16(128));
  const __m128i vs = _mm_sub_epi16(v, _mm_set1_epi16(128));
  // The sums saturate because they can leave 16 bits: for 8-bit input yp reaches 17805 and 129 *
  // 127 adds 16383, 34188 in all. Held at 32767 it shifts down to 511, which still ends as 255, as
  // in the scalar path.
  __m128i r = _mm_adds_epi16(yp, _mm_mullo_epi16(vs, _mm_set1_epi16(102)));
  __m128i g = _mm_subs_epi16(_mm_subs_epi16(yp, _mm_mullo_epi16(us, _mm_set1_epi16(25))),
                             _mm_mullo_epi16(vs, _mm_set1_epi16(52)));
  __m128i b = _mm_adds_epi16(yp, _mm_mullo_epi16(us, _mm_set1_epi16(129)));
  // Lanes may still lie outside 0..255 here; the unsigned pack in StoreArgb brings them into
  // range.
  return {_mm_srai_epi16(r, 6), _mm_srai_epi16(g, 6), _mm_srai_epi16(b, 6)};
}

// Packs eight pixels (alpha bytes in `a`) and stores 32 bytes at `out`.
inline void StoreArgb(const Lanes& c, __m128i a8, bool premultiply, uint8_t* out) {
  // The signed-to-unsigned pack turns negative lanes into 0 and lanes above 255 into 255. Both
  // halves get the same eight bytes, of which the unpacks below use the low ones.
  __m128i r = _mm_packus_epi16(c.r, c.r), g = _mm_packus_epi16(c.g, c.g),
          b = _mm_packus_epi16(c.b, c.b);
  // The same limit as in YuvaToArgb: colour never exceeds alpha, so alpha 0 yields a pixel of 0.
  if (premultiply) {
    r = _mm_min_epu8(r, a8);
    g = _mm_min_epu8(g, a8);
    b = _mm_min_epu8(b, a8);
  }
  // Interleaving gives the bytes B, G, R, A in memory, which a little-endian load reads as A << 24
  // | R << 16 | G << 8 | B.
  const __m128i bg = _mm_unpacklo_epi8(b, g), ra = _mm_unpacklo_epi8(r, a8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bg, ra));
}

inline __m128i Load8Bytes(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                           _mm_setzero_si128());
}
inline __m128i Load8Words(const uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Four chroma samples, each doubled into two lanes.
inline __m128i LoadChroma4(const uint8_t* p) {
  // Exactly four bytes are read, so the load does not run past the four samples it needs, and
  // memcpy asks for no alignment.
  int32_t word;
  std::memcpy(&word, p, 4);
  __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128());
  // Samples c0..c3 become c0 c0 c1 c1 c2 c2 c3 c3, so the first lane must belong to an even
  // column.
  return _mm_unpacklo_epi16(c, c);
}
inline __m128i LoadChroma4(const uint16_t* p) {
  __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm_unpacklo_epi16(c, c);
}

inline void StorePixel(uint8_t* out, uint32_t pixel) { std::memcpy(out, &pixel, 4); }

// Without an alpha plane `a` is null, alphaStride goes unused and pixels are opaque. The output
// pitch is in bytes.
void ConvertFrame(int width, int height, int lumaStride, int chromaStride, int alphaStride,
                  const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a,
                  const VideoOutputDesc& output) {
  const bool alpha = a != nullptr;
  const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
  // Halving row and column finds the chroma sample shared by a 2 x 2 group, also for the unpaired
  // last column or row of an odd size.
  auto scalar = [&](int row, int column, uint8_t* out) {
    const int cu = u[(row / 2) * chromaStride + column / 2],
              cv = v[(row / 2) * chromaStride + column / 2];
    const int cy = y[row * lumaStride + column];
    StorePixel(
        out, alpha ? YuvaToArgb(cy, cu, cv, a[row * alphaStride + column]) : YuvToArgb(cy, cu, cv));
  };
  uint8_t* rowOut = output.pixels;
  for (int pair = 0; pair < height / 2; ++pair, rowOut += 2 * ptrdiff_t(output.pitch)) {
    const int r0 = 2 * pair;
    const uint8_t* cuRow = u + pair * chromaStride;
    const uint8_t* cvRow = v + pair * chromaStride;
    int column = 0;
    // Columns advance in eights, so column / 2 is exact. Width 21 takes columns 0..15 here and
    // 16..20 in the scalar loop.
    for (; column + 8 <= width; column += 8) {
      // One chroma load serves both rows of the pair.
      const __m128i cu = LoadChroma4(cuRow + column / 2), cv = LoadChroma4(cvRow + column / 2);
      for (int k = 0; k < 2; ++k) {
        const int row = r0 + k;
        Lanes c = TransformLanes(Load8Bytes(y + row * lumaStride + column), cu, cv);
        __m128i a8 =
            alpha
                ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + row * alphaStride + column))
                : opaque;
        StoreArgb(c, a8, alpha, rowOut + k * ptrdiff_t(output.pitch) + 4 * column);
      }
    }
    for (; column < width; ++column)
      for (int k = 0; k < 2; ++k)
        scalar(r0 + k, column, rowOut + k * ptrdiff_t(output.pitch) + 4 * column);
  }
  // After the pairs rowOut already points at the unpaired last row: with height 5 it has moved
  // four rows, to row 4.
  if (height & 1)
    for (int column = 0; column < width; ++column) scalar(height - 1, column, rowOut + 4 * column);
}

// The row is fixed for the whole span; only the integer parts of x and yPosition count, so x =
// 0x00038000 starts at column 3.
template <typename Sample>
void ConvertSpan(int lumaStride, int chromaStride, const Sample* y, const Sample* u,
                 const Sample* v, uint32_t* pixels, int count, int32_t x, int32_t yPosition) {
  int column = x >> 16;
  const int row = yPosition >> 16;
  const Sample* yRow = y + row * lumaStride;
  const Sample* uRow = u + (row / 2) * chromaStride;
  const Sample* vRow = v + (row / 2) * chromaStride;
  auto scalar = [&](int c) { return YuvToArgb(yRow[c], uRow[c / 2], vRow[c / 2]); };
  // An odd first column is done alone, since LoadChroma4 pairs lanes from an even column. Twelve
  // pixels from column 3 become one scalar pixel, eight vector pixels (4..11) and three scalar
  // ones.
  if (count > 0 && (column & 1)) {
    *pixels++ = scalar(column++);
    --count;
  }
  const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; count >= 8; count -= 8, column += 8, pixels += 8) {
    __m128i luma;
    if constexpr (sizeof(Sample) == 1)
      luma = Load8Bytes(reinterpret_cast<const uint8_t*>(yRow + column));
    else
      luma = Load8Words(reinterpret_cast<const uint16_t*>(yRow + column));
    Lanes c = TransformLanes(luma, LoadChroma4(uRow + column / 2), LoadChroma4(vRow + column / 2));
    StoreArgb(c, opaque, false, reinterpret_cast<uint8_t*>(pixels));
  }
  for (; count > 0; --count) *pixels++ = scalar(column++);
}

}  // namespace

uint32_t YuvToArgb(int y, int u, int v) {
  Rgb c = Transform(y, u, v);
  return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// Colour is limited to alpha, not multiplied by it: with alpha 128 a channel of 200 becomes 128
// and one of 90 stays 90.
uint32_t YuvaToArgb(int y, int u, int v, int alpha) {
  if (alpha == 0) return 0;
  Rgb c = Transform(y, u, v);
  auto limit = [alpha](int value) { return uint32_t(value < alpha ? value : alpha); };
  return uint32_t(alpha) << 24 | limit(c.r) << 16 | limit(c.g) << 8 | limit(c.b);
}

void ConvertYuvFrameToArgbSse(const void*, int width, int height, int lumaStride, int chromaStride,
                              const uint8_t* y, const uint8_t* u, const uint8_t* v,
                              const VideoOutputDesc& output) {
  ConvertFrame(width, height, lumaStride, chromaStride, 0, y, u, v, nullptr, output);
}

void ConvertYuvaFrameToArgbSse(const void*, int width, int height, int lumaStride, int chromaStride,
                               int alphaStride, const uint8_t* y, const uint8_t* u,
                               const uint8_t* v, const uint8_t* a, const VideoOutputDesc& output) {
  ConvertFrame(width, height, lumaStride, chromaStride, alphaStride, y, u, v, a, output);
}

void ConvertYuvSpan8ToArgbMmx(const void*, int, int, int lumaStride, int chromaStride,
                              const uint8_t* y, const uint8_t* u, const uint8_t* v,
                              uint32_t* pixels, int count, int32_t x, int32_t yPosition) {
  ConvertSpan(lumaStride, chromaStride, y, u, v, pixels, count, x, yPosition);
}

void ConvertYuvSpan16ToArgbMmx(const void*, int, int, int lumaStride, int chromaStride,
                               const uint16_t* y, const uint16_t* u, const uint16_t* v,
                               uint32_t* pixels, int count, int32_t x, int32_t yPosition) {
  ConvertSpan(lumaStride, chromaStride, y, u, v, pixels, count, x, yPosition);
}

}  // namespace vxm
