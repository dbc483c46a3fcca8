/*
 * Writes a fill's prepared pattern straight into the current row, with one routine per pixel size.
 * Packed formats merge bits into shared bytes, while 16, 24 and 32-bit targets repeat pattern[0].
 * Spans are half-open and shifted by the context's xOffset; an empty span writes nothing.
 */
#include "render/raster/solid_fillers.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"

namespace vxm {

namespace {

// Palette targets: pixel X takes column X mod 4 of the pattern row chosen
// by (row y + dither phase y) mod 4.
template <int kBits>
void FillPacked(FillRecord* fill, int x1, int x2) {
  RasterContext* c = fill->context;
  // Unsigned arithmetic keeps the row index within 0 to 3 even when rowY is negative.
  const uint8_t* pattern = fill->PatternRow(int((uint32_t(c->rowY) + c->ditherPhaseY) & 3));
  constexpr int kPerByte = 8 / kBits;
  constexpr int kMask = (1 << kBits) - 1;
  for (int x = x1; x < x2; ++x) {
    int p = x + c->xOffset;
    int bytesPerWord = 4;
    // The row pattern is one 32-bit word aligned to the row's words.
    int byteInWord = (p / kPerByte) % bytesPerWord;
    // The leftmost pixel sits in the highest bits. With 1 bit per pixel, p = 10 falls in byte 1
    // with shift 5; with 4 bits, p = 5 falls in byte 2 with shift 0.
    int shift = kBits * (kPerByte - 1 - (p % kPerByte));
    uint8_t value = uint8_t((pattern[byteInWord] >> shift) & kMask);
    uint8_t& byte = c->row[p / kPerByte];
    // Clears only this pixel's bits, so neighbours in the same byte survive at the span's ends.
    byte = uint8_t((byte & ~(kMask << shift)) | (value << shift));
  }
}

}  // namespace

void FillSolid1(FillRecord* fill, int x1, int x2) { FillPacked<1>(fill, x1, x2); }
void FillSolid2(FillRecord* fill, int x1, int x2) { PaintSolidBuffered(fill, x1, x2); }
void FillSolid4(FillRecord* fill, int x1, int x2) { FillPacked<4>(fill, x1, x2); }
void FillSolid8(FillRecord* fill, int x1, int x2) { FillPacked<8>(fill, x1, x2); }

void FillSolid16(FillRecord* fill, int x1, int x2) {
  RasterContext* c = fill->context;
  uint8_t* p = c->row + 2 * (x1 + c->xOffset);
  const uint8_t lo = uint8_t(fill->pattern[0]), hi = uint8_t(fill->pattern[0] >> 8);
  for (int x = x1; x < x2; ++x, p += 2) {
    p[0] = lo;
    p[1] = hi;
  }
}

void FillSolid24(FillRecord* fill, int x1, int x2) {
  RasterContext* c = fill->context;
  uint8_t* p = c->row + 3 * (x1 + c->xOffset);
  const uint32_t v = fill->pattern[0];
  for (int x = x1; x < x2; ++x, p += 3) {
    // Three single-byte stores, low byte first, avoid touching the next pixel as a 32-bit store
    // would.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
  }
}

void FillSolid32(FillRecord* fill, int x1, int x2) {
  RasterContext* c = fill->context;
  uint32_t* p = reinterpret_cast<uint32_t*>(c->row) + (x1 + c->xOffset);
  const uint32_t v = fill->pattern[0];
  int n = x2 - x1;
#if defined(__SSE2__)
  // Sixteen pixels a step once the row pointer is 16-byte aligned.
  for (; n > 0 && (reinterpret_cast<uintptr_t>(p) & 15) != 0; --n) *p++ = v;
  const __m128i four = _mm_set1_epi32(int(v));
  // _mm_store_si128 needs 16-byte alignment, which the single steps above provide: an address
  // ending in 8 takes two pixels first. The last 0 to 15 pixels fall to the loop below.
  for (; n >= 16; n -= 16, p += 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), four);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), four);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 8), four);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 12), four);
  }
#endif
  for (; n > 0; --n) *p++ = v;
}

}  // namespace vxm
