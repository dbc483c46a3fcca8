/*
 * Exercises the life of a BitmapSurface. Init picks the row size and sets up storage or a palette
 * copy, Lock and Unlock publish and withdraw the pixel pointer, and Free gives back what the
 * surface holds. The tests read the public fields after each step, so they also pin the order:
 * bits stays null until a Lock, even though ownedBits is already set. Surfaces backed by a pixel
 * source and views of a PixelSurface follow other rules for locks and ownership, and have tests of
 * their own.
 */
#include "render/pixels/bitmap_surface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render/pixels/pixel_surface.h"

namespace vxm {
namespace {

TEST(BitmapSurface, RowBytesByDepthAndWidth) {
  // Rows round up to whole groups of 4 bytes: nine 4-bit pixels at depth 2 need 36 bits, hence 8
  // bytes, and five 2-byte pixels at depth 4 need 10 bytes, hence 12. An unknown depth, or a width
  // of zero or less, gives 0.
  struct Case {
    uint32_t depth;
    int32_t width;
    bool align16;
    int32_t want;
  } cases[] = {
      {0, 1, false, 4},  {0, 33, false, 8},  {0, 32, false, 4},  {1, 16, false, 4},
      {1, 17, false, 8}, {1, 18, false, 8},  {2, 8, false, 4},   {2, 9, false, 8},
      {3, 3, false, 4},  {3, 4, false, 4},   {3, 5, false, 8},   {4, 5, false, 12},
      {4, 2, false, 4},  {5, 5, false, 20},  {5, 5, true, 32},   {6, 3, false, 12},
      {7, 10, false, 0}, {5, 0, false, 0},   {3, -4, false, 0},
  };
  for (const Case& c : cases) {
    int32_t got = BitmapSurface::RowBytesFor(c.depth, c.width);
    if (c.align16) got = (got + 15) & ~15;
    EXPECT_EQ(got, c.want) << "depth " << c.depth << " width " << c.width;
  }
  // The loop rounds to 16 by itself; here Init's last argument must do it, taking 5 pixels of 4
  // bytes from 20 to 32.
  BitmapSurface s;
  ASSERT_TRUE(s.Init(kBitmapDepth32, 5, 2, nullptr, true));
  EXPECT_EQ(s.rowBytes, 32);
  s.Free();
}

TEST(BitmapSurface, PaletteCopyAndAlphaFlag) {
  BitmapPalette pal = {};
  pal.count = 3;
  pal.entries[0] = 0xFF000000u;
  pal.entries[1] = 0xFF112233u;
  pal.entries[2] = 0xFFFFFFFFu;
  pal.entries[3] = 0x00000000u;  // beyond the count: does not count
  BitmapSurface s;
  ASSERT_TRUE(s.Init(kBitmapDepth8, 3, 3, &pal, false));
  EXPECT_EQ(s.hasAlpha, 0u);
  ASSERT_NE(s.palette, nullptr);
  // The surface keeps its own copy, so the caller's palette may change or go away after Init.
  EXPECT_NE(s.palette, &pal);
  EXPECT_EQ(s.palette->count, 3u);
  EXPECT_EQ(s.palette->entries[1], 0xFF112233u);
  s.Free();
  EXPECT_EQ(s.palette, nullptr);

  // An alpha of 0xFE in an entry within the count is enough to set the flag.
  pal.entries[2] = 0xFEFFFFFFu;
  BitmapSurface t;
  ASSERT_TRUE(t.Init(kBitmapDepth8, 3, 3, &pal, false));
  EXPECT_EQ(t.hasAlpha, 1u);
  t.Free();

  BitmapSurface noPalette;
  EXPECT_FALSE(noPalette.Init(kBitmapDepth8, 3, 3, nullptr, false));
}

TEST(BitmapSurface, LockCountExposesBits) {
  BitmapSurface s;
  ASSERT_TRUE(s.Init(kBitmapDepth32, 4, 4, nullptr, false));
  EXPECT_EQ(s.bits, nullptr);
  s.Lock();
  s.Lock();
  EXPECT_EQ(s.bits, s.ownedBits);
  // Locks nest: the count goes from 2 to 1 here, and bits must survive until the last Unlock.
  s.Unlock();
  EXPECT_EQ(s.bits, s.ownedBits);
  s.Unlock();
  EXPECT_EQ(s.bits, nullptr);
  EXPECT_EQ(s.lockCount, 0);
  s.Free();
  EXPECT_EQ(s.ownedBits, nullptr);
}

// Reports its own destruction through a counter that outlives it, so the test can tell which
// Release was the last.
class CountedSource : public BitmapPixelSource {
 public:
  explicit CountedSource(int* deleted) : deleted_(deleted) {}
  ~CountedSource() override { ++*deleted_; }
  void GetPixel32(int32_t, int32_t, uint32_t* out) override { *out = 0; }
  void GetRow32(int32_t, int32_t, int32_t, uint32_t*) override {}
  void GetPixel16(int32_t, int32_t, uint16_t* out, bool) override { *out = 0; }
  void GetRow16(int32_t, int32_t, int32_t, uint16_t*, bool) override {}

 private:
  int* deleted_;
};

TEST(BitmapSurface, SourceSurfaceHasNoStorageAndIgnoresLocks) {
  int deleted = 0;
  auto* source = new CountedSource(&deleted);
  source->AddRef();
  BitmapSurface s;
  ASSERT_TRUE(s.Init(kBitmapDepthSource, 8, 8, nullptr, false));
  // The plain assignment hands one of the two references to the surface, which Free drops; the
  // test's Release drops the other.
  s.source = source;
  EXPECT_EQ(s.ownedBits, nullptr);
  EXPECT_EQ(s.rowBytes, 32);
  s.Lock();
  EXPECT_EQ(s.lockCount, 0);
  EXPECT_EQ(s.bits, nullptr);
  s.Free();
  EXPECT_EQ(s.source, nullptr);
  EXPECT_EQ(deleted, 0) << "another reference remains";
  source->Release();
  EXPECT_EQ(deleted, 1);
}

TEST(BitmapSurface, SizeZeroAndOversizedStorageFail) {
  BitmapSurface s;
  EXPECT_FALSE(s.Init(kBitmapDepth32, 0, 10, nullptr, false));
  EXPECT_EQ(s.ownedBits, nullptr);
  EXPECT_FALSE(s.Init(kBitmapDepth32, 10, 0, nullptr, false));
  // 65535 x 65535 x 4 bytes does not fit a 32-bit byte count.
  EXPECT_FALSE(s.Init(kBitmapDepth32, 65535, 65535, nullptr, false));
  EXPECT_EQ(s.ownedBits, nullptr);
  // Exactly 2^32 bytes, which would wrap to 0 in a 32-bit count.
  EXPECT_FALSE(s.Init(kBitmapDepth32, 32768, 32768, nullptr, false));
}

TEST(BitmapSurface, ClearForgetsEverythingButTheDepth) {
  BitmapSurface s;
  ASSERT_TRUE(s.Init(kBitmapDepth555, 4, 4, nullptr, false));
  // Clear drops the pointer without freeing it, so the address must be saved first.
  void* storage = s.ownedBits;
  s.Lock();
  s.cleared = 1;
  s.Clear();
  EXPECT_EQ(s.ownedBits, nullptr);
  EXPECT_EQ(s.bits, nullptr);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.lockCount, 0);
  EXPECT_EQ(s.cleared, 0);
  EXPECT_EQ(s.depthCode, kBitmapDepth555);
  s.ownedBits = storage;  // hand the storage back so that it is freed
  s.Free();
}

TEST(BitmapSurface, ViewsOfPixelSurfaces) {
  PixelSurface bottomUp(10, 10, kFormat32Alpha, nullptr, PixelSurface::kFlagBottomUp);
  ASSERT_NE(bottomUp.bits, nullptr);
  ASSERT_EQ(bottomUp.rowBytes, 40);
  BitmapSurface view;
  view.InitView(&bottomUp, 10, 10);
  // The top row is stored last, at 9 * 40 = 360, and the negative step leads row 9 back to the
  // start of the storage.
  EXPECT_EQ(view.bits, bottomUp.bits + 360);
  EXPECT_EQ(view.rowBytes, -40);
  EXPECT_EQ(view.Row(9), bottomUp.bits);
  EXPECT_EQ(view.depthCode, kBitmapDepth32);
  EXPECT_EQ(view.hasAlpha, 1u);
  EXPECT_EQ(view.lockCount, 1);
  // Locks leave a view as it is, and freeing it frees nothing of the surface.
  view.Lock();
  view.Unlock();
  // One Unlock more than there were Locks: on a counted surface this would reach 0 and hide the
  // bits.
  view.Unlock();
  EXPECT_EQ(view.lockCount, 1);
  EXPECT_EQ(view.bits, bottomUp.bits + 360);
  EXPECT_TRUE(view.HasPixels());
  view.Free();

  PixelSurface topDown(6, 4, kFormat32, nullptr, 0);
  BitmapSurface opaque;
  opaque.InitView(&topDown, 6, 4);
  EXPECT_EQ(opaque.bits, topDown.bits);
  EXPECT_EQ(opaque.rowBytes, topDown.rowBytes);
  EXPECT_EQ(opaque.hasAlpha, 0u);

  BitmapSurface none;
  none.InitView(nullptr, 3, 3);
  EXPECT_EQ(none.bits, nullptr);
  EXPECT_EQ(none.rowBytes, 0);
  // Even an empty view is marked as borrowed.
  EXPECT_EQ(none.borrowed, 1);
}

TEST(BitmapSurface, SwapPixelBytes) {
  struct Case {
    uint32_t depth;
    // Counted in bytes, not pixels. Only whole pixels are reversed: 6 bytes at depth 5 turn the
    // first four round and leave the other two.
    uint32_t count;
    uint8_t want[8];
  } cases[] = {
      {4, 4, {2, 1, 4, 3, 5, 6, 7, 8}},
      {5, 4, {4, 3, 2, 1, 5, 6, 7, 8}},
      {5, 6, {4, 3, 2, 1, 5, 6, 7, 8}},
      {5, 8, {4, 3, 2, 1, 8, 7, 6, 5}},
      {3, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BitmapSurface::SwapPixelBytes(bytes, c.count, c.depth);
    // Comparing all 8 bytes also catches writes beyond the count.
    EXPECT_EQ(std::memcmp(bytes, c.want, 8), 0) << c.depth << " " << c.count;
  }
}

}  // namespace
}  // namespace vxm
