// SSE2 forms of the 32-bit YUV converters. The table terms are computed in
// the lanes with integer forms that equal the tables for every sample (the
// tests check all of them): L = ((Y - 16) * 8 * 9539) >> 16 with Y clamped
// to 16..235, and with c = sample - 128 clamped to -112..112,
// Rv = ((16c - 15) * 6537 >> 16) + 2, Gv = (32c - 20) * -1665 >> 16,
// Bu = ((16c + 8) * 8263 >> 16) - 1, and Gu below.
#include <emmintrin.h>

#include "media/video/yuv_to_rgb.h"

namespace vxm {

namespace {

struct ChromaTerms {
  __m128i red, green, blue;  // eight 16-bit lanes
};

// ((c << shift) + d) * m >> 16, plus e.
template <int kShift>
inline __m128i HighTerm(__m128i c, int16_t d, int16_t m, int16_t e) {
  const __m128i scaled = _mm_add_epi16(_mm_slli_epi16(c, kShift), _mm_set1_epi16(d));
  return _mm_add_epi16(_mm_mulhi_epi16(scaled, _mm_set1_epi16(m)), _mm_set1_epi16(e));
}

// Eight chroma samples (16-bit lanes, 0..255) to their terms.
inline ChromaTerms Chroma(__m128i u, __m128i v) {
  const __m128i low = _mm_set1_epi16(16), high = _mm_set1_epi16(240), mid = _mm_set1_epi16(128);
  const __m128i uc = _mm_min_epi16(_mm_max_epi16(u, low), high);
  const __m128i vc = _mm_min_epi16(_mm_max_epi16(v, low), high);
  const __m128i cu = _mm_sub_epi16(uc, mid), cv = _mm_sub_epi16(vc, mid);
  // Gu = 50 - ((16 u + 14) * 1605 >> 16), unsigned, with u clamped to 16..240.
  const __m128i gu = _mm_sub_epi16(
      _mm_set1_epi16(50), _mm_mulhi_epu16(_mm_add_epi16(_mm_slli_epi16(uc, 4), _mm_set1_epi16(14)), _mm_set1_epi16(1605)));
  return {HighTerm<4>(cv, -15, 6537, 2), _mm_add_epi16(HighTerm<5>(cv, -20, -1665, 0), gu),
          HighTerm<4>(cu, 8, 8263, -1)};
}

// The chroma terms of eight samples spread over sixteen pixels.
struct PixelTerms {
  __m128i red[2], green[2], blue[2];
  explicit PixelTerms(const ChromaTerms& c)
      : red{_mm_unpacklo_epi16(c.red, c.red), _mm_unpackhi_epi16(c.red, c.red)},
        green{_mm_unpacklo_epi16(c.green, c.green), _mm_unpackhi_epi16(c.green, c.green)},
        blue{_mm_unpacklo_epi16(c.blue, c.blue), _mm_unpackhi_epi16(c.blue, c.blue)} {}
};

// Sixteen luma samples as bytes (16-bit samples keep their low byte).
inline __m128i LumaBytes(const uint8_t* y) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(y)); }
inline __m128i LumaBytes(const uint16_t* y) {
  const __m128i mask = _mm_set1_epi16(0xFF);
  const __m128i lo = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)), mask);
  const __m128i hi = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 8)), mask);
  return _mm_packus_epi16(lo, hi);
}

inline __m128i Load8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i Load8(const uint16_t* p) {
  return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16(0xFF));
}

// Whole pictures go past the caches, which they would only fill.
template <bool kStream>
inline void Store(__m128i* out, __m128i value) {
  if constexpr (kStream) {
    _mm_stream_si128(out, value);
  } else {
    _mm_storeu_si128(out, value);
  }
}

// Sixteen pixels of one row from their luma and the chroma terms.
template <bool kStream, typename Sample>
inline void Store16Pixels(const Sample* y, const PixelTerms& c, uint8_t* out) {
  // L from Y clamped to 16..235: (Y - 16) * 8 * 9539 >> 16.
  const __m128i d = _mm_min_epu8(_mm_subs_epu8(LumaBytes(y), _mm_set1_epi8(16)), _mm_set1_epi8(static_cast<char>(219)));
  const __m128i zero = _mm_setzero_si128(), scale = _mm_set1_epi16(9539);
  const __m128i l0 = _mm_mulhi_epu16(_mm_slli_epi16(_mm_unpacklo_epi8(d, zero), 3), scale);
  const __m128i l1 = _mm_mulhi_epu16(_mm_slli_epi16(_mm_unpackhi_epi8(d, zero), 3), scale);
  const __m128i r = _mm_packus_epi16(_mm_add_epi16(l0, c.red[0]), _mm_add_epi16(l1, c.red[1]));
  const __m128i g = _mm_packus_epi16(_mm_add_epi16(l0, c.green[0]), _mm_add_epi16(l1, c.green[1]));
  const __m128i b = _mm_packus_epi16(_mm_add_epi16(l0, c.blue[0]), _mm_add_epi16(l1, c.blue[1]));
  const __m128i a = _mm_set1_epi8(static_cast<char>(0xFF));
  const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
  const __m128i raLo = _mm_unpacklo_epi8(r, a), raHi = _mm_unpackhi_epi8(r, a);
  auto* o = reinterpret_cast<__m128i*>(out);
  Store<kStream>(o, _mm_unpacklo_epi16(bgLo, raLo));
  Store<kStream>(o + 1, _mm_unpackhi_epi16(bgLo, raLo));
  Store<kStream>(o + 2, _mm_unpacklo_epi16(bgHi, raHi));
  Store<kStream>(o + 3, _mm_unpackhi_epi16(bgHi, raHi));
}

inline void StoreWord(uint8_t* out, uint32_t argb) {
  out[0] = uint8_t(argb);
  out[1] = uint8_t(argb >> 8);
  out[2] = uint8_t(argb >> 16);
  out[3] = uint8_t(argb >> 24);
}

// The 16-pixel groups of two rows that share their chroma; the first column
// left over.
template <bool kStream, typename Sample>
int ConvertRowPair(const Sample* const luma[2], const Sample* u, const Sample* v, int width,
                   uint8_t* const out[2]) {
  int column = 0;
  for (; column + 16 <= width; column += 16) {
    const PixelTerms c(Chroma(Load8(u + column / 2), Load8(v + column / 2)));
    Store16Pixels<kStream>(luma[0] + column, c, out[0] + 4 * column);
    Store16Pixels<kStream>(luma[1] + column, c, out[1] + 4 * column);
  }
  return column;
}

template <typename Sample>
void ConvertPicture(const YuvPlanesView& view, const RgbPicture& out) {
  if (!view.HasPicture() || out.pixels == nullptr) return;
  const auto* yPlane = static_cast<const Sample*>(view.planes[0]);
  const auto* uPlane = static_cast<const Sample*>(view.planes[1]);
  const auto* vPlane = static_cast<const Sample*>(view.planes[2]);
  const int width = out.width < view.width ? out.width : view.width;
  const int height = out.height < view.height ? out.height : view.height;
  for (int row = 0; row < height; row += 2) {
    const int rows = row + 1 < height ? 2 : 1;
    const Sample* uRow = uPlane + intptr_t(row / 2) * view.chromaStride;
    const Sample* vRow = vPlane + intptr_t(row / 2) * view.chromaStride;
    // A last single row is written twice over.
    uint8_t* targets[2] = {out.Row(row), out.Row(row + rows - 1)};
    const Sample* lumaRows[2] = {yPlane + intptr_t(row) * view.lumaStride,
                                 yPlane + intptr_t(row + rows - 1) * view.lumaStride};
    int column = 0;
    // Rows whose starts are aligned are written past the caches.
    const bool aligned = ((reinterpret_cast<uintptr_t>(targets[0]) | reinterpret_cast<uintptr_t>(targets[1])) & 15) == 0;
    if (aligned) {
      column = ConvertRowPair<true>(lumaRows, uRow, vRow, width, targets);
    } else {
      column = ConvertRowPair<false>(lumaRows, uRow, vRow, width, targets);
    }
    for (; column < width; ++column) {
      const int cu = uRow[column / 2] & 0xFF, cv = vRow[column / 2] & 0xFF;
      for (int k = 0; k < rows; ++k) {
        const int cy = yPlane[intptr_t(row + k) * view.lumaStride + column] & 0xFF;
        StoreWord(out.Row(row + k) + 4 * column, YuvSampleToArgb(view.tables, cy, cu, cv));
      }
    }
  }
  _mm_sfence();
}

template <typename Sample>
void ConvertRow(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count, uint32_t* out,
                void (*plain)(const YuvPlanesView&, int32_t, int32_t, int32_t, uint32_t*)) {
  if (count <= 0) return;
  int column = x >> 16;
  const int row = y >> 16;
  if (!view.HasPicture() || row < 0 || row >= view.height || column < 0 || column >= view.width)
    return plain(view, x, y, count, out);
  const auto* yRow = static_cast<const Sample*>(view.planes[0]) + intptr_t(row) * view.lumaStride;
  const auto* uRow = static_cast<const Sample*>(view.planes[1]) + intptr_t(row / 2) * view.chromaStride;
  const auto* vRow = static_cast<const Sample*>(view.planes[2]) + intptr_t(row / 2) * view.chromaStride;
  int32_t done = 0;
  auto single = [&] {
    out[done++] = YuvSampleToArgb(view.tables, yRow[column] & 0xFF, uRow[column / 2] & 0xFF,
                                  vRow[column / 2] & 0xFF);
    ++column;
  };
  if ((column & 1) != 0) single();
  for (; count - done >= 16 && column + 16 <= view.width; column += 16, done += 16) {
    const PixelTerms c(Chroma(Load8(uRow + column / 2), Load8(vRow + column / 2)));
    Store16Pixels<false>(yRow + column, c, reinterpret_cast<uint8_t*>(out + done));
  }
  while (done < count && column < view.width) single();
  if (done < count) plain(view, int32_t(column) << 16, y, count - done, out + done);
}

}  // namespace

void YuvToRgb32Sse2(const YuvPlanesView& view, const RgbPicture& out) {
  ConvertPicture<uint16_t>(view, out);
}
void YuvToRgb32BytesSse2(const YuvPlanesView& view, const RgbPicture& out) {
  ConvertPicture<uint8_t>(view, out);
}
void YuvRowToArgbSse2(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count,
                      uint32_t* out) {
  ConvertRow<uint16_t>(view, x, y, count, out, YuvRowToArgb);
}
void YuvRowToArgbBytesSse2(const YuvPlanesView& view, int32_t x, int32_t y, int32_t count,
                           uint32_t* out) {
  ConvertRow<uint8_t>(view, x, y, count, out, YuvRowToArgbBytes);
}

}  // namespace vxm
