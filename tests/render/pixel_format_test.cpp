/*
 * Checks the conversions between packed pixels and four-channel lanes, the source-over kernels,
 * and the memory layout of surfaces. The conversion tests compare the lookup tables and pack
 * functions with values worked out by formula. The kernel test runs each form from the same
 * starting pixels and takes CompositeOver as the reference. The layout tests tie row size, row
 * direction and pixel address together, since an address is right only if all three agree.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/system/cpu_features.h"
#include "render/pixels/pixel_format.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/lane_color.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

// Level k expands to 8k + 7, except that 12 and 28 repeat the level below: 12 gives 8 * 11 + 7 =
// 95, the same as 11. Zero stays 0 and not 7, so the loop starts at 1.
TEST(PixelFormat, FiveBitExpansionRepeatsElevenAndTwentySeven) {
  for (int k = 1; k < 32; ++k) {
    int expected = (k == 12 || k == 28) ? 8 * (k - 1) + 7 : 8 * k + 7;
    EXPECT_EQ(kExpand5[k], expected) << k;
    // The red table also carries full alpha, so OR-ing one entry from each table gives an opaque
    // ARGB pixel.
    EXPECT_EQ(kExpand5Red[k], 0xFF000000u | (uint32_t(expected) << 16));
    EXPECT_EQ(kExpand5Green[k], uint32_t(expected) << 8);
    EXPECT_EQ(kExpand5Blue[k], uint32_t(expected));
  }
  EXPECT_EQ(kExpand5[0], 0);
  EXPECT_EQ(Expand6(0), 0u);
  // Six-bit levels follow 4k + 3, so 1 gives 7 and 63 gives 255, again with 0 kept at 0.
  EXPECT_EQ(Expand6(1), 7u);
  EXPECT_EQ(Expand6(63), 255u);
}

TEST(PixelFormat, PackingOfWhiteAndLaneFrom555) {
  LaneColor white = LaneColor::Make(255, 255, 255, 255);
  EXPECT_EQ(Pack565(white), 0xFFFFu);
  // Fifteen colour bits only: the top bit stays clear.
  EXPECT_EQ(Pack555(white), 0x7FFFu);
  EXPECT_EQ(PackArgb(white), 0xFFFFFFFFu);
  EXPECT_EQ(LaneFrom555(0x7FFF), white);
  // Red sits in bits 10 to 14. Levels 12 and 11 both read back as 95, so a 555 value does not
  // always survive a round trip.
  EXPECT_EQ(LaneFrom555(12 << 10).Red(), 95u);
  EXPECT_EQ(LaneFrom555(11 << 10).Red(), 95u);
  // Make takes blue, green, red, alpha, the reverse of the order in which the ARGB word reads.
  EXPECT_EQ(LaneFromArgb(0x80402010u), LaneColor::Make(0x10, 0x20, 0x40, 0x80));
}

// The raster tables' source-over compositing: the widest form of the kernel
// set, and every vector form the processor runs. On random lanes of 0..255, premultiplied or not (where a
// lane sum passes 255 the plain form's mask and carries decide), opaque,
// clear and translucent sources, at every length, each gives the plain form's
// pixels and leaves the pixels past n alone.
TEST(PixelFormat, EverySourceOverFormEqualsThePlainForm) {
  const RasterTables& tables = *SharedRasterTables();
  using Form = void (*)(const LaneColor*, LaneColor*, int);
  std::vector<Form> forms = {tables.compositeOver};
#if defined(__SSE2__)
  const Form widest = gRasterKernelSet >= kKernelsAvx2   ? CompositeOverAvx2
                      : gRasterKernelSet >= kKernelsSse2 ? CompositeOverSse2
                                                         : CompositeOver;
  EXPECT_EQ(tables.compositeOver, widest);
  forms.push_back(CompositeOverSse2);
  // The compile-time guard covers SSE2 only. AVX2 needs a check at run time, because calling that
  // form on a processor without it would stop the test with an illegal instruction.
  if (CpuSupportsAvx2()) forms.push_back(CompositeOverAvx2);
#else
  EXPECT_EQ(tables.compositeOver, CompositeOver);
#endif
  std::mt19937 rng(110);
  for (int trial = 0; trial < 600; ++trial) {
    // Lengths 0 to 19 include the empty run and the leftovers after whole vectors. Each array has
    // one pixel more than n, and comparing up to i == n shows a form that writes too far.
    const int n = int(rng() % 20);
    const bool premultiplied = rng() % 2;
    std::vector<LaneColor> source(size_t(n) + 1), plain(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
      // A quarter of the sources are opaque, a quarter clear, and the rest take a random alpha.
      const uint32_t kind = rng() % 4;
      const uint32_t a = kind == 0 ? 255 : kind == 1 ? 0 : rng() % 256;
      auto channel = [&] { return premultiplied ? rng() % (a + 1) : rng() % 256; };
      const uint32_t b = channel(), g = channel(), r = channel();
      source[size_t(i)] = LaneColor::Make(b, g, r, a);
      plain[size_t(i)] = LaneColor::Make(rng() % 256, rng() % 256, rng() % 256, rng() % 256);
    }
    // Saved before CompositeOver overwrites plain, so that each form starts from the same
    // destination.
    const std::vector<LaneColor> destination = plain;
    CompositeOver(source.data(), plain.data(), n);
    for (size_t f = 0; f < forms.size(); ++f) {
      std::vector<LaneColor> simd = destination;
      forms[f](source.data(), simd.data(), n);
      for (int i = 0; i <= n; ++i) {
        ASSERT_EQ(simd[size_t(i)].bg, plain[size_t(i)].bg) << "form " << f << " trial " << trial << " " << i;
        ASSERT_EQ(simd[size_t(i)].ra, plain[size_t(i)].ra) << "form " << f << " trial " << trial << " " << i;
      }
    }
  }
}

TEST(PixelFormat, BytesPerPixelAndBottomUpAddress) {
  const int expected[10] = {0, 0, 0, 1, 2, 2, 3, 4, 4, 0};
  for (int f = 0; f < 10; ++f) EXPECT_EQ(BytesPerPixel(f), expected[f]) << f;
  PixelSurface s(10, 10, kFormat32Alpha, nullptr, PixelSurface::kFlagBottomUp);
  ASSERT_NE(s.bits, nullptr);
  EXPECT_EQ(s.rowBytes, 40);
  int step = 0;
  // Bottom-up rows are stored last first: row 3 of 10 is stored row 10 - 1 - 3 = 6, and moving
  // down the picture steps back 40 bytes. The 8 is two 4-byte pixels.
  EXPECT_EQ(PixelAddress(s, 2, 3, &step), s.bits + 8 + 6 * 40);
  EXPECT_EQ(step, -40);
  PixelSurface t(10, 10, kFormat32Alpha);
  EXPECT_EQ(PixelAddress(t, 2, 3, &step), t.bits + 8 + 3 * 40);
  EXPECT_EQ(step, 40);
}

TEST(PixelFormat, RowsAreFourByteAligned) {
  // The bytes needed are 9, 6, 5 (33 bits) and 5 (36 bits), each rounded up to a multiple of 4.
  EXPECT_EQ(RowBytesFor(3, kFormat24), 12);
  EXPECT_EQ(RowBytesFor(3, kFormat555), 8);
  EXPECT_EQ(RowBytesFor(33, kFormat1Bit), 8);
  EXPECT_EQ(RowBytesFor(9, kFormat4Bit), 8);
  // A surface without area gets no pixel memory, and locking it reports failure.
  PixelSurface empty(0, 5, kFormat32);
  EXPECT_EQ(empty.bits, nullptr);
  EXPECT_FALSE(empty.Lock());
}

TEST(PixelFormat, PaletteSurfaceGetsGreyRampAndInverseMap) {
  PixelSurface s(4, 4, kFormat8Bit);
  ASSERT_NE(s.colorTable, nullptr);
  EXPECT_EQ(s.colorTable->NearestIndex(0, 0, 0), 0);
  EXPECT_EQ(s.colorTable->NearestIndex(255, 255, 255), 255);
  // Without a palette of its own, the surface gets one in which entry i is grey level i.
  const uint8_t* e = s.colorTable->Entry(128);
  EXPECT_EQ(e[0], 128);
}

}  // namespace
}  // namespace vxm
