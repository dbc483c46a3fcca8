// Row converters of the surface blits.
#include <algorithm>
#include <cstring>

#include "render/pixels/pixel_conversions.h"
#include "render/pixels/pixel_format.h"
#include "render/pixels/span_writers.h"
#include "render/pixels/surface_blit.h"

namespace vxm {

namespace {

inline uint32_t Load32(const uint8_t* p, int i) {
  uint32_t w;
  std::memcpy(&w, p + 4 * i, 4);
  return w;
}
inline void Store32(uint8_t* p, int i, uint32_t w) { std::memcpy(p + 4 * i, &w, 4); }
inline uint32_t Load16(const uint8_t* p, int i) { return uint32_t(p[2 * i]) | uint32_t(p[2 * i + 1]) << 8; }
inline void Store16(uint8_t* p, int i, uint32_t w) {
  p[2 * i] = uint8_t(w);
  p[2 * i + 1] = uint8_t(w >> 8);
}
inline uint32_t Byte(uint32_t w, int k) { return (w >> (8 * k)) & 255; }
inline uint32_t Dither(const RowConversion& r, int i) { return kDither4x4[r.y & 3][(r.x + i) & 3]; }

// d * (256 - a) >> 8 plus s, per byte, for the given byte count.
inline uint32_t BlendBytes(uint32_t s, uint32_t d, int bytes, bool saturate) {
  const uint32_t a = s >> 24;
  uint32_t out = 0;
  for (int k = 0; k < bytes; ++k) {
    uint32_t v = ((Byte(d, k) * (256 - a)) >> 8) + Byte(s, k);
    if (saturate && v > 255) v = 255;
    out |= (v & 255) << (8 * k);
  }
  return out;
}

uint32_t Fields555(uint32_t r, uint32_t g, uint32_t b) { return (r << 10) | (g << 5) | b; }
uint32_t Fields565(uint32_t r, uint32_t g, uint32_t b) { return (r << 11) | (g << 5) | b; }

}  // namespace

void CopyRow32(const RowConversion& r) {
  if (r.largeBlit) FastCopy(r.destination, r.source, size_t(r.count) * 4);
  else std::memmove(r.destination, r.source, size_t(r.count) * 4);
}

void CopyRow16(const RowConversion& r) {
  if (r.largeBlit) FastCopy(r.destination, r.source, size_t(r.count) * 2);
  else std::memmove(r.destination, r.source, size_t(r.count) * 2);
}

void OpaqueRow32(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) Store32(r.destination, i, Load32(r.source, i) | 0xFF000000u);
}

void CopyRow32To24(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) std::memcpy(r.destination + 3 * i, r.source + 4 * i, 3);
}

void BlendRow32To24(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t s = Load32(r.source, i), a = s >> 24;
    uint8_t* d = r.destination + 3 * i;
    if (a == 255) {
      std::memcpy(d, r.source + 4 * i, 3);
    } else if (a != 0) {
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(((d[k] * (256 - a)) >> 8) + Byte(s, k));
    }
  }
}

void BlendRow32(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t s = Load32(r.source, i), a = s >> 24;
    if (a > 254) Store32(r.destination, i, s);
    else if (a != 0) Store32(r.destination, i, BlendBytes(s, Load32(r.destination, i), 4, false));
  }
}

void BlendRow32Mmx(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t s = Load32(r.source, i);
    if (s < 0x00FFFFFFu) continue;
    if (s >= 0xFF000000u) Store32(r.destination, i, s);
    else Store32(r.destination, i, BlendBytes(s, Load32(r.destination, i), 4, true));
  }
}

void ExpandRow555(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t p = Load16(r.source, i);
    Store32(r.destination, i, kExpand5Red[(p >> 10) & 31] | kExpand5Green[(p >> 5) & 31] | kExpand5Blue[p & 31]);
  }
}

void ExpandRow565(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t p = Load16(r.source, i);
    Store32(r.destination, i, 0xFF000000u | uint32_t(kExpand5[(p >> 11) & 31]) << 16 | Expand6((p >> 5) & 63) << 8 |
                                  kExpand5[p & 31]);
  }
}

void CopyRow32To555(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t s = Load32(r.source, i), d = Dither(r, i);
    auto f = [d](uint32_t c) { return std::min<uint32_t>((c + d) >> 3, 31); };
    Store16(r.destination, i, Fields555(f(Byte(s, 2)), f(Byte(s, 1)), f(Byte(s, 0))));
  }
}

void CopyRow32To565(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t s = Load32(r.source, i), d = Dither(r, i);
    auto f = [d](uint32_t c) { return std::min<uint32_t>((c + d) >> 3, 31); };
    Store16(r.destination, i, Fields565(f(Byte(s, 2)), std::min<uint32_t>((Byte(s, 1) + d / 2) >> 2, 63), f(Byte(s, 0))));
  }
}

void BlendRow32To555(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t s = Load32(r.source, i), a = s >> 24, d = Dither(r, i);
    if (a == 0) continue;
    if (a == 255) {
      RowConversion one{r.destination + 2 * i, r.source + 4 * i, 1, r.y, r.x + i, false};
      CopyRow32To555(one);
      continue;
    }
    const uint32_t t = Load16(r.destination, i);
    auto f = [&](uint32_t field, uint32_t sc) {
      const uint32_t e = kExpand5[field];
      return std::min<uint32_t>((((e * (256 - a)) >> 8) + d + sc) >> 3, 31);
    };
    Store16(r.destination, i, Fields555(f((t >> 10) & 31, Byte(s, 2)), f((t >> 5) & 31, Byte(s, 1)), f(t & 31, Byte(s, 0))));
  }
}

void BlendRow32To565(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t s = Load32(r.source, i), a = s >> 24, d = Dither(r, i);
    if (a == 0) continue;
    if (a == 255) {
      RowConversion one{r.destination + 2 * i, r.source + 4 * i, 1, r.y, r.x + i, false};
      CopyRow32To565(one);
      continue;
    }
    const uint32_t t = Load16(r.destination, i);
    auto blend = [a](uint32_t e, uint32_t sc) { return ((e * (256 - a)) >> 8) + sc; };
    const uint32_t red = std::min<uint32_t>((blend(kExpand5[(t >> 11) & 31], Byte(s, 2)) + d) >> 3, 31);
    const uint32_t green = std::min<uint32_t>((blend(Expand6((t >> 5) & 63), Byte(s, 1)) + d / 2) >> 2, 63);
    const uint32_t blue = std::min<uint32_t>((blend(kExpand5[t & 31], Byte(s, 0)) + d) >> 3, 31);
    Store16(r.destination, i, Fields565(red, green, blue));
  }
}

namespace {
// The SIMD blends: target fields widen by shifting, dither d in every
// channel added with saturation at 255.
template <bool k565>
void BlendRow32To16Mmx(const RowConversion& r) {
  for (int i = 0; i < r.count; ++i) {
    const uint32_t s = Load32(r.source, i), d = Dither(r, i);
    if (s < 0x00FFFFFFu) continue;
    const uint32_t t = Load16(r.destination, i);
    uint32_t er, eg, eb;
    if (k565) er = ((t >> 11) & 31) << 3, eg = ((t >> 5) & 63) << 2, eb = (t & 31) << 3;
    else er = ((t >> 10) & 31) << 3, eg = ((t >> 5) & 31) << 3, eb = (t & 31) << 3;
    const uint32_t a = s >= 0xFF000000u ? 256 : s >> 24;
    auto mix = [&](uint32_t e, uint32_t sc) {
      uint32_t v = a == 256 ? sc : std::min<uint32_t>(((e * (256 - a)) >> 8) + sc, 255);
      return std::min<uint32_t>(v + d, 255);
    };
    const uint32_t red = mix(er, Byte(s, 2)) >> 3, blue = mix(eb, Byte(s, 0)) >> 3;
    const uint32_t green = k565 ? mix(eg, Byte(s, 1)) >> 2 : mix(eg, Byte(s, 1)) >> 3;
    Store16(r.destination, i, k565 ? Fields565(red, green, blue) : Fields555(red, green, blue));
  }
}
}  // namespace

void BlendRow32To555Mmx(const RowConversion& r) { BlendRow32To16Mmx<false>(r); }
void BlendRow32To565Mmx(const RowConversion& r) { BlendRow32To16Mmx<true>(r); }

}  // namespace vxm
