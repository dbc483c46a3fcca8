/*
 * Plain row loops for the bitmap operations, and the choice between them and the SSE2 set.
 * Operations on separate channels turn premultiplied words into straight colours, work on those,
 * and store the result in the target's format. The first call of ActiveBitmapKernels picks one
 * table of functions, and later calls return the same one.
 */
#include "render/bitmapdata/bitmap_kernels.h"

#include "render/pixels/pixel_conversions.h"
#include "render/pixels/surface_blit.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

// Coordinates of script rectangles stay within +-2^26: far beyond any
// bitmap side, and sums of two of them still fit 32 bits.
constexpr int64_t kRectSideLimit = int64_t(1) << 26;

void FillPlain(uint32_t* words, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) words[i] = value;
}

void ScalePlain(uint32_t* words, uint32_t m, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t w = words[i];
    // Two bytes are scaled in one multiplication: with m up to 256 a product is at most 65280, so
    // it cannot run into its neighbour. Alpha and green were moved down by 8 first, so their
    // results already sit in place and need just the mask.
    const uint32_t redBlue = (((w & 0x00FF00FFu) * m) >> 8) & 0x00FF00FFu;
    const uint32_t alphaGreen = (((w >> 8) & 0x00FF00FFu) * m) & 0xFF00FF00u;
    words[i] = redBlue | alphaGreen;
  }
}

template <int Op>
int ThresholdRow(uint32_t* out, const uint32_t* in, int count, const ThresholdArgs& a) {
  int passed = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t v = in[i] & a.mask;
    bool pass;
    if constexpr (Op == 0) pass = v < a.threshold;
    else if constexpr (Op == 1) pass = v > a.threshold;
    else if constexpr (Op == 2) pass = v == a.threshold;
    else if constexpr (Op == 3) pass = v != a.threshold;
    else if constexpr (Op == 4) pass = v <= a.threshold;
    else pass = v >= a.threshold;
    // A word that fails without copySource is not written, so the target keeps its pixel.
    if (pass) {
      out[i] = a.colour;
      ++passed;
    } else if (a.copySource) {
      out[i] = in[i];
    }
  }
  return passed;
}

int ThresholdPlain(uint32_t* out, const uint32_t* in, int count, const ThresholdArgs& a) {
  switch (a.operation) {
    case 1: return ThresholdRow<1>(out, in, count, a);
    case 2: return ThresholdRow<2>(out, in, count, a);
    case 3: return ThresholdRow<3>(out, in, count, a);
    case 4: return ThresholdRow<4>(out, in, count, a);
    case 5: return ThresholdRow<5>(out, in, count, a);
    default: return ThresholdRow<0>(out, in, count, a);
  }
}

// The blit's own row converters.
void BlendOverPlain(uint32_t* out, const uint32_t* in, int count) {
  BlendRow32(RowConversion{reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(in), count, 0, 0, false});
}

void BlendOverSaturatedPlain(uint32_t* out, const uint32_t* in, int count) {
  BlendRow32Mmx(RowConversion{reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(in), count, 0, 0, false});
}

inline uint32_t Straight(uint32_t word, bool premultiplied) { return premultiplied ? UnpremultiplyArgb(word) : word; }
// Forcing alpha to 255 before the multiplication makes the alpha byte come out as alpha itself. A
// target without alpha drops the alpha it was given and stores 255.
inline uint32_t Stored(uint32_t argb, bool premultiplied) {
  return premultiplied ? PremultiplyArgb(argb | 0xFF000000u, argb >> 24) : argb | 0xFF000000u;
}

void MergePlain(uint32_t* out, const uint32_t* in, int count, const MergeArgs& a) {
  // The weight m = 0 keeps d and 256 gives s exactly; d = 100, s = 200, m = 64 gives (19200 +
  // 12800) >> 8 = 125.
  auto mix = [](uint32_t d, uint32_t s, uint32_t m) { return ((d * (256 - m) + s * m) >> 8) & 255; };
  const uint32_t mr = a.multipliers[0], mg = a.multipliers[1], mb = a.multipliers[2], ma = a.multipliers[3];
  for (int i = 0; i < count; ++i) {
    const uint32_t s = Straight(in[i], a.sourceAlpha), d = Straight(out[i], a.destAlpha);
    const uint32_t rgb = mix((d >> 16) & 255, (s >> 16) & 255, mr) << 16 | mix((d >> 8) & 255, (s >> 8) & 255, mg) << 8 |
                         mix(d & 255, s & 255, mb);
    out[i] = a.destAlpha ? PremultiplyArgb(0xFF000000u | rgb, mix(d >> 24, s >> 24, ma)) : 0xFF000000u | rgb;
  }
}

uint32_t ChannelShift(int32_t channel) {
  switch (channel) {
    case 1: return 16;
    case 2: return 8;
    case 4: return 0;
    case 8: return 24;
    // Shifting a 32-bit word by 32 is undefined, so callers test for a value below 32 before they
    // shift.
    default: return 32;  // none
  }
}

void CopyChannelPlain(uint32_t* out, const uint32_t* in, int count, const ChannelArgs& a) {
  const uint32_t from = ChannelShift(a.from), to = ChannelShift(a.to);
  for (int i = 0; i < count; ++i) {
    const uint32_t byte = from < 32 ? (Straight(in[i], a.sourceAlpha) >> from) & 255 : 0;
    uint32_t v = Straight(out[i], a.destAlpha);
    // With no target channel the word still goes through Straight and Stored. Writing alpha has no
    // effect on a target without alpha, because Stored sets it to 255.
    if (to < 32) v = (v & ~(0xFFu << to)) | byte << to;
    out[i] = Stored(v, a.destAlpha);
  }
}

void PaletteMapPlain(uint32_t* out, const uint32_t* in, int count, const PaletteArgs& a) {
  for (int i = 0; i < count; ++i) out[i] = Stored(PaletteSum(Straight(in[i], a.sourceAlpha), a), a.destAlpha);
}

}  // namespace

int32_t ClampRectSide(int64_t value) {
  if (value < -kRectSideLimit) return int32_t(-kRectSideLimit);
  if (value > kRectSideLimit) return int32_t(kRectSideLimit);
  return int32_t(value);
}

const BitmapKernels& PlainBitmapKernels() {
  // The order must follow the fields of BitmapKernels. Fill and scale share a signature, as do the
  // two blends, so a swapped pair would still compile.
  static const BitmapKernels kPlain = {FillPlain,      ScalePlain, ThresholdPlain, BlendOverPlain, BlendOverSaturatedPlain,
                                       MergePlain,     CopyChannelPlain, PaletteMapPlain};
  return kPlain;
}

const BitmapKernels& ActiveBitmapKernels() {
  static const BitmapKernels* const chosen = [] {
    // Must come before the flag is read below. The null test on fill covers a build whose SSE2
    // table is empty.
    SharedRasterTables();  // probes the processor
    const BitmapKernels& simd = Sse2BitmapKernels();
    return gRasterSse2Flag && simd.fill != nullptr ? &simd : &PlainBitmapKernels();
  }();
  return *chosen;
}

}  // namespace vxm
