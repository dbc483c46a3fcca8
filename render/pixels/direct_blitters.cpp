/*
 * Copies a row of bitmap pixels straight into a target row of 8, 16 or 32 bits, without going
 * through lane colours. Templates pair a source reader with a target writer: the reader yields a
 * word, and the writer converts and stores it. Bitmaps with stored pixels and bitmaps backed by a
 * source object take separate routes, the second sharing one cache of fetched pixels. Both routes
 * advance the caller's position by the full count even when nothing is painted, so the following
 * span starts in the right place. The named wrappers at the end are what the raster tables point
 * to.
 */
#include "render/pixels/direct_blitters.h"

#include <cstring>

#include "render/pixels/bitmap_pixel_fetch.h"
#include "render/pixels/pixel_format.h"
#include "render/pixels/span_writers.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_memory.h"

namespace vxm {

namespace {

// Adds as unsigned so that a position running past the 32-bit range wraps instead of overflowing.
inline int32_t Step(int32_t v, int32_t by) { return int32_t(uint32_t(v) + uint32_t(by)); }
inline int32_t Clamp(int32_t v, int32_t size) {
  // One unsigned comparison covers both ends, because a negative value turns into a very large
  // one. The size must be positive.
  if (uint32_t(v) < uint32_t(size)) return v;
  return v < 0 ? 0 : size - 1;
}

// Source pixels as the word the targets convert: palette entries and 32-bit
// pixels as 0xXXRRGGBB, 555 pixels as they are.
struct From8 {
  // Tells the target's Put which word layout it receives, so the choice is made at compile time.
  static constexpr bool k555 = false;
  static uint32_t At(const BitmapSampler* s, const uint8_t* row, int32_t x) {
    return s->paletteEntries ? s->paletteEntries[row[x]] : 0;
  }
};
struct From555 {
  static constexpr bool k555 = true;
  static uint32_t At(const BitmapSampler*, const uint8_t* row, int32_t x) { return Pixel555At(row, x); }
};
struct From32 {
  static constexpr bool k555 = false;
  static uint32_t At(const BitmapSampler*, const uint8_t* row, int32_t x) { return Pixel32At(row, x); }
};

// Copying bytes avoids any alignment demand on the output pointer.
inline void Put16(uint8_t* out, uint32_t v) {
  const uint16_t w = uint16_t(v);
  std::memcpy(out, &w, 2);
}
inline void Put32(uint8_t* out, uint32_t v) { std::memcpy(out, &v, 4); }

// The 8-bit targets' ordered dither into the colour table's inverse map.
struct To8 {
  static constexpr int kBytes = 1;
  template <bool k555>
  static void Put(const BitmapSampler* s, uint8_t* out, uint32_t w) {
    // The fill and its context must be set, with row and rowY describing the row being painted,
    // since the dither is taken from them.
    const RasterContext* c = s->fill->context;
    uint32_t r, g, b;
    // Moves each 5-bit field to the top of a byte, with the low three bits zero.
    if (k555) r = (w >> 7) & 0xF8, g = (w >> 2) & 0xF8, b = (w << 3) & 0xF8;
    else r = (w >> 16) & 0xFF, g = (w >> 8) & 0xFF, b = w & 0xFF;
    // The target has one byte per pixel, so the distance from the row start is the device column.
    // The pattern therefore stays fixed to the target and does not shift with the span's start.
    const uint32_t d = kDither8x8[c->rowY & 7][uintptr_t(out - c->row) & 7];
    // Reduces a channel to 4 bits after adding the threshold. With a threshold of 9, 200 becomes
    // 209 >> 4 = 13 instead of 12, and 250 would reach 16 and is held at 15. The three results
    // index a 4096-entry map: (13, 0, 15) is entry 3343.
    auto q = [d](uint32_t v) { return (v + d) >> 4 > 15 ? 15u : (v + d) >> 4; };
    *out = s->inverseColorLookup ? s->inverseColorLookup[q(r) * 256 + q(g) * 16 + q(b)] : 0;
  }
};
struct To555 {
  static constexpr int kBytes = 2;
  template <bool k555>
  static void Put(const BitmapSampler*, uint8_t* out, uint32_t w) {
    Put16(out, k555 ? w : Pixel32To555(w));
  }
};
struct To565 {
  static constexpr int kBytes = 2;
  template <bool k555>
  static void Put(const BitmapSampler*, uint8_t* out, uint32_t w) {
    Put16(out, k555 ? Pixel555To565(uint16_t(w)) : Pixel32To565(w));
  }
};
struct To32 {
  static constexpr int kBytes = 4;
  template <bool k555>
  static void Put(const BitmapSampler*, uint8_t* out, uint32_t w) {
    // Each table gives its channel already in position, so the three values only need to be
    // combined.
    if (k555) Put32(out, kExpand5Red[(w >> 10) & 31] | kExpand5Green[(w >> 5) & 31] | kExpand5Blue[w & 31]);
    else Put32(out, w);
  }
};

// Palette sources lose their top byte into 32-bit targets.
template <typename Source, typename Target>
inline uint32_t Prepared(uint32_t w) {
  // Other pairings pass the word through unchanged, so a 32-bit source keeps its top byte in a
  // 32-bit target.
  if constexpr (std::is_same_v<Source, From8> && std::is_same_v<Target, To32>) return w & 0xFFFFFF;
  return w;
}

// Without usable pixels the output is left untouched, unlike the lane painters, which write
// transparent black.
template <typename Source, typename Target>
void BlitRow(BitmapSampler* s, SPoint* position, int count, uint8_t* out) {
  int32_t x = position->x, y = position->y;
  if (s->bits && s->width > 0 && s->height > 0) {
    if (s->b == 0) {
      const uint8_t* row = BitmapRowAt(s->bits, s->rowBytes, Clamp(int16_t(y >> 16), s->height));
      const int32_t ix = x >> 16;
      // True when the run's end lies exactly count columns after its start. Drift from a step of
      // 1.0 grows evenly, so if it crosses no column by the end, it crossed none before, and pixel
      // i is column ix + i. For x = 2.5, a step of 1.0 and 4 pixels, the end is 6 = 2 + 4. The
      // 64-bit sum cannot wrap.
      const bool oneToOne = (int64_t{x} + int64_t{s->a} * count) >> 16 == int64_t{ix} + count && ix >= 0 &&
                            int64_t{ix} + count <= s->width;
      for (int i = 0; i < count; ++i, out += Target::kBytes) {
        // The range test above already covers the whole run, so the one-to-one case needs no
        // clamp.
        const int32_t column = oneToOne ? ix + i : Clamp(x >> 16, s->width);
        Target::template Put<Source::k555>(s, out, Prepared<Source, Target>(Source::At(s, row, column)));
        x = Step(x, s->a);
      }
    } else {
      for (int i = 0; i < count; ++i, out += Target::kBytes) {
        // The row can change with each pixel here, so its address is worked out anew and both
        // coordinates are clamped.
        const uint8_t* row = BitmapRowAt(s->bits, s->rowBytes, Clamp(y >> 16, s->height));
        Target::template Put<Source::k555>(s, out,
                                           Prepared<Source, Target>(Source::At(s, row, Clamp(x >> 16, s->width))));
        x = Step(x, s->a);
        y = Step(y, s->b);
      }
    }
  }
  // One wrapping multiplication gives the same position as count single steps.
  position->x = Step(position->x, int32_t(uint32_t(s->a) * uint32_t(count)));
  position->y = Step(position->y, int32_t(uint32_t(s->b) * uint32_t(count)));
}

// Source objects (video frames).
template <typename Target>
void BlitSourceRow(BitmapSampler* s, SPoint* position, int count, uint8_t* out) {
  BitmapPixelSource* source = s->source;
  const int32_t x = position->x, y = position->y;
  // Done before the early returns below, so a failed span still moves the position on.
  position->x = Step(x, int32_t(uint32_t(s->a) * uint32_t(count)));
  position->y = Step(y, int32_t(uint32_t(s->b) * uint32_t(count)));
  if (!source || count <= 0) return;
  constexpr bool k32 = Target::kBytes != 2;  // 8-bit targets go through 32-bit words
  constexpr bool k565 = std::is_same_v<Target, To565>;
  // One source row read from left to right; mirrored or rotated spans go pixel by pixel at the
  // end.
  if (s->b == 0 && s->a >= 0) {
    const int64_t end = (int64_t{x} + int64_t{s->a} * count) >> 16;
    // Consecutive columns can be written by the source straight into the target. 8-bit targets are
    // excluded because their words still have to be dithered.
    if (!std::is_same_v<Target, To8> && end == int64_t{x >> 16} + count) {
      if (k32) source->GetRow32(x, y, count, reinterpret_cast<uint32_t*>(out));
      else source->GetRow16(x, y, count, reinterpret_cast<uint16_t*>(out), k565);
      return;
    }
    // Source columns touched, with the end rounded up. For x = 0.5, a step of 0.5 and 4 pixels,
    // the columns are 0, 1, 1 and 2, and the sum gives 3.
    const int64_t n = ((int64_t{x} + int64_t{s->a} * count + 0xFFFF) >> 16) - (x >> 16);
    SourceRowCache& cache = SharedSourceRowCache();
    const int64_t bytes = n * (k32 ? 4 : 2);
    if (n <= 0 || bytes > 0x7FFFFFFF) return;
    // The buffer only grows. The new block is obtained before the old one is released, so a failed
    // allocation leaves the cache usable.
    if (bytes > cache.capacity) {
      auto* grown = static_cast<uint8_t*>(RasterAlloc(size_t(bytes)));
      if (!grown) return;  // the span is left as it is
      RasterFree(cache.buffer);
      cache.buffer = grown;
      cache.capacity = int32_t(bytes);
      // The new block holds no pixels yet, so the old description must not match it.
      cache.source = nullptr;
    }
    // Start column in the high half and row in the low half: x = 3.5 and y = 7.0 give 0x00030007.
    const uint32_t key = (uint32_t(x) & 0xFFFF0000u) | ((uint32_t(y) >> 16) & 0xFFFF);
    // A longer run from the same start also serves a shorter one. The word format must agree as
    // well, since 555, 565 and 32-bit pixels share the buffer.
    if (cache.source != source || cache.key != key || cache.length < n || cache.wide != k32 ||
        cache.rgb565 != k565) {
      if (k32) source->GetRow32(x, y, int32_t(n), reinterpret_cast<uint32_t*>(cache.buffer));
      else source->GetRow16(x, y, int32_t(n), reinterpret_cast<uint16_t*>(cache.buffer), k565);
      cache.source = source;
      cache.key = key;
      cache.length = int32_t(n);
      cache.wide = k32;
      cache.rgb565 = k565;
      ++cache.fetches;
    }
    int32_t xi = x;
    for (int i = 0; i < count; ++i, out += Target::kBytes, xi = Step(xi, s->a)) {
      // Counts from the first fetched column: with x = 3.5, a position of 5.0 reads entry 2.
      const int64_t k = (xi >> 16) - (x >> 16);
      if (k32) {
        uint32_t w;
        std::memcpy(&w, cache.buffer + 4 * k, 4);
        if constexpr (std::is_same_v<Target, To8>) To8::Put<false>(s, out, w);
        else Put32(out, w);
      } else {
        // The source already delivered the target's own 16-bit format, so no conversion is needed.
        std::memcpy(out, cache.buffer + 2 * k, 2);
      }
    }
    return;
  }
  int32_t xi = x, yi = y;
  for (int i = 0; i < count; ++i, out += Target::kBytes, xi = Step(xi, s->a), yi = Step(yi, s->b)) {
    if (k32) {
      // Starts at 0 so that the pixel has a defined value even if the source writes nothing.
      uint32_t w = 0;
      source->GetPixel32(xi >> 16, yi >> 16, &w);
      if constexpr (std::is_same_v<Target, To8>) To8::Put<false>(s, out, w);
      else Put32(out, w);
    } else {
      uint16_t w = 0;
      source->GetPixel16(xi >> 16, yi >> 16, &w, k565);
      Put16(out, w);
    }
  }
}

}  // namespace

// Keeps the top five bits of each channel and drops the top byte: 0x00FF8040 becomes 0x7E08.
uint16_t Pixel32To555(uint32_t w) { return uint16_t(((w >> 9) & 0x7C00) | ((w >> 6) & 0x3E0) | ((w >> 3) & 0x1F)); }
// Green keeps six bits here: 0x00FF8040 becomes 0xFC08.
uint16_t Pixel32To565(uint32_t w) { return uint16_t(((w >> 8) & 0xF800) | ((w >> 5) & 0x7E0) | ((w >> 3) & 0x1F)); }
uint16_t Pixel555To565(uint16_t w) { return uint16_t(((w & 0xFFF0) << 1) | (w & 0x3F)); }

// One cache serves all spans and sources, so each newly fetched run replaces the previous one.
SourceRowCache& SharedSourceRowCache() {
  static SourceRowCache cache;
  return cache;
}

// The cache knows a source only by its address and cannot tell that its pixels changed, so this
// has to be called when they do or when the object goes away. Null drops whatever is cached. The
// buffer is kept for reuse.
void InvalidateSourceRowCache(const BitmapPixelSource* source) {
  SourceRowCache& cache = SharedSourceRowCache();
  if (!source || cache.source == source) cache.source = nullptr;
}

// Plain functions give each template pairing an address with the common blitter signature.
void BlitRow8To8(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From8, To8>(s, p, n, o); }
void BlitRow555To8(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From555, To8>(s, p, n, o); }
void BlitRow32To8(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From32, To8>(s, p, n, o); }
void BlitRowSourceTo8(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitSourceRow<To8>(s, p, n, o); }
void BlitRow8To555(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From8, To555>(s, p, n, o); }
void BlitRow555To555(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From555, To555>(s, p, n, o); }
void BlitRow32To555(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From32, To555>(s, p, n, o); }
void BlitRowSourceTo555(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitSourceRow<To555>(s, p, n, o); }
void BlitRow8To565(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From8, To565>(s, p, n, o); }
void BlitRow555To565(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From555, To565>(s, p, n, o); }
void BlitRow32To565(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From32, To565>(s, p, n, o); }
void BlitRowSourceTo565(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitSourceRow<To565>(s, p, n, o); }
void BlitRow8To32(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From8, To32>(s, p, n, o); }
void BlitRow555To32(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From555, To32>(s, p, n, o); }
void BlitRow32To32(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitRow<From32, To32>(s, p, n, o); }
void BlitRowSourceTo32(BitmapSampler* s, SPoint* p, int n, uint8_t* o) { BlitSourceRow<To32>(s, p, n, o); }

// Slots for depth codes 0 to 2 are not written. The pointers are stored under a generic slot type
// and must be cast back to DirectBlitter before a call.
void InstallDirectBlitters(RasterTables* t) {
  // Rows are targets in the order 8-bit, 555, 565, 32-bit, and columns are depth codes 3 to 6.
  // Code that picks a group must use the same order.
  const DirectBlitter groups[4][4] = {
      {BlitRow8To8, BlitRow555To8, BlitRow32To8, BlitRowSourceTo8},
      {BlitRow8To555, BlitRow555To555, BlitRow32To555, BlitRowSourceTo555},
      {BlitRow8To565, BlitRow555To565, BlitRow32To565, BlitRowSourceTo565},
      {BlitRow8To32, BlitRow555To32, BlitRow32To32, BlitRowSourceTo32},
  };
  for (int g = 0; g < 4; ++g)
    for (uint32_t depth = kBitmapDepth8; depth <= kBitmapDepthSource; ++depth)
      t->blitters[g][depth] = reinterpret_cast<RasterSlot>(groups[g][depth - kBitmapDepth8]);
}

}  // namespace vxm
