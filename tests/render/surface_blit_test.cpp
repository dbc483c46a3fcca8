/*
 * Checks the pixel path from the bottom up: single-word alpha arithmetic, then row converters run
 * on one pixel, then the table that picks a converter by target and source format, and last
 * BlitConvert and FillRect on small surfaces. Colours are mostly premultiplied ARGB words, so a
 * blend is target * (256 - alpha) / 256 + source. Expected values are exact because the plain and
 * SIMD forms round or overflow differently in places.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/pixels/pixel_conversions.h"
#include "render/pixels/span_writers.h"
#include "render/pixels/surface_blit.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

TEST(PixelConversions, PremultiplyExamples) {
  // A bare 255 * 128 >> 8 would give alpha 0x7F, so the expected 0x80 pins down the rounding of
  // this function.
  EXPECT_EQ(PremultiplyArgb(0xFF808080u, 128), 0x80404040u);
  EXPECT_EQ(PremultiplyArgb(0xFF808080u, 0), 0u);
  EXPECT_EQ(PremultiplyArgb(0x12345678u, 255), 0x12345678u);
  // Only the low byte of the alpha argument counts: 511 acts as 255 and 256 + 128 as 128.
  EXPECT_EQ(PremultiplyArgb(0xFF808080u, 511), 0xFF808080u);
  EXPECT_EQ(PremultiplyArgb(0xFF808080u, 256 + 128), 0x80404040u);
}

TEST(PixelConversions, UnpremultiplyExamplesAndRoundTripBounds) {
  // 64 * 255 / 128 = 127.5 comes out as 127, so the quotient is not rounded up.
  EXPECT_EQ(UnpremultiplyArgb(0x80404040u), 0x807F7F7Fu);
  EXPECT_EQ(UnpremultiplyArgb(0xFF123456u), 0xFF123456u);
  EXPECT_EQ(UnpremultiplyArgb(0), 0u);
  // With alpha 0 there is nothing to divide by; the result is 0 even when colour bytes are left
  // over.
  EXPECT_EQ(UnpremultiplyArgb(0x00102030u), 0u);
  // A colour byte above its alpha (not a valid premultiplied word) saturates
  // instead of carrying into the next byte.
  EXPECT_EQ(UnpremultiplyArgb(0x10FF0000u), 0x10FF0000u);
  // Every valid premultiplied byte comes back within one of the rounded quotient.
  for (uint32_t a = 1; a < 255; ++a)
    for (uint32_t c = 0; c <= a; ++c) {
      const uint32_t out = UnpremultiplyArgb(a << 24 | c << 16 | c << 8 | c);
      // Adding half the divisor rounds to nearest: for c = 64, a = 128 this is 32768 / 256 = 128,
      // while the function gives 127, hence the tolerance of one.
      const int expected = int((c * 255 * 2 + a) / (2 * a));
      ASSERT_LE(std::abs(int((out >> 8) & 255) - expected), 1) << a << " " << c;
      ASSERT_EQ(out >> 24, a);
    }
  // Straight colour -> premultiplied -> straight keeps opaque colours and
  // stays within the rounding of the alpha step for others.
  for (uint32_t a : {255u, 200u, 128u, 17u})
    for (uint32_t c : {0u, 1u, 100u, 254u, 255u}) {
      const uint32_t straight = 0xFF000000u | c << 16 | c << 8 | c;
      const uint32_t back = UnpremultiplyArgb(PremultiplyArgb(straight, a));
      // One premultiplied step is worth about 255 / a straight levels: at a = 17 the bound is 15 +
      // 1 = 16, at a = 255 it is 2.
      ASSERT_LE(std::abs(int(back & 255) - int(c)), int(255 / a) + 1) << a << " " << c;
    }
}

TEST(PixelConversions, AlphaTestsMaskAndFastCopy) {
  SColorTransform t;
  EXPECT_FALSE(LowersAlpha(t));
  t.flags = SColorTransform::kHasMultiply;
  t.alphaMul = 255;
  EXPECT_TRUE(LowersAlpha(t));
  t.alphaMul = 256;
  // The multiplier goes back to 256, so the answer now hangs on the offset, which counts although
  // only kHasMultiply is set.
  t.alphaAdd = -1;
  EXPECT_TRUE(LowersAlpha(t));
  uint32_t pixels[3] = {0xFF804020u, 0xFF804020u, 0xFF804020u};
  const uint32_t mask[3] = {0x00FFFFFFu, 0xFF000000u, 0x80000000u};
  MultiplyByMaskAlpha(pixels, mask, 3);
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1], 0xFF804020u);
  // Here 255 * 128 >> 8 = 127, one less than PremultiplyArgb gives for the same alpha. A mask
  // alpha of 255 must bypass that product, or the pixel above would lose a level.
  EXPECT_EQ(pixels[2], 0x7F402010u);
  std::vector<uint8_t> source(300), target(310, 0xEE);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 7);
  // Source and target start at different odd offsets and 250 is no multiple of 16, so block
  // copying has to cope with a misaligned start and a tail. The bytes at 2 and 253 sit just
  // outside the span and catch an overrun.
  FastCopy(target.data() + 3, source.data() + 1, 250);
  EXPECT_EQ(0, std::memcmp(target.data() + 3, source.data() + 1, 250));
  EXPECT_EQ(target[2], 0xEE);
  EXPECT_EQ(target[253], 0xEE);
}

// Runs a converter on one pixel at (0, 0). The target is passed by value, so the converter changes
// a local copy that is then returned. A 16-bit source also fits in the uint32_t, because its two
// bytes come first in little-endian memory.
uint32_t Convert32(RowConverter f, uint32_t source, uint32_t target) {
  RowConversion r{reinterpret_cast<uint8_t*>(&target), reinterpret_cast<const uint8_t*>(&source), 1, 0, 0, false};
  f(r);
  return target;
}
// The aggregate takes y before x, while this helper takes x before y; swapping them would pick
// another dither cell.
uint16_t Convert16(RowConverter f, uint32_t source, uint16_t target, int x = 0, int y = 0) {
  RowConversion r{reinterpret_cast<uint8_t*>(&target), reinterpret_cast<const uint8_t*>(&source), 1, y, x, false};
  f(r);
  return target;
}

TEST(RowConverters, ThirtyTwoBitForms) {
  const uint32_t back = 0xFF204060u;
  EXPECT_EQ(Convert32(BlendRow32, 0x00FFFFFFu, back), back);
  EXPECT_EQ(Convert32(BlendRow32, 0xFF123456u, back), 0xFF123456u);
  EXPECT_EQ(Convert32(BlendRow32, 0x80402010u, back), 0xFF504040u);  // d * 128 / 256 + s
  EXPECT_EQ(Convert32(BlendRow32Mmx, 0x80402010u, back), 0xFF504040u);
  EXPECT_EQ(Convert32(BlendRow32Mmx, 0x00FFFFFEu, back), back);  // below 0x00FFFFFF: skipped
  // Target 255 * 240 >> 8 = 239, plus 255 is 494 = 0x1EE: the SIMD form clamps it to 0xFF, the
  // plain form keeps the low byte 0xEE.
  EXPECT_EQ(Convert32(BlendRow32Mmx, 0x10FFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu);  // saturates
  EXPECT_EQ(Convert32(BlendRow32, 0x10FFFFFFu, 0xFFFFFFFFu) & 0xFF, 0xEEu);      // wraps
  // OpaqueRow32 forces alpha to 255, where CopyRow32 passes the word through with its alpha of 0.
  EXPECT_EQ(Convert32(OpaqueRow32, 0x00123456u, 0), 0xFF123456u);
  EXPECT_EQ(Convert32(CopyRow32, 0x00123456u, 0), 0x00123456u);
  EXPECT_EQ(Convert32(ExpandRow555, 0x7C00u, 0), 0xFFFF0000u);
  EXPECT_EQ(Convert32(ExpandRow565, 0x07E0u, 0), 0xFF00FF00u);
  EXPECT_EQ(Convert32(ExpandRow565, 0x0020u, 0), 0xFF000700u);  // green 1 -> (1 << 2) | 3
  uint8_t rgb[3] = {1, 2, 3};
  const uint32_t src = 0x80402010u;
  RowConversion r{rgb, reinterpret_cast<const uint8_t*>(&src), 1, 0, 0, false};
  BlendRow32To24(r);
  EXPECT_EQ(rgb[0], 0x10);  // 1 * 128 >> 8 = 0, + 0x10
  EXPECT_EQ(rgb[2], 0x41);
  // The blend left green at (2 * 128 >> 8) + 0x20 = 0x21, so reading 0x20 afterwards shows that
  // the copy ignores the old target.
  CopyRow32To24(r);
  EXPECT_EQ(rgb[1], 0x20);
}

TEST(RowConverters, SixteenBitFormsDither) {
  // Dither value 7 at (0, 0), 0 at (1, 0).
  ASSERT_EQ(kDither4x4[0][0], 7);
  ASSERT_EQ(kDither4x4[0][1], 0);
  // The third argument is the old target and the fourth is x, so the next line differs only in its
  // column, whose dither value is 0.
  EXPECT_EQ(Convert16(CopyRow32To555, 0xFF0F0F0Fu, 0, 0), (2 << 10) | (2 << 5) | 2);  // (15 + 7) >> 3
  EXPECT_EQ(Convert16(CopyRow32To555, 0xFF0F0F0Fu, 0, 1), (1 << 10) | (1 << 5) | 1);
  // White plus dither 7 gives 262 >> 3 = 32, which has to clamp to 31 or it would spill into the
  // neighbouring field.
  EXPECT_EQ(Convert16(CopyRow32To565, 0xFFFFFFFFu, 0, 0), 0xFFFF);
  // Green keeps six bits, so its step is 4 instead of 8 and it takes half the dither value: 7 >> 1
  // = 3.
  EXPECT_EQ(Convert16(CopyRow32To565, 0xFF0F0F0Fu, 0, 0), (2 << 11) | (4 << 5) | 2);  // green (15 + 3) >> 2
  EXPECT_EQ(Convert16(BlendRow32To555, 0x00FFFFFFu, 0x1234), 0x1234);
  EXPECT_EQ(Convert16(BlendRow32To565, 0xFFFFFFFFu, 0x1234, 1), 0xFFFF);
  // Half-transparent black over white 555 at dither 0: (255 * 128 >> 8) >> 3 = 15.
  EXPECT_EQ(Convert16(BlendRow32To555, 0x80000000u, 0x7FFF, 1), (15 << 10) | (15 << 5) | 15);
  // The SIMD form widens by shifting: 31 << 3 = 248, 248 * 128 >> 8 = 124 >> 3 = 15.
  EXPECT_EQ(Convert16(BlendRow32To555Mmx, 0x80000000u, 0x7FFF, 1), (15 << 10) | (15 << 5) | 15);
  // Green widens to 63 << 2 = 252, then 252 * 128 >> 8 = 126 and 126 >> 2 = 31.
  EXPECT_EQ(Convert16(BlendRow32To565Mmx, 0x80000000u, 0xFFFF, 1), (15 << 11) | (31 << 5) | 15);
  EXPECT_EQ(Convert16(BlendRow32To565Mmx, 0x00000001u, 0xFFFF, 1), 0xFFFF);
}

TEST(RowConverters, TableHasExactlyTheListedEntries) {
  // Pairs are {target, source}, and direction matters: {6, 7} is listed, {7, 6} is not.
  const int listed[][2] = {{4, 4}, {4, 7}, {4, 8}, {5, 5}, {5, 7}, {5, 8}, {6, 7}, {6, 8},
                           {7, 4}, {7, 5}, {7, 7}, {7, 8}, {8, 4}, {8, 5}, {8, 7}, {8, 8}};
  int found = 0;
  for (int t = 0; t < 9; ++t)
    for (int s = 0; s < 9; ++s) {
      bool expected = false;
      for (auto& e : listed) expected |= e[0] == t && e[1] == s;
      EXPECT_EQ(ConverterFor(t, s) != nullptr, expected) << t << " " << s;
      found += ConverterFor(t, s) != nullptr;
    }
  EXPECT_EQ(found, 16);
  // An index past the table must yield null, not a read beyond its end.
  EXPECT_EQ(ConverterFor(9, 0), nullptr);
  EXPECT_EQ(ConverterFor(kFormat8Bit, kFormat32Alpha), nullptr);
}

// A 32-bit surface filled with one word. At and Set count rows from bits in steps of rowBytes,
// without regard to a bottom-up layout, and use memcpy to avoid aliasing trouble. Neither checks
// its coordinates.
struct Surface32 : PixelSurface {
  Surface32(int w, int h, uint32_t fillWord, int format = kFormat32Alpha) : PixelSurface(w, h, format) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, fillWord);
  }
  uint32_t At(int x, int y) const {
    uint32_t w;
    std::memcpy(&w, bits + size_t(y) * rowBytes + 4 * x, 4);
    return w;
  }
  void Set(int x, int y, uint32_t w) { std::memcpy(bits + size_t(y) * rowBytes + 4 * x, &w, 4); }
};

TEST(SurfaceBlit, PartlyOutsideTargetCopiesOverlapWithSourceShrunk) {
  Surface32 source(4, 4, 0);
  // Each pixel stores its own x and y, so a copied word tells which source pixel it came from.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) source.Set(x, y, 0xFF000000u | uint32_t(x) << 8 | uint32_t(y));
  Surface32 target(6, 6, 0xFF111111u);
  SRect rect, out;
  SRect::FromPoints(0, 0, 4, 4, &rect);
  // Column 0 of the source falls at x = -1 and rows 2 and 3 fall below the target, so three
  // columns and two rows remain, and the source start moves to x = 1.
  BlitConvert(&source, &target, rect, SPoint{-1, 4}, nullptr, nullptr, false, &out);
  EXPECT_EQ(out, (SRect{0, 3, 4, 6}));
  EXPECT_EQ(target.At(0, 4), 0xFF000100u);  // source (1, 0)
  EXPECT_EQ(target.At(2, 5), 0xFF000301u);
  EXPECT_EQ(target.At(3, 4), 0xFF111111u);
  EXPECT_EQ(target.At(0, 3), 0xFF111111u);
  // Locks must balance once the blit returns, or the surface would stay locked.
  EXPECT_EQ(source.lockCount, 0);
  EXPECT_EQ(target.lockCount, 0);
  // Entirely outside: nothing.
  BlitConvert(&source, &target, rect, SPoint{10, 0}, nullptr, nullptr, false, nullptr);
  EXPECT_EQ(target.At(5, 0), 0xFF111111u);
}

TEST(SurfaceBlit, BlendCopyAndMask) {
  Surface32 source(2, 1, 0x80800000u);
  Surface32 target(2, 1, 0xFF0000FFu);
  SRect rect;
  SRect::FromPoints(0, 0, 2, 1, &rect);
  BlitConvert(&source, &target, rect, SPoint{0, 0}, nullptr, nullptr, false, nullptr);
  // Blue is 255 * 128 >> 8 = 127, red comes from the source, and alpha is 127 + 128 = 255.
  EXPECT_EQ(target.At(0, 0), 0xFF80007Fu);
  // With the seventh argument true the source word replaces the target, alpha 0x80 included,
  // instead of being blended.
  BlitConvert(&source, &target, rect, SPoint{0, 0}, nullptr, nullptr, true, nullptr);
  EXPECT_EQ(target.At(0, 0), 0x80800000u);
  Surface32 mask(2, 1, 0);
  mask.Set(1, 0, 0xFF000000u);
  Surface32 opaque(2, 1, 0xFF00FF00u, kFormat32);
  Surface32 under(2, 1, 0xFF0000FFu);
  SPoint maskPoint{0, 0};
  // The source is opaque, yet the mask forces a blend: a plain copy of the masked pixel would have
  // erased the blue below it.
  BlitConvert(&opaque, &under, rect, SPoint{0, 0}, &mask, &maskPoint, false, nullptr);
  EXPECT_EQ(under.At(0, 0), 0xFF0000FFu);  // mask alpha 0: nothing drawn
  EXPECT_EQ(under.At(1, 0), 0xFF00FF00u);
}

TEST(SurfaceBlit, MissingConvertersAndFillRect) {
  PixelSurface s555(4, 4, kFormat555), s565(4, 4, kFormat565), s8(4, 4, kFormat8Bit);
  std::memset(s565.bits, 0x5A, size_t(s565.rowBytes) * 4);
  SRect rect;
  SRect::FromPoints(0, 0, 4, 4, &rect);
  // No converter exists for this pair, so the blit leaves the target alone; the 0x5A fill makes
  // any write visible.
  BlitConvert(&s555, &s565, rect, SPoint{0, 0}, nullptr, nullptr, false, nullptr);
  EXPECT_EQ(s565.bits[0], 0x5A);
  Surface32 argb(4, 4, 0xFFFFFFFFu);
  std::memset(s8.bits, 3, size_t(s8.rowBytes) * 4);
  BlitConvert(&argb, &s8, rect, SPoint{0, 0}, nullptr, nullptr, false, nullptr);
  EXPECT_EQ(s8.bits[0], 3);
  // A 555 target takes 32-bit pixels.
  BlitConvert(&argb, &s555, rect, SPoint{0, 0}, nullptr, nullptr, false, nullptr);
  EXPECT_EQ(s555.bits[0] | s555.bits[1] << 8, 0x7FFF);
  // FillRect leaves a 16-bit surface untouched; a fill with 0 would have cleared the 0x5A.
  FillRect(&s565, rect, 0);
  EXPECT_EQ(s565.bits[0], 0x5A);
  SRect inner;
  // The rectangle reaches x = 9 on a surface 4 wide, so the fill has to clip; its bottom edge 3 is
  // exclusive, which keeps row 3 white.
  SRect::FromPoints(1, 1, 9, 3, &inner);
  FillRect(&argb, inner, 0x12345678u);
  EXPECT_EQ(argb.At(1, 1), 0x12345678u);
  EXPECT_EQ(argb.At(3, 2), 0x12345678u);
  EXPECT_EQ(argb.At(0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(argb.At(1, 3), 0xFFFFFFFFu);
}

TEST(SurfaceBlit, BottomUpSurfacesKeepPictureRows) {
  PixelSurface source(2, 2, kFormat32Alpha, nullptr, PixelSurface::kFlagBottomUp);
  Surface32 target(2, 2, 0);
  uint32_t words[2][2] = {{0xFF000001u, 0xFF000002u}, {0xFF000003u, 0xFF000004u}};
  // PixelAddress finds picture row y whichever way the rows are stored, which the arithmetic in
  // Surface32 does not do.
  for (int y = 0; y < 2; ++y) std::memcpy(PixelAddress(source, 0, y), words[y], 8);
  SRect rect;
  SRect::FromPoints(0, 0, 2, 2, &rect);
  BlitConvert(&source, &target, rect, SPoint{0, 0}, nullptr, nullptr, true, nullptr);
  EXPECT_EQ(target.At(0, 0), 0xFF000001u);
  // Opposite corners are checked because a vertical flip would put word 3 at (0, 0) and word 2
  // here.
  EXPECT_EQ(target.At(1, 1), 0xFF000004u);
}

}  // namespace
}  // namespace vxm
